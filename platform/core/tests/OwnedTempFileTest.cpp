#include "platform/core/OwnedTempFile.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvo {
namespace {

// A lock every call refuses with one errno, as a file system refuses it.
template <int Refusal> int refuse(int, off_t, off_t)
{
    return Refusal;
}

std::string tempsIn(const QString& folder)
{
    return QDir(folder)
        .entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden)
        .join(' ')
        .toStdString();
}

QString fresh(const QString& name)
{
    const QString folder = test::suiteRoot() + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    return folder;
}

// Where the file system keeps no locks, a write goes on unlocked: its file
// outlives starts meanwhile, whether their locks work or fail, and the
// write lands leaving no temporary file.
TEST(OwnedTempFile, WhereTheFileSystemKeepsNoLocksAWriteLandsAndLeavesNothing)
{
    const struct
    {
        const char* why;
        RangeLocker lock;
    } cases[] = {{"ENOLCK", refuse<ENOLCK>},
                 {"EOPNOTSUPP", refuse<EOPNOTSUPP>},
                 {"EINVAL", refuse<EINVAL>},
                 {"ENOSYS", refuse<ENOSYS>}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString folder = fresh(QString::fromLatin1(c.why));
        const QString target = folder + "/Kelvo.ini";
        writeFileAtomically(target, "old");
        {
            OwnedTempFile file(target, 0644, c.lock);
            file.write("new\r\n");
            EXPECT_EQ(tempsIn(folder), QFileInfo(file.path()).fileName().toStdString());
            EXPECT_EQ(removeOrphanedTempsIn(folder), 0);
            EXPECT_EQ(removeOrphanedTempsIn(folder, c.lock), 0);
            file.finish();
            file.commit();
        }
        EXPECT_EQ(readWholeFile(target), "new\r\n");
        EXPECT_EQ(tempsIn(folder), "");
        {
            // Not committed: the file goes with its writer.
            const OwnedTempFile dropped(target, 0600, c.lock);
        }
        EXPECT_EQ(tempsIn(folder), "");
    }
}

// A lock refused for any other reason is named, and no file is left.
TEST(OwnedTempFile, ALockRefusedOtherwiseFailsNamingWhyAndLeavesNothing)
{
    const struct
    {
        RangeLocker lock;
        QString says;
    } cases[] = {
        {refuse<EIO>, QStringLiteral("its temporary file cannot be locked: Input/output error")},
        {refuse<ENOMEM>, QStringLiteral("its temporary file cannot be locked: Cannot allocate")},
        // Held every time: a cleaner took each file as it came.
        {refuse<EAGAIN>, QStringLiteral("its temporary file was taken away")},
        {refuse<EACCES>, QStringLiteral("its temporary file was taken away")},
    };
    const QString folder = fresh(QStringLiteral("refused"));
    const QString target = folder + "/Kelvo.ini";
    writeFileAtomically(target, "old");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says.toStdString());
        try {
            OwnedTempFile file(target, 0644, c.lock);
            ADD_FAILURE() << "the write went on at " << file.path().toStdString();
        } catch (const Error& error) {
            EXPECT_TRUE(error.text().startsWith("Cannot write " + target + ": "))
                << error.text().toStdString();
            EXPECT_TRUE(error.text().contains(c.says)) << error.text().toStdString();
        }
        EXPECT_EQ(tempsIn(folder), "");
        EXPECT_EQ(readWholeFile(target), "old");
    }
}

pid_t aGonePid()
{
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    return gone;
}

void ageByDays(const QString& path, int days)
{
    const struct timespec times[2] = {{std::time(nullptr) - days * 86400 - 60, 0},
                                      {std::time(nullptr) - days * 86400 - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A cleaner never takes an unlocked file from a writer that may still run:
// only one of this host whose pid no process has, or one silent for a day.
// A locked file whose lock the file system refuses to test is judged by its
// age alone; one whose lock another holds stays.
TEST(OwnedTempFile, ACleanerTakesAFileNoLockCanJudgeOnlyOnceItsWriterIsKnownGone)
{
    const QString folder = fresh(QStringLiteral("cleaner"));
    const QString target = folder + "/sendrix.xml";
    // This host as the names say it: from a live unlocked writer's file.
    OwnedTempFile live(target, 0600, refuse<ENOLCK>);
    const QString liveName = QFileInfo(live.path()).fileName();
    const QString host = liveName.section('@', 1).chopped(7);
    ASSERT_FALSE(host.isEmpty()) << liveName.toStdString();
    const pid_t gone = aGonePid();
    const struct
    {
        QString name;
        int daysOld;
        RangeLocker lock;
        bool kept;
    } cases[] = {
        {QString("sendrix.xml.tmp-%1@%2-a1B2c3").arg(gone).arg(host), 0, lockRangeNow, false},
        {QString("sendrix.xml.tmp-%1@%2-a1B2c4").arg(gone).arg(host), 0, refuse<ENOLCK>, false},
        {QString("sendrix.xml.tmp-%1@%2-d4E5f6").arg(::getpid()).arg(host), 0, lockRangeNow, true},
        {QString("sendrix.xml.tmp-%1@other-host.lan-g7H8i9").arg(gone), 0, lockRangeNow, true},
        {QString("sendrix.xml.tmp-%1@other-host.lan-g7H8i8").arg(gone), 2, lockRangeNow, false},
        {QString("Kelvo.ini.tmp-%1-j1K2l3").arg(gone), 0, refuse<ENOLCK>, true},
        {QString("Kelvo.ini.tmp-%1-m4N5o6").arg(gone), 2, refuse<ENOLCK>, false},
        {QString("Kelvo.ini.tmp-%1-p7Q8r9").arg(gone), 2, refuse<EAGAIN>, true},
        {QString("Kelvo.ini.tmp-%1-s1T2u3").arg(gone), 0, lockRangeNow, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = folder + QLatin1Char('/') + c.name;
        test::writeFile(path, "half a fi");
        if (c.daysOld > 0)
            ageByDays(path, c.daysOld);
        removeOrphanedTempsIn(folder, c.lock);
        EXPECT_EQ(QFile::exists(path), c.kept);
        EXPECT_TRUE(QFile::exists(live.path()));
        QFile::remove(path);
    }
    live.write("<sendrix/>");
    live.finish();
    live.commit();
    EXPECT_EQ(readWholeFile(target), "<sendrix/>");
    EXPECT_EQ(tempsIn(folder), "");
}

} // namespace
} // namespace kelvo
