/*
 * Builds a throwaway suite for the connector tests: a temporary directory serves as suite root and
 * holds aliases.ini, Kelvo.ini, a data folder of dbf tables and an audio folder of placeholder
 * files. One manual clock is set to a fixed moment and feeds the session, the engine and the table
 * writer, so report timestamps are predictable. Tests call writeAlias, writeTables,
 * writeAudioFiles and writePathsFile to lay out this state before activating the engine. item
 * supplies a filled-in record to start from.
 */
#include "database_tools/wirrel/tests/ConnectorFixture.h"

#include "platform/core/LineFile.h"
#include "studio_common/LibraryTable.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/TableFixtures.h"

#include <QDateTime>
#include <QDir>

namespace kelvo::test {

// Members are initialised in declaration order. m_dir exists before m_root and the alias store
// take its path, and m_clock and m_dialogs are built before m_session and m_engine receive them.
// m_dialogs fills two of the engine's dialog slots.
ConnectorFixture::ConnectorFixture()
    : m_root(m_dir.path()), m_clock(QDateTime(QDate(2026, 3, 9), QTime(10, 15, 30))),
      m_session(dbase::AliasStore::inSuiteRoot(m_dir.path()), m_clock),
      m_engine({m_root, m_session, m_clock, m_dialogs, m_dialogs})
{
    // Both folders are created up front, so later writes need no mkpath of their own.
    QDir().mkpath(dataFolder());
    QDir().mkpath(audioFolder());
}

QString ConnectorFixture::dataFolder() const
{
    return m_dir.filePath(QStringLiteral("data"));
}

QString ConnectorFixture::audioFolder() const
{
    return m_dir.filePath(QStringLiteral("audio"));
}

void ConnectorFixture::writeAlias(const QStringList& parameters) const
{
    // The section header is put in front, so entries such as "PATH=<data folder>" become keys of
    // the KELVODATA alias.
    linefile::write(m_root.file(QStringLiteral("aliases.ini")),
                    QStringList{QStringLiteral("[KELVODATA]")} + parameters);
}

void ConnectorFixture::writeTables(const std::vector<AudioItem>& items) const
{
    const QDir data(dataFolder());
    demo::writeItemTable(data.filePath(QStringLiteral("LyoDat.dbf")), items, m_clock,
                         libraryIndexTags());
    // Only the library table is given the index tags; the three playlist tables are written with
    // no rows.
    for (const char* name : {"NewPlaylist.dbf", "CurrentPlaylist.dbf", "EmptyPlaylist.dbf"})
        demo::writeItemTable(data.filePath(QString::fromLatin1(name)), {}, m_clock);
}

void ConnectorFixture::writeAudioFiles(const std::vector<AudioItem>& items) const
{
    for (const AudioItem& i : items)
        if (!i.mpname.isEmpty())
            writeFile(QDir(audioFolder()).filePath(i.mpname), "ID3");
}

void ConnectorFixture::writePathsFile() const
{
    // Four lines: the second names the fixture's audio folder and the other three are "none".
    linefile::write(
        m_root.file(QStringLiteral("Kelvo.ini")),
        {QStringLiteral("none"), audioFolder(), QStringLiteral("none"), QStringLiteral("none")});
}

AudioItem ConnectorFixture::item(const QString& artist, const QString& name)
{
    // Every time field is filled. The fade-out starts at 00:03:05 and lasts 5, so it ends at the
    // item's length of 00:03:10.
    AudioItem i;
    i.artist = artist;
    i.title = QStringLiteral("Title of ") + name;
    i.time = QStringLiteral("00:03:10");
    i.type = QStringLiteral("Music");
    i.mpname = name + QStringLiteral(".mp3");
    i.intro1 = QStringLiteral("00:00:00");
    i.fadeInPos = QStringLiteral("00:00:00");
    i.fadeInSp = QStringLiteral("0");
    i.fadeOutPos = QStringLiteral("00:03:05");
    i.fadeOutSp = QStringLiteral("5");
    return i;
}

} // namespace kelvo::test
