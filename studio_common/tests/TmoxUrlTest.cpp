/*
 * Tests how TmoxUrl starts an opener program. SetUp writes a shell script that prints its argument
 * count and arguments into the record file, then touches the record file with ".done" appended.
 * waitForFile waits for that second file, so the record is read only once the script has finished.
 * The tests check that the address arrives as one unchanged argument, that a missing opener is
 * silent, and that an opener that cannot start raises an Error.
 */
#include "studio_common/TmoxUrl.h"

#include "platform/core/Error.h"
#include "testsupport/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The fake opener writes its argument count and arguments, one a line.
QByteArray waitForFile(const QString& path)
{
    // Polls every 20 ms for up to 20 s; on timeout it returns whatever the record holds, or empty.
    QDeadlineTimer deadline(20000);
    while (!QFileInfo::exists(path + ".done") && !deadline.hasExpired())
        QThread::msleep(20);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TmoxUrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_opener = m_dir.filePath("opener");
        m_record = m_dir.filePath("record");
        test::writeFile(m_opener,
                        "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + m_record.toUtf8() +
                            "'\ntouch '" + m_record.toUtf8() + ".done'\n",
                        true);
    }

    QTemporaryDir m_dir;
    QString m_opener;
    QString m_record;
};

TEST_F(TmoxUrlTest, AddressReachesTheOpenerAsOneArgumentWithoutAShell)
{
    const QString marker = m_dir.filePath("injected");
    // The semicolon and $( ) would create the marker file if a shell read the address.
    const QString url =
        "mailto:support@kelvo.com?subject=a b; touch " + marker + " $(touch " + marker + ")";
    TmoxUrl(url, m_opener).Execute();
    // The leading "1" is the count: the whole address came as a single argument.
    EXPECT_EQ(waitForFile(m_record), "1\n" + url.toUtf8() + "\n");
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(TmoxUrlTest, NoOpenerInstalledDoesNothingAndSaysNothing)
{
    EXPECT_NO_THROW(TmoxUrl("https://www.kelvo.com", m_dir.filePath("no-such-opener")).Execute());
    // A bare name looked up on the search path, beside the full path above.
    EXPECT_NO_THROW(TmoxUrl("https://www.kelvo.com", "kelvo-no-such-opener-anywhere").Execute());
}

TEST_F(TmoxUrlTest, OpenerThatCannotStartRaisesTheBrowserNotice)
{
    const QString broken = m_dir.filePath("broken");
    // The file exists but its interpreter line names no program, so starting it fails.
    test::writeFile(broken, "#!/nonexistent/interpreter\n", true);
    try {
        TmoxUrl("https://www.kelvo.com", broken).Execute();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), "Couldn't launch default browser");
    }
}

} // namespace
} // namespace kelvo
