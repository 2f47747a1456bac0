/*
 * Builds the library every search test uses: the demo suite's library items plus six extra rows,
 * written to a table in a data folder that the library alias points to, then opened as a cursor in
 * the library's index order. The constructor's steps must run in order: the alias is saved before
 * the session reads the alias store, and the table is written before the cursor opens it.
 */
#include "library_search/tests/SearchFixture.h"

#include "platform/dbase/search/SearchColumns.h"
#include "studio_common/LibraryTable.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/DemoSuite.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <QFile>

namespace kelvo::test {
namespace {

// Every extra row gets the same time, 00:00:07, and the comment "Extra"; only the artist, title,
// type and file differ.
AudioItem item(const char* artist, const char* title, const char* type, const char* file)
{
    AudioItem i;
    i.artist = QString::fromUtf8(artist);
    i.title = QString::fromUtf8(title);
    i.time = QStringLiteral("00:00:07");
    i.type = QString::fromUtf8(type);
    i.mpname = QString::fromUtf8(file);
    i.comment = QStringLiteral("Extra");
    return i;
}

} // namespace

SearchLibrary::SearchLibrary() : m_dataFolder(QDir(suiteRoot()).filePath(QStringLiteral("data")))
{
    QDir().mkpath(m_dataFolder);
    auto aliases = dbase::AliasStore::inSuiteRoot(suiteRoot());
    // The alias points at the data folder; the session and cursor below find the table through
    // this alias, not by its path.
    aliases.defineAlias(QString::fromLatin1(library::kAlias),
                        {QStringLiteral("PATH=") + m_dataFolder});
    aliases.save();
    // A search file an earlier test left beside a library of the same rows would be taken.
    QFile::remove(dbase::SearchColumns::pathFor(tablePath()));
    // The table is written after the old search file is removed, so no search file from an earlier
    // test sits beside it when the cursor opens it.
    demo::writeItemTable(tablePath(), items(), clock);
    // A new AliasStore is read from the suite root, so the session sees the alias saved above.
    session = std::make_unique<dbase::Session>(dbase::AliasStore::inSuiteRoot(suiteRoot()), clock);
    library = std::make_unique<dbase::Cursor>(*session, QString::fromLatin1(library::kAlias),
                                              QString::fromLatin1(library::kTableName));
    library->setIndexName(QString::fromLatin1(library::kIndexTag));
    library->open();
}

QString SearchLibrary::tablePath() const
{
    return QDir(m_dataFolder).filePath(QString::fromLatin1(library::kTableName));
}

std::vector<AudioItem> SearchLibrary::items()
{
    // items() is static, so it uses a ManualClock of its own rather than the member clock.
    ManualClock clock;
    std::vector<AudioItem> all = demo::DemoSuite(suiteRoot(), clock).libraryItems();
    // Each extra row serves one case: a lower-case artist, an apostrophe, an asterisk inside an
    // artist, the lower-case type "music", apostrophes in a type, and a type ending in an
    // asterisk.
    for (const AudioItem& extra :
         {item("b-side collective", "Bells", "Music", "Music\\Bells.mp3"),
          item("it's me", "Hello", "Music", "Music\\Hello.mp3"),
          item("Star*Gazer", "Orbit", "Music", "Music\\Orbit.mp3"),
          item("Lowcase", "quiet hours", "music", "Music\\Quiet.mp3"),
          item("Station", "Rock'n'Roll Hour", "Rock'n'Roll", "Promos\\Rock.mp3"),
          item("Wild", "Card", "Pop*", "Music\\Card.mp3")})
        all.push_back(extra);
    return all;
}

} // namespace kelvo::test
