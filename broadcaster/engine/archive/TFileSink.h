#pragma once

#include "broadcaster/model/KeptNumbers.h"
#include "platform/core/Clock.h"

#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace kelvo {

// Writes an encoder's stream to archive files named from a date template,
// and starts a new file per session, per time interval or per size.
class TFileSink
{
public:
    enum SplitType : int
    {
        kNewFilePerSession = 0,
        kOverwritePerSession = 1,
        kResumePerSession = 2,
        kNewFileEveryInterval = 3,
        kNewFileEverySize = 4
    };

    // What the settings window offers; a stored value outside is told, kept
    // and replaced by the default, so no setting makes a file per chunk.
    static constexpr std::int64_t kLeastSplitInterval = 60;          // 1 minute
    static constexpr std::int64_t kMostSplitInterval = 999999 * 60;  // 999999 minutes
    static constexpr std::int64_t kLeastSplitSize = 1048576;         // 1 MB
    static constexpr std::int64_t kMostSplitSize = 1999 * 1048576LL; // 1999 MB

    // Relative names lie in archiveFolder (<suite root>/archive).
    TFileSink(Clock& clock, QString archiveFolder);
    ~TFileSink();
    TFileSink(const TFileSink&) = delete;
    TFileSink& operator=(const TFileSink&) = delete;

    // Throws kelvo::Error when the file cannot be created or opened.
    void Open();
    void Close();
    void Reopen();
    // Throws kelvo::Error when inactive or when the file cannot be written.
    void Write(const void* data, std::int64_t size);
    // Into the current file, whether a split is due or not: for a caller
    // that splits only where its format allows.
    void Append(const void* data, std::int64_t size);
    // Whether the next Write starts a new file first.
    bool SplitDue() const;
    QString GetFileName() const;
    // The file being written, empty while inactive.
    QString currentFileName() const { return m_active ? m_file.fileName() : QString(); }
    bool isActive() const { return m_active; }

    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

    QString fileNameTemplate() const { return m_fileName; }
    void setFileNameTemplate(const QString& templ) { m_fileName = templ; }
    int splitType() const { return m_splitType; }
    void setSplitType(int type)
    {
        m_splitType = type;
        m_kept.changed(QStringLiteral("SplitType"));
    }
    void setSplitInterval(int seconds)
    {
        m_splitInterval = seconds;
        m_kept.changed(QStringLiteral("SplitInterval"));
    }
    void setSplitSize(int bytes)
    {
        m_splitSize = bytes;
        m_kept.changed(QStringLiteral("SplitSize"));
    }
    int splitInterval() const { return m_splitInterval; }
    int splitSize() const { return m_splitSize; }

private:
    Clock& m_clock;
    const QString m_archiveFolder;
    QString m_fileName = QStringLiteral("stream.%yyyy-mm-dd.hhnnss%.mp3");
    int m_splitType = kNewFilePerSession;
    int m_splitInterval = 3600;
    int m_splitSize = 62914560;
    bool m_active = false;
    std::optional<std::int64_t> m_startTick;
    std::int64_t m_bytesWritten = 0;
    QFile m_file;
    KeptNumbers m_kept;
};

} // namespace kelvo
