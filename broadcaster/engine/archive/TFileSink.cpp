/*
 * Writes stream bytes to one QFile at a time, named by ExpandArchiveName from the clock's wall
 * time. Open chooses between appending and truncating by split type. Write checks SplitDue and
 * reopens under a new name before appending. An interval split counts from the first write into
 * each file, because Open clears m_startTick and the first Write or Append sets it. Load and Save
 * pass the split settings through KeptNumbers with fixed bounds.
 */
#include "broadcaster/engine/archive/TFileSink.h"

#include "broadcaster/engine/archive/ArchiveName.h"
#include "broadcaster/model/IConfigDoc.h"
#include "platform/core/Error.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {

TFileSink::TFileSink(Clock& clock, QString archiveFolder)
    : m_clock(clock), m_archiveFolder(std::move(archiveFolder))
{
}

TFileSink::~TFileSink()
{
    Close();
}

QString TFileSink::GetFileName() const
{
    return ExpandArchiveName(m_fileName, m_splitType, m_clock.wallTime(), m_archiveFolder);
}

void TFileSink::Open()
{
    // Opening while a file is open closes it first, so every Open starts from a fresh name.
    Close();
    const QString name = GetFileName();
    MakeArchiveFolderFor(name, m_archiveFolder);
    m_file.setFileName(name);
    // Resuming needs an existing file. Without one, the file is created like any other.
    const bool resume = m_splitType == kResumePerSession && QFileInfo::exists(name);
    const QIODevice::OpenMode mode = resume ? QIODevice::ReadWrite | QIODevice::Append
                                            : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!m_file.open(mode))
        throw Error(
            QStringLiteral("Cannot create file \"%1\". %2").arg(name, m_file.errorString()));
    m_active = true;
    // Cleared so the new file's time starts at its first bytes, not at Open.
    m_startTick.reset();
    m_bytesWritten = 0;
}

void TFileSink::Close()
{
    if (!m_active)
        return;
    m_file.close();
    m_active = false;
}

void TFileSink::Reopen()
{
    Close();
    Open();
}

bool TFileSink::SplitDue() const
{
    if (!m_active)
        return false;
    // Strictly greater: with a 60 s interval, a write 60000 ms after the first stays in the file
    // and one at 60001 ms splits.
    if (m_splitType == kNewFileEveryInterval && m_startTick &&
        m_clock.nowMs() - *m_startTick > std::int64_t(m_splitInterval) * 1000)
        return true;
    // Checked before a write, so a file can pass the size by up to one chunk. At 1048576 bytes
    // with 4096-byte chunks, the 257th chunk still goes in and the 258th starts a new file.
    return m_splitType == kNewFileEverySize && m_bytesWritten > m_splitSize;
}

void TFileSink::Write(const void* data, std::int64_t size)
{
    // Set before SplitDue so the first write's moment counts as the file's start.
    if (m_active && !m_startTick)
        m_startTick = m_clock.nowMs();
    if (SplitDue())
        Reopen();
    Append(data, size);
}

void TFileSink::Append(const void* data, std::int64_t size)
{
    if (!m_active)
        throw Error(QStringLiteral("FileSink not active, unable to write data."));
    // A file's time counts from its first bytes.
    if (!m_startTick)
        m_startTick = m_clock.nowMs();
    // A short write throws before the count grows, so m_bytesWritten holds only the bytes of
    // complete writes.
    if (m_file.write(static_cast<const char*>(data), size) != size)
        throw Error(QStringLiteral("Write error on \"%1\". %2")
                        .arg(m_file.fileName(), m_file.errorString()));
    m_bytesWritten += size;
}

void TFileSink::Load(IConfigDoc& section)
{
    m_fileName = section.ReadString(QStringLiteral("Filename"), m_fileName);
    // The member's current value is the default handed to read, so a missing key leaves the
    // setting unchanged.
    m_splitType = int(m_kept.read(section, QStringLiteral("SplitType"), m_splitType,
                                  kNewFilePerSession, kNewFileEverySize));
    m_splitInterval = int(m_kept.read(section, QStringLiteral("SplitInterval"), m_splitInterval,
                                      kLeastSplitInterval, kMostSplitInterval));
    m_splitSize = int(m_kept.read(section, QStringLiteral("SplitSize"), m_splitSize,
                                  kLeastSplitSize, kMostSplitSize));
}

void TFileSink::Save(IConfigDoc& section)
{
    section.WriteString(QStringLiteral("Filename"), m_fileName);
    m_kept.write(section, QStringLiteral("SplitType"), m_splitType);
    m_kept.write(section, QStringLiteral("SplitInterval"), m_splitInterval);
    m_kept.write(section, QStringLiteral("SplitSize"), m_splitSize);
}

} // namespace kelvo
