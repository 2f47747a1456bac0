#pragma once

#include "broadcaster/model/ILogger.h"
#include "platform/core/Clock.h"

#include <cstdint>
#include <mutex>

namespace kelvo {

// Appends "yyyy-mm-dd hh:nn:ss> text" lines; a new file starts with three
// header lines. An entry that would grow our file beyond MaxSize KB deletes
// it first, so it starts again; an entry longer than kLongestEntry
// characters is cut, with a mark.
class TLogger final : public ILogger
{
public:
    // defaultFile is also the folder that names without a folder land in.
    static constexpr int kLongestEntry = 4096;
    static constexpr const char* kCutMark = "... (cut)";

    TLogger(QString appName, QString version, Clock& clock, QString defaultFile);

    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    void Log(const QString& text) override;

    const QString& fileName() const { return m_fileName; }
    bool logToFile() const { return m_logToFile; }
    std::int64_t maxSizeKb() const { return m_maxSizeKb; }

    // What a text looks like in the log: control characters become blanks
    // (no forged lines from song data) and passwords in URLs are hidden.
    static QString cleanText(const QString& text);

private:
    // Deletes our file when an entry of that many bytes would grow it beyond
    // the cap; whether a file remains to append to.
    bool MakeRoom(std::int64_t entryBytes);
    bool beginsWithOurHeader() const;
    // The file name as the settings keep it.
    QString storedName() const;
    QString firstHeaderLine() const;

    QString m_appName;
    QString m_version;
    Clock& m_clock;
    QString m_folder;
    bool m_logToFile = true;
    QString m_fileName;
    std::int64_t m_maxSizeKb = 5000;
    std::mutex m_mutex;
};

} // namespace kelvo
