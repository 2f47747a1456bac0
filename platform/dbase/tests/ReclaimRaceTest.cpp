// Dropping a list's deleted rows is housekeeping nobody asked for: it never
// undoes a playlist copied over the list, never makes another program's
// write fail, and a kill in the middle leaves nothing behind for good.
#include "TestTables.h"
#include "platform/dbase/TableCopy.h"
#include "platform/dbase/files/FileLock.h"
#include "platform/dbase/files/PosixFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <latch>
#include <thread>

namespace kelvo::dbase {
namespace {

using test::DataFolder;

std::vector<QStringList> rows(const QString& label, int count)
{
    std::vector<QStringList> out;
    for (int i = 1; i <= count; ++i)
        out.push_back({QStringLiteral("%1 %2").arg(label).arg(i), QStringLiteral("Title")});
    return out;
}

// The list as another program reads it: ARTIST of the live rows.
QStringList liveArtists(const DataFolder& data, const QString& name)
{
    Session reader(DataFolder::makeAliases(data.folder), data.clock);
    Cursor c(reader, QString(), data.path(name));
    c.open();
    return test::visitForward(c);
}

// A list of `count` rows of which every row but each third is deleted.
void makeListWithDeletedRows(DataFolder& data, const QString& name, int count)
{
    data.makeTable(name, rows(QStringLiteral("Old"), count));
    Cursor c(data.session, QString(), data.path(name));
    c.open();
    for (std::uint32_t recno = 1; recno <= std::uint32_t(count); ++recno) {
        if (recno % 3 != 0) {
            c.gotoBookmark({recno});
            c.deleteRecord();
        }
    }
}

int descriptorsOn(const QString& path)
{
    int count = 0;
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files))
        count += fd.symLinkTarget() == target ? 1 : 0;
    return count;
}

QStringList tempsOf(const DataFolder& data, const QString& name)
{
    return QDir(data.folder).entryList({name + ".tmp-*"}, QDir::Files | QDir::Hidden);
}

class ReclaimRace : public ::testing::Test
{
protected:
    SystemClock clock;
    DataFolder data{clock};
    QString list = data.path("CurrentPlaylist.dbf");
    QString saved = data.path("Saved.dbf");
};

// "Save Playlist as" the list while a top-up reclaims: whichever comes
// first, the saved playlist is what the list holds afterwards.
TEST_F(ReclaimRace, APlaylistCopiedOverTheListIsNeverUndone)
{
    data.makeTable("Saved.dbf", rows(QStringLiteral("Saved"), 20));
    const QStringList savedRows = liveArtists(data, "Saved.dbf");
    constexpr int kRounds = 300;
    int overwritten = 0;
    int reclaimed = 0;
    for (int round = 0; round < kRounds; ++round) {
        makeListWithDeletedRows(data, "CurrentPlaylist.dbf", 60);
        Cursor own(data.session, QString(), list);
        own.open();
        std::latch start(2);
        std::thread copier([&] {
            start.arrive_and_wait();
            copyTableFile(saved, list);
        });
        start.arrive_and_wait();
        reclaimed += reclaimDeletedRows(*own.table()).empty() ? 0 : 1;
        copier.join();
        own.close();
        overwritten += liveArtists(data, "CurrentPlaylist.dbf") == savedRows ? 0 : 1;
    }
    EXPECT_EQ(overwritten, 0);
    std::printf("copy-over race: %d rounds, %d reclaimed first, %d playlists overwritten\n",
                kRounds, reclaimed, overwritten);
}

// The copy renames its file in while the reclaim already holds the old one
// open and waits for the lock the copy holds.
TEST_F(ReclaimRace, AReclaimWaitingForACopysLockLeavesTheCopyInPlace)
{
    data.makeTable("Saved.dbf", rows(QStringLiteral("Saved"), 20));
    makeListWithDeletedRows(data, "CurrentPlaylist.dbf", 60);
    Cursor own(data.session, QString(), list);
    own.open();
    const int before = descriptorsOn(list);
    auto copying = std::make_unique<PosixFile>(list, true);
    ASSERT_TRUE(tryLockRange(copying->fd(), LockKind::Exclusive, kAppendLockOffset, 1));
    std::vector<std::uint32_t> numbers{1};
    std::thread reclaim([&] { numbers = reclaimDeletedRows(*own.table()); });
    // Bounded: the reclaim opens the list at once, then waits for the lock.
    for (int spin = 0; spin < 50000000 && descriptorsOn(list) < before + 2; ++spin)
        std::this_thread::yield();
    EXPECT_EQ(descriptorsOn(list), before + 2) << "the reclaim opened the list";
    ASSERT_TRUE(QFile::copy(saved, list + ".new"));
    ASSERT_EQ(
        ::rename(QFile::encodeName(list + ".new").constData(), QFile::encodeName(list).constData()),
        0);
    copying.reset();
    reclaim.join();
    EXPECT_TRUE(numbers.empty());
    EXPECT_EQ(liveArtists(data, "CurrentPlaylist.dbf"), liveArtists(data, "Saved.dbf"));
}

// A program that keeps the list open and writes to it every few ms: no
// reclaim runs under it, and none of its writes is refused.
TEST_F(ReclaimRace, AnEditorHoldingTheListOpenIsNeverRefused)
{
    makeListWithDeletedRows(data, "CurrentPlaylist.dbf", 60);
    Cursor own(data.session, QString(), list);
    own.open();
    QProcess editor;
    editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor.start(KELVO_DBASE_ROW_WRITER, {list});
    ASSERT_TRUE(editor.waitForReadyRead(120000));
    ASSERT_EQ(editor.readLine().trimmed(), "open");
    constexpr int kRounds = 500;
    int refused = 0;
    int reclaimed = 0;
    for (int round = 0; round < kRounds; ++round) {
        editor.write(QStringLiteral("edit 3 E%1\n").arg(round).toUtf8());
        reclaimed += reclaimDeletedRows(*own.table()).empty() ? 0 : 1;
        ASSERT_TRUE(editor.waitForReadyRead(60000));
        refused += editor.readLine().trimmed() == "done" ? 0 : 1;
    }
    editor.closeWriteChannel();
    ASSERT_TRUE(editor.waitForFinished(60000));
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(reclaimed, 0);
    EXPECT_EQ(liveArtists(data, "CurrentPlaylist.dbf").first(),
              QStringLiteral("E%1").arg(kRounds - 1));
    std::printf("editor holding the list: %d rounds, %d reclaims, %d writes refused\n", kRounds,
                reclaimed, refused);
}

// Programs that open the list, add a row and close it again every 2 ms,
// while the list is reclaimed as often as it can be: every row is kept, no
// write refused, and opens that meet a reclaim find its new file.
TEST_F(ReclaimRace, ProgramsOpeningTheListMeanwhileLoseNothing)
{
    data.makeTable("CurrentPlaylist.dbf", rows(QStringLiteral("Old"), 3000));
    std::atomic<bool> done = false;
    std::atomic<int> refused = 0;
    QStringList added;
    std::thread editor([&] {
        Session other(DataFolder::makeAliases(data.folder), clock);
        for (int n = 0; !done; ++n) {
            try {
                Cursor c(other, QString(), list);
                c.open();
                c.append();
                c.setFieldText("ARTIST", QStringLiteral("E%1").arg(n));
                c.post();
                added << QStringLiteral("E%1").arg(n);
            } catch (const Error& e) {
                if (refused++ == 0)
                    std::printf("refused: %s\n", qPrintable(e.text()));
            }
            // The pace of a program at work; the race itself needs no timing.
            clock.sleepFor(2);
        }
    });
    int rounds = 0;
    int reclaimed = 0;
    Cursor own(data.session, QString(), list);
    QString failure;
    try {
        for (; rounds < 2500 && reclaimed < 50; ++rounds) {
            own.open();
            own.first();
            own.deleteRecord();
            reclaimed += reclaimDeletedRows(*own.table()).empty() ? 0 : 1;
            own.close();
        }
    } catch (const Error& e) {
        failure = e.text();
    }
    done = true;
    editor.join();
    EXPECT_EQ(failure.toStdString(), "");
    EXPECT_EQ(liveArtists(data, "CurrentPlaylist.dbf").filter(QRegularExpression("^E")), added);
    EXPECT_EQ(refused, 0);
    EXPECT_GT(reclaimed, 0);
    std::printf("programs opening the list: %d rounds, %d reclaims, %d rows added, %d refused\n",
                rounds, reclaimed, int(added.size()), refused.load());
}

// A program opens the list just as a playlist is copied over it, and lets go
// of the file the copy put aside slowly (strace holds each close of the list
// half a second, as a busy machine may), while reclaims run as often as they
// can: its open ends on the list in place, and its row is stored.
TEST_F(ReclaimRace, AnOpenLettingGoOfAReplacedFileSlowlyIsNotRefused)
{
    if (QStandardPaths::findExecutable("strace").isEmpty())
        GTEST_SKIP() << "strace is not installed";
    data.makeTable("CurrentPlaylist.dbf", rows(QStringLiteral("Old"), 20));
    data.makeTable("Saved.dbf", rows(QStringLiteral("Saved"), 20));
    auto copying = std::make_unique<PosixFile>(list, true);
    ASSERT_TRUE(tryLockRange(copying->fd(), LockKind::Exclusive, kAppendLockOffset, 1));
    QProcess probe;
    probe.start("strace", {"--seccomp-bpf", "-f", "-qq", "-o", "/dev/null", "-P", list, "-e",
                           "trace=close", "-e", "inject=close:delay_enter=500000",
                           KELVO_DBASE_APPENDER, list, "Added", "1"});
    ASSERT_TRUE(probe.waitForStarted(60000));
    // The open holds the list's usage byte and waits for the copy's lock.
    const auto opening = [&] {
        return othersHoldRange(copying->fd(), LockKind::Exclusive, kUsageLockOffset, 1);
    };
    for (int spin = 0; spin < 120000 && !opening(); ++spin)
        clock.sleepFor(1);
    ASSERT_TRUE(opening()) << probe.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::copy(saved, list + ".new"));
    ASSERT_EQ(
        ::rename(QFile::encodeName(list + ".new").constData(), QFile::encodeName(list).constData()),
        0);
    copying.reset();
    int reclaimed = 0;
    Cursor own(data.session, QString(), list);
    for (int round = 0; round < 100000 && !probe.waitForFinished(0); ++round) {
        own.open();
        reclaimed += reclaimDeletedRows(*own.table()).empty() ? 0 : 1;
        own.close();
    }
    ASSERT_TRUE(probe.state() == QProcess::NotRunning || probe.waitForFinished(60000));
    EXPECT_EQ(probe.readAllStandardError().toStdString(), "");
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_TRUE(liveArtists(data, "CurrentPlaylist.dbf").contains(QStringLiteral("Added")));
    EXPECT_GT(reclaimed, 0);
}

// A reclaim killed (by strace) as it renames its copy over the list: the
// list is as it was, and the copy goes when the list is next opened.
TEST_F(ReclaimRace, AKilledReclaimLeavesNoCopyBehind)
{
    if (QStandardPaths::findExecutable("strace").isEmpty())
        GTEST_SKIP() << "strace is not installed";
    makeListWithDeletedRows(data, "CurrentPlaylist.dbf", 3000);
    const QStringList before = liveArtists(data, "CurrentPlaylist.dbf");
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start("strace", {"-f", "-qq", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2",
                           "-e", "inject=rename,renameat,renameat2:signal=KILL:when=1",
                           KELVO_DBASE_APPENDER, list, "x", "0", "reclaim"});
    ASSERT_TRUE(probe.waitForFinished(120000));
    ASSERT_EQ(tempsOf(data, "CurrentPlaylist.dbf").size(), 1) << "killed with its copy written";

    EXPECT_EQ(liveArtists(data, "CurrentPlaylist.dbf"), before);
    EXPECT_EQ(tempsOf(data, "CurrentPlaylist.dbf"), QStringList());
}

} // namespace
} // namespace kelvo::dbase
