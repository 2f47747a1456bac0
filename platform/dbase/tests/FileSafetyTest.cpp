#include "TestTables.h"
#include "platform/core/AtomicFile.h"
#include "platform/dbase/files/FileLock.h"
#include "platform/dbase/files/PosixFile.h"

#include <QFile>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::dbase {
namespace {

using test::DataFolder;
using namespace std::chrono_literals;

// Runs work on a thread. Work that is still blocked after a generous real
// time is set free by unblock() and the test fails, instead of hanging.
template <typename Work, typename Unblock> void finishesWithoutBlocking(Work work, Unblock unblock)
{
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(20s) != std::future_status::ready) {
        unblock();
        done.wait();
        FAIL() << "blocked until set free";
    }
    done.get();
}

// The append lock of a table held by another open of the file, as another
// program holds it while it appends.
struct HeldAppendLock
{
    explicit HeldAppendLock(const QString& path) : file(path, true)
    {
        EXPECT_TRUE(tryLockRange(file.fd(), LockKind::Exclusive, kAppendLockOffset, 1));
    }
    void let_go() { unlockRange(file.fd(), kAppendLockOffset, 1); }
    PosixFile file;
};

TEST(FileSafetyTest, ALockHeldElsewhereEndsTheWaitAtItsDeadlineAndWritesNothing)
{
    DataFolder data;
    data.makeTable("Analyzer.dbf", {{"first", "", ""}});
    Cursor log(data.session, "KELVODATA", "Analyzer.dbf");
    log.open();
    HeldAppendLock holder(data.path("Analyzer.dbf"));

    const std::int64_t start = data.clock.nowMs();
    finishesWithoutBlocking(
        [&] {
            log.append();
            log.setFieldText("ARTIST", "second");
            EXPECT_THROW(log.post(), TableLocked);
            log.cancel();
        },
        [&] { holder.let_go(); });
    // The wait ran on the program's clock, for the whole deadline.
    EXPECT_GE(data.clock.nowMs() - start, kLockWaitMs);
    EXPECT_LT(data.clock.nowMs() - start, kLockWaitMs + 1000);

    // Still held: the next wait is short, the table is known to be stuck.
    const std::int64_t again = data.clock.nowMs();
    finishesWithoutBlocking([&] { EXPECT_THROW(log.refresh(), TableLocked); },
                            [&] { holder.let_go(); });
    EXPECT_LT(data.clock.nowMs() - again, 1000);

    holder.let_go();
    log.append();
    log.setFieldText("ARTIST", "second");
    log.post();
    log.reopen();
    EXPECT_EQ(test::visitForward(log), QStringList({"first", "second"}));
}

// A manual clock whose every sleep lets the holder of a lock act, as the
// holder would while a waiter sleeps.
class ActingClock final : public Clock
{
public:
    explicit ActingClock(std::function<void()> act) : m_act(std::move(act)) {}
    std::int64_t nowMs() const override { return m_clock.nowMs(); }
    QDateTime wallTime() const override { return m_clock.wallTime(); }
    void sleepFor(std::int64_t ms) const override
    {
        m_clock.sleepFor(ms);
        m_act();
    }
    void waitUntil(std::int64_t deadlineMs) const override { m_clock.waitUntil(deadlineMs); }

private:
    ManualClock m_clock;
    std::function<void()> m_act;
};

// A wait that runs out names a stopped holder only when nothing moved: a
// holder that keeps writing, or holders that come and go, leave it busy.
TEST(FileSafetyTest, ALockHeldByRunningProgramsIsToldAsBusy)
{
    const QString stopped = QStringLiteral("may have stopped or lost the file server");
    const QString busy = QStringLiteral("The table T.dbf is busy: other programs kept writing to "
                                        "it for 5.0 s. Nothing was written; try again.");
    struct Case
    {
        const char* name;
        std::function<void(PosixFile& holder)> act;
        QString message;
    };
    const std::vector<Case> cases = {
        {"a holder that does nothing", [](PosixFile&) {}, stopped},
        {"a holder that appends rows",
         [](PosixFile& holder) { holder.write(holder.size(), QByteArray(61, ' ')); }, busy},
        {"holders that take turns",
         [turn = 0](PosixFile& holder) mutable {
             unlockRange(holder.fd(), kAppendLockOffset, 1);
             tryLockRange(holder.fd(), ++turn % 2 ? LockKind::Shared : LockKind::Exclusive,
                          kAppendLockOffset, 1);
         },
         busy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataFolder data;
        data.makeTable("T.dbf", {{"first", "", ""}});
        HeldAppendLock holder(data.path("T.dbf"));
        const ActingClock clock([&] { c.act(holder.file); });
        const PosixFile waiter(data.path("T.dbf"), true);
        try {
            lockRange(waiter.fd(), LockKind::Exclusive, kAppendLockOffset, 1,
                      {clock, kLockWaitMs, QStringLiteral("T.dbf")});
            ADD_FAILURE() << "the lock was had";
        } catch (const TableLocked& e) {
            EXPECT_TRUE(e.text().contains(c.message)) << e.text().toStdString();
        }
    }
}

// A FIFO waits in open() for a writer; a folder opens and fails at the first
// read. Neither is a table, a memo, a settings file or a rotation memory.
TEST(FileSafetyTest, OnlyRegularFilesAreOpened)
{
    DataFolder data;
    const QString fifo = data.path("LyoDat.dbf");
    QFile::remove(fifo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const auto setFree = [&] {
        // A writer lets a blocked open return.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    };
    finishesWithoutBlocking(
        [&] {
            Cursor library(data.session, "KELVODATA", "LyoDat.dbf");
            try {
                library.open();
                ADD_FAILURE() << "a FIFO opened as a table";
            } catch (const Error& e) {
                EXPECT_EQ(e.text(), "Cannot open LyoDat.dbf: it is not a regular file.");
            }
        },
        setFree);
    finishesWithoutBlocking(
        [&] {
            try {
                readWholeFile(fifo);
                ADD_FAILURE() << "a FIFO read as a file";
            } catch (const Error& e) {
                EXPECT_TRUE(e.text().endsWith(": it is not a regular file."))
                    << e.text().toStdString();
            }
        },
        setFree);
    QDir().mkpath(data.path("Folder.dbf"));
    EXPECT_THROW(PosixFile(data.path("Folder.dbf"), false), Error);
    EXPECT_THROW(readWholeFile(data.path("Folder.dbf")), Error);
}

TEST(FileSafetyTest, NetworkFileSystemsAreKnownByTheirType)
{
    const std::vector<std::pair<unsigned long, bool>> cases = {{0x6969, true},       // NFS
                                                               {0xFF534D42, true},   // CIFS
                                                               {0xFE534D42, true},   // SMB2
                                                               {0x517B, true},       // SMB
                                                               {0xEF53, false},      // ext4
                                                               {0x01021994, false},  // tmpfs
                                                               {0x58465342, false},  // XFS
                                                               {0x9123683E, false}}; // Btrfs
    for (const auto& [type, network] : cases)
        EXPECT_EQ(isNetworkFileSystemType(type), network) << std::hex << type;
    DataFolder data;
    data.makeTable("T.dbf", {});
    EXPECT_FALSE(PosixFile(data.path("T.dbf"), true).onNetworkFileSystem());
}

} // namespace
} // namespace kelvo::dbase
