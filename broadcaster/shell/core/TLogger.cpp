/*
 * Appends one entry per Log call under m_mutex, opening the file anew each time. Load resolves a
 * relative file name against the folder of the default file, and Save turns names inside that
 * folder back into relative ones. Before each entry MakeRoom may delete an oversized log of ours,
 * and a missing or deleted file gets a three-line header first.
 */
#include "broadcaster/shell/core/TLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace kelvo {
namespace {

// beginsWithOurHeader looks for this at the start of the second line.
const QString kCreatedOn = QStringLiteral("Log file created on ");

QString stamp(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

// m_folder is the absolute folder of defaultFile; m_fileName keeps defaultFile as given.
TLogger::TLogger(QString appName, QString version, Clock& clock, QString defaultFile)
    : m_appName(std::move(appName)), m_version(std::move(version)), m_clock(clock),
      m_folder(QFileInfo(defaultFile).absolutePath()), m_fileName(std::move(defaultFile))
{
}

void TLogger::Load(IConfigDoc& section)
{
    std::lock_guard lock(m_mutex);
    m_logToFile = section.ReadBool(QStringLiteral("LogToFile"), m_logToFile);
    m_fileName = section.ReadString(QStringLiteral("Filename"), m_fileName);
    m_maxSizeKb = section.ReadInteger(QStringLiteral("MaxSize"), m_maxSizeKb);
    // E.g. a setting "x.log" becomes that name inside m_folder.
    if (QFileInfo(m_fileName).isRelative())
        m_fileName = QDir(m_folder).filePath(m_fileName);
}

void TLogger::Save(IConfigDoc& section)
{
    std::lock_guard lock(m_mutex);
    section.WriteBool(QStringLiteral("LogToFile"), m_logToFile);
    section.WriteString(QStringLiteral("Filename"), storedName());
    section.WriteInteger(QStringLiteral("MaxSize"), m_maxSizeKb);
}

QString TLogger::storedName() const
{
    // Inside the suite root the name is kept relative to it: a root copied
    // elsewhere then logs into its own file, not into the original's.
    const QString relative = QDir(m_folder).relativeFilePath(m_fileName);
    // E.g. with folder /a, /a/logs/x.log is kept as "logs/x.log", but /b/x.log gives "../b/x.log"
    // and the full name is kept.
    if (QDir::isRelativePath(relative) && relative != QLatin1String("..") &&
        !relative.startsWith(QLatin1String("../")))
        return relative;
    return m_fileName;
}

QString TLogger::cleanText(const QString& text)
{
    static const QRegularExpression kUserInfo(
        QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/\\s@]*@"));
    QString clean = text;
    // Other_Control covers carriage return, line feed and tab, so one entry stays one line.
    for (QChar& c : clean) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    clean.replace(kUserInfo, QStringLiteral("\\1***@"));
    return clean;
}

QString TLogger::firstHeaderLine() const
{
    return m_appName + QStringLiteral(" v") + m_version;
}

bool TLogger::beginsWithOurHeader() const
{
    QFile file(m_fileName);
    // A file that cannot be read counts as not ours and is never deleted.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString first = QString::fromUtf8(file.readLine(1024)).trimmed();
    const QString second = QString::fromUtf8(file.readLine(1024));
    // Any version of ours: the log of an older release is ours to delete too.
    return first.startsWith(m_appName + QStringLiteral(" v")) && second.startsWith(kCreatedOn);
}

bool TLogger::MakeRoom(std::int64_t entryBytes)
{
    const QFileInfo info(m_fileName);
    // Returns false when there is no file or ours was just removed. E.g. with MaxSize 5000 the cap
    // is 5,120,000 bytes, and a 5,119,990-byte file plus a 20-byte entry exceeds it. A file that
    // is not ours, or one that cannot be removed, is appended to beyond the cap.
    if (!info.isFile())
        return false;
    // Only our own log is ever deleted, whatever the setting points at.
    return !(m_maxSizeKb * 1024 < info.size() + entryBytes && beginsWithOurHeader() &&
             QFile::remove(m_fileName));
}

void TLogger::Log(const QString& text)
{
    std::lock_guard lock(m_mutex);
    if (!m_logToFile)
        return;
    QString clean = cleanText(text);
    // The cut counts QString characters, before the UTF-8 conversion.
    if (clean.size() > kLongestEntry)
        clean = clean.left(kLongestEntry) + QLatin1String(kCutMark);
    const QDateTime now = m_clock.wallTime();
    const QByteArray entry =
        (stamp(now) + QStringLiteral("> ") + clean + QStringLiteral("\r\n")).toUtf8();
    QByteArray bytes;
    if (!MakeRoom(entry.size())) {
        bytes += (firstHeaderLine() + QStringLiteral("\r\n")).toUtf8();
        bytes += (kCreatedOn + stamp(now) + QStringLiteral(" \r\n")).toUtf8();
        bytes += " \r\n";
    }
    bytes += entry;
    QFile file(m_fileName);
    // A file that cannot be opened loses the entry silently.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(bytes);
}

} // namespace kelvo
