#pragma once

#include "broadcaster/model/ILogger.h"
#include "platform/core/Clock.h"

#include <cstdint>
#include <mutex>
#include <optional>

namespace kelvo {

// Appends "yyyy-mm-dd hh:nn:ss> text" lines; a new file starts with three
// header lines. A file grown beyond MaxSize KB is deleted whole at the next
// check (at most every 30 minutes) and starts again.
class TLogger final : public ILogger
{
public:
    // defaultFile is also the folder that names without a folder land in.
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
    void CheckSize();
    bool beginsWithOurHeader() const;
    QString firstHeaderLine() const;

    QString m_appName;
    QString m_version;
    Clock& m_clock;
    QString m_folder;
    bool m_logToFile = true;
    QString m_fileName;
    std::int64_t m_maxSizeKb = 5000;
    std::optional<std::int64_t> m_lastCheckMs;
    std::mutex m_mutex;
};

} // namespace kelvo
