// The rows shuffle play's top-ups mark deleted leave the working playlist
// while the studio plays: the list on file stays within twice its live rows,
// and the order of play, the row on air, the recovery row and the editor's
// rows are as they would have been.
#include "onair_studio/engine/startup_recovery/OnAirFiles.h"
#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/core/AtomicFile.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Session.h"
#include "studio_common/PlaylistTable.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace kelvo {
namespace {

class Reclaim : public ::testing::Test
{
protected:
    explicit Reclaim(int titles = 12)
    {
        forgetShuffleFiles();
        std::vector<test::Row> rows;
        for (int n = 1; n <= titles; ++n) {
            test::Row row = test::item(QStringLiteral("Music %1").arg(n), 4);
            row.item.artist = QStringLiteral("Artist %1").arg(n);
            rows.push_back(row);
        }
        studio.writeLibrary(rows);
        studio.emptyCurrentPlaylist();
        studio.activate();
        engine().shuffleRotation().add("Music");
        engine().shuffleManagerClosed(true);
        studio.tick();
        engine().VrDemoButtonStartClick();
    }
    ~Reclaim() override { forgetShuffleFiles(); }
    void forgetShuffleFiles()
    {
        for (const char* name : {"SafeRecovery.ini", "SafeRecoveryRow.ini"})
            QFile::remove(studio.root.file(name));
        for (const char* name : {"ShuffleTypes.ini", "rotation.dat"})
            QFile::remove(QDir(studio.dataFolder).filePath(name));
    }
    OnAirEngine& engine() { return studio.engine(); }

    // The list as another program reads it: rows on file, live rows, and
    // "ARTIST|TITLE" of the live rows in order, and their records.
    struct Stored
    {
        std::uint32_t records = 0, live = 0;
        QStringList items;
        std::vector<std::uint32_t> recnos;
    };
    Stored stored()
    {
        dbase::Session reader(dbase::AliasStore::inSuiteRoot(studio.root.folder()), studio.clock);
        dbase::Cursor c(reader, QString(), listPath());
        c.open();
        Stored s{c.table()->recordCount(), c.table()->liveRowCount(), {}, {}};
        for (c.first(); !c.isEmpty() && !c.eof(); c.next()) {
            s.items << c.fieldText("ARTIST") + '|' + c.fieldText("TITLE");
            s.recnos.push_back(c.recNo());
        }
        return s;
    }
    // "ARTIST|TITLE" of the record as the file holds it.
    QString storedRecord(std::uint32_t recno)
    {
        dbase::Session reader(dbase::AliasStore::inSuiteRoot(studio.root.folder()), studio.clock);
        dbase::Cursor c(reader, QString(), listPath());
        c.open();
        c.gotoBookmark({recno});
        return c.fieldText("ARTIST") + '|' + c.fieldText("TITLE");
    }
    QString listPath() const
    {
        return QDir(studio.dataFolder).filePath(QString::fromLatin1(playlist::kCurrentPlaylist));
    }
    QStringList played() const
    {
        QStringList out;
        for (const QString& song : studio.link.songs)
            out << song.section('|', 0, 1);
        return out;
    }
    // Plays until count items were announced; the file never holds more
    // than twice its live rows and the trailer's two.
    void playUntil(int count, bool bounded = true)
    {
        while (studio.link.songs.size() < count && !::testing::Test::HasFailure()) {
            studio.tick(5);
            if (bounded) {
                const Stored s = stored();
                ASSERT_LE(s.records, 2 * s.live + 2) << "after " << studio.link.songs.size();
            }
        }
    }

    QString onAir() { return engine().field("ARTIST") + '|' + engine().field("TITLE"); }
    // Plays on from count items until a top-up has just reclaimed rows and
    // the item on air, which started before, is announced.
    void playUntilReclaimed(int count)
    {
        playUntil(count);
        std::uint32_t records = stored().records;
        for (int t = 0; t < 20000 && !::testing::Test::HasFailure(); ++t) {
            studio.tick();
            const std::uint32_t now = stored().records;
            if (now < records) {
                ASSERT_TRUE(studio.tickUntil([&] { return played().last() == onAir(); }, 10));
                return;
            }
            records = now;
        }
        ADD_FAILURE() << "nothing was reclaimed";
    }

    test::Studio studio;
};

TEST_F(Reclaim, TheListStaysSmallAndPlaysOnAsItWouldHave)
{
    playUntilReclaimed(60);
    const Stored s = stored();
    // What was announced is the list's items from its first row on, in order.
    EXPECT_EQ(played(), s.items.mid(0, played().size()));
    const QString item = onAir();
    // The recovery row names the on-air row's record in the file as it is
    // now: the live row after the items played before it.
    const std::optional<OnAirRow> row =
        readOnAirRow(studio.root.file(QString::fromLatin1(kOnAirRowFileName)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->artist + '|' + row->title, item);
    EXPECT_EQ(storedRecord(row->recNo), item);
    ASSERT_GE(s.recnos.size(), played().size());
    EXPECT_EQ(s.recnos.at(std::size_t(played().size()) - 1), row->recNo);
}

// kill -9 after the list was rewritten: the studio started again resumes the
// item that was on air, at its row, and plays on from there.
TEST_F(Reclaim, ARestartAfterACrashResumesTheItemOnAir)
{
    playUntilReclaimed(45);
    const QString item = onAir();
    const Stored before = stored();
    const qsizetype at = played().size() - 1;

    studio.restart();
    studio.activate();
    EXPECT_EQ(onAir(), item);
    const qsizetype announced = studio.link.songs.size();
    ASSERT_TRUE(studio.tickUntil([&] { return studio.link.songs.size() > announced + 2; }, 400));
    // From the resumed row on, the list plays in its order.
    const QStringList next = played().mid(announced);
    EXPECT_EQ(next.first(), item);
    EXPECT_EQ(next.mid(1, 2), before.items.mid(at + 1, 2));
}

// The list's and the recovery files as a kill -9 at one moment leaves them,
// temporary files included, unlocked as a killed writer's are. The tables
// are kept by a second name: a kill leaves each file what it was, the same
// file, and the recovery row tells the lists apart by that.
class KilledFiles
{
public:
    KilledFiles(const QStringList& folders, const QString& stash) : m_folders(folders)
    {
        QDir().mkpath(stash);
        for (const QString& folder : m_folders) {
            for (const QString& name : names(folder)) {
                const QString path = QDir(folder).filePath(name);
                if (name.startsWith("CurrentPlaylist")) {
                    m_links[path] = QDir(stash).filePath(name);
                    EXPECT_EQ(::link(QFile::encodeName(path), QFile::encodeName(m_links[path])), 0);
                } else {
                    m_bytes[path] = readWholeFile(path);
                }
            }
        }
    }
    std::size_t size() const { return m_links.size() + m_bytes.size(); }
    void restore() const
    {
        for (const QString& folder : m_folders)
            for (const QString& name : names(folder))
                QFile::remove(QDir(folder).filePath(name));
        for (const auto& [path, kept] : m_links)
            EXPECT_EQ(::link(QFile::encodeName(kept), QFile::encodeName(path)), 0);
        for (const auto& [path, bytes] : m_bytes)
            test::writeFile(path, bytes);
    }

private:
    static QStringList names(const QString& folder)
    {
        return QDir(folder).entryList({"CurrentPlaylist.dbf*", "SafeRecovery*"},
                                      QDir::Files | QDir::Hidden);
    }

    QStringList m_folders;
    std::map<QString, QString> m_links;
    std::map<QString, QByteArray> m_bytes;
};

// Two titles take turns: the item on air is in the list again two rows on.
class ReclaimOfTwoTitles : public Reclaim
{
protected:
    ReclaimOfTwoTitles() : Reclaim(2) {}
};

// kill -9 at each step of a reclaim, and the studio started again: it
// resumes the row that was on air, in whichever list the kill left, never
// the later copy of its item, and leaves no temporary file behind.
TEST_F(ReclaimOfTwoTitles, AKillAtEveryStepResumesTheRowOnAirAndLeavesNoTemporaryFile)
{
    using Step = OnAirEngine::ReclaimStep;
    const QStringList folders{studio.dataFolder, studio.root.folder()};
    std::vector<std::pair<Step, KilledFiles>> kills;
    playUntil(45);
    engine().setReclaimObserver([&](Step step) {
        if (kills.size() < 4)
            kills.emplace_back(
                step, KilledFiles(folders,
                                  studio.root.file(QStringLiteral("kill-%1").arg(kills.size()))));
    });
    playUntilReclaimed(45);
    ASSERT_EQ(kills.size(), 4u);
    EXPECT_EQ(kills.front().second.size(), 4u) << "the new list beside the old one";
    // The row on air: the live row after the items played before it.
    kills.front().second.restore();
    const std::optional<OnAirRow> onAirRow =
        readOnAirRow(studio.root.file(QString::fromLatin1(kOnAirRowFileName)));
    ASSERT_TRUE(onAirRow);
    const auto before = stored().recnos;
    const auto at = std::find(before.begin(), before.end(), onAirRow->recNo) - before.begin();
    for (const auto& [step, files] : kills) {
        SCOPED_TRACE(int(step));
        files.restore();
        studio.restart();
        studio.activate();
        studio.tick();
        const Stored s = stored();
        ASSERT_GT(s.recnos.size(), std::size_t(at));
        ASSERT_EQ(s.items.size(), qsizetype(before.size()));
        EXPECT_EQ(onAir(), s.items.at(at));
        // The row the resumed item started from, as the studio keeps it.
        const std::optional<OnAirRow> row =
            readOnAirRow(studio.root.file(QString::fromLatin1(kOnAirRowFileName)));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->recNo, s.recnos.at(std::size_t(at)));
        EXPECT_EQ(row->reclaimedList, 0u);
        for (const QString& folder : folders)
            EXPECT_EQ(QDir(folder).entryList({"*.tmp-*"}, QDir::Files | QDir::Hidden),
                      QStringList());
    }
}

// While the editor is open its rows keep their records; closed, the next
// top-up reclaims.
TEST_F(Reclaim, WaitsWhileTheEditorIsOpen)
{
    playUntil(5);
    auto editor = engine().makeEditor([] { return std::optional<AudioItem>(); });
    editor->FormActivate();
    const std::uint32_t records = stored().records;
    playUntil(25, false);
    EXPECT_GE(stored().records, records + 3 * 19) << "nothing reclaimed under the editor";
    editor->VrDemoButtonBackClick();
    editor.reset();
    playUntil(28, false);
    const Stored s = stored();
    EXPECT_LE(s.records, 2 * s.live + 2);
    EXPECT_EQ(played(), s.items.mid(0, played().size()));
}

} // namespace
} // namespace kelvo
