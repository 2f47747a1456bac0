#include "broadcaster/shell/core/TLogger.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "platform/core/AtomicFile.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

class LoggerTest : public ::testing::Test
{
protected:
    LoggerTest() : m_clock(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)))
    {
        QFile::remove(m_file);
    }

    QString m_file = test::suiteRoot() + QStringLiteral("/sendrix.log");
    ManualClock m_clock;
    TLogger m_logger{QStringLiteral("Kelvo"), QStringLiteral("2.6.0"), m_clock, m_file};
};

TEST_F(LoggerTest, NewFileBeginsWithTheHeaderLines)
{
    m_logger.Log(QStringLiteral("Sendrix initialized."));
    m_clock.advance(1000);
    m_logger.Log(QStringLiteral("Second"));
    EXPECT_EQ(readWholeFile(m_file), QByteArray("Kelvo v2.6.0\r\n"
                                                "Log file created on 2026-12-14 09:05:07 \r\n"
                                                " \r\n"
                                                "2026-12-14 09:05:07> Sendrix initialized.\r\n"
                                                "2026-12-14 09:05:08> Second\r\n"));
}

TEST_F(LoggerTest, ControlCharactersCannotForgeLines)
{
    m_logger.Log(QStringLiteral("Song change: A\r\n2026-01-01 00:00:00> forged\tx\x7f"));
    const QList<QByteArray> lines = readWholeFile(m_file).split('\n');
    ASSERT_EQ(lines.size(), 5); // three header lines, one entry, the empty rest
    EXPECT_EQ(lines[3], QByteArray("2026-12-14 09:05:07> Song change: A  2026-01-01 00:00:00> "
                                   "forged x \r"));
}

TEST_F(LoggerTest, PasswordsInUrlsNeverReachTheLog)
{
    EXPECT_EQ(
        TLogger::cleanText(QStringLiteral("Connecting to http://source:hackme@radio:8000/live")),
        QStringLiteral("Connecting to http://***@radio:8000/live"));
    EXPECT_EQ(TLogger::cleanText(QStringLiteral("mail me@example or see http://radio/a@b")),
              QStringLiteral("mail me@example or see http://radio/a@b"));
}

TEST_F(LoggerTest, SettingsAndRelativeNames)
{
    TConfigDoc_XML doc{QString()};
    ConfigDocPtr log = doc.GetSection(QStringLiteral("Log"));
    log->WriteString(QStringLiteral("Filename"), QStringLiteral("other.log"));
    log->WriteInteger(QStringLiteral("MaxSize"), 10);
    m_logger.Load(*log);
    EXPECT_EQ(m_logger.fileName(), test::suiteRoot() + QStringLiteral("/other.log"));
    EXPECT_EQ(m_logger.maxSizeKb(), 10);
    EXPECT_TRUE(m_logger.logToFile());

    log->WriteBool(QStringLiteral("LogToFile"), false);
    m_logger.Load(*log);
    m_logger.Log(QStringLiteral("nothing"));
    EXPECT_FALSE(QFile::exists(m_logger.fileName()));

    TConfigDoc_XML saved{QString()};
    m_logger.Save(*saved.GetSection(QStringLiteral("Log")));
    ConfigDocPtr back = saved.GetSection(QStringLiteral("Log"));
    EXPECT_EQ(back->ReadString(QStringLiteral("LogToFile"), {}), QStringLiteral("0"));
    EXPECT_EQ(back->ReadString(QStringLiteral("Filename"), {}), QStringLiteral("other.log"));
    EXPECT_EQ(back->ReadString(QStringLiteral("MaxSize"), {}), QStringLiteral("10"));
}

// A suite root copied elsewhere must log into its own file: a name inside the
// root is stored relative to it, one outside stays absolute.
TEST_F(LoggerTest, ALogInsideTheRootIsStoredRelativeToIt)
{
    const QString root = test::suiteRoot();
    struct Case
    {
        QString loaded;
        QString stored;
    };
    const Case cases[] = {
        {root + QStringLiteral("/sendrix.log"), QStringLiteral("sendrix.log")},
        {QStringLiteral("logs/air.log"), QStringLiteral("logs/air.log")},
        {root + QStringLiteral("/logs/../air.log"), QStringLiteral("air.log")},
        {QStringLiteral("/var/log/kelvo/sendrix.log"),
         QStringLiteral("/var/log/kelvo/sendrix.log")},
        {root + QStringLiteral("-copy/sendrix.log"), root + QStringLiteral("-copy/sendrix.log")},
        {root + QStringLiteral("/../air.log"), root + QStringLiteral("/../air.log")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded.toStdString());
        TConfigDoc_XML doc{QString()};
        doc.WriteString(QStringLiteral("Filename"), c.loaded);
        m_logger.Load(doc);
        m_logger.Save(doc);
        EXPECT_EQ(doc.ReadString(QStringLiteral("Filename"), {}), c.stored);
    }

    // The copy reads the stored name against its own root.
    TConfigDoc_XML doc{QString()};
    doc.WriteString(QStringLiteral("Filename"), root + QStringLiteral("/air.log"));
    m_logger.Load(doc);
    m_logger.Save(doc);
    const QString copy = root + QStringLiteral("/copy");
    TLogger copied(QStringLiteral("Kelvo"), QStringLiteral("2.6.0"), m_clock,
                   copy + QStringLiteral("/sendrix.log"));
    copied.Load(doc);
    EXPECT_EQ(copied.fileName(), copy + QStringLiteral("/air.log"));
}

QByteArray ourLogOfSize(qsizetype size)
{
    QByteArray bytes("Kelvo v2.5.9\r\nLog file created on 2025-01-01 00:00:00 \r\n \r\n");
    bytes.append(size - bytes.size(), 'x');
    return bytes;
}

// The cap holds at every write, not only now and then: an entry that would
// cross it starts our file again.
TEST_F(LoggerTest, EveryWriteKeepsOurLogWithinItsCap)
{
    TConfigDoc_XML doc{QString()};
    doc.WriteInteger(QStringLiteral("MaxSize"), 1);
    m_logger.Load(doc);
    const qsizetype entryBytes = QByteArray("2026-12-14 09:05:07> a\r\n").size();

    writeFileAtomically(m_file, ourLogOfSize(1024 - entryBytes));
    m_logger.Log(QStringLiteral("a")); // reaches the cap exactly: kept
    EXPECT_EQ(readWholeFile(m_file),
              ourLogOfSize(1024 - entryBytes) + "2026-12-14 09:05:07> a\r\n");
    m_logger.Log(QStringLiteral("b"));
    EXPECT_TRUE(readWholeFile(m_file).startsWith("Kelvo v2.6.0\r\n"));
    EXPECT_TRUE(readWholeFile(m_file).endsWith("> b\r\n"));

    qint64 largest = 0;
    for (int i = 0; i < 500; ++i) {
        m_logger.Log(QStringLiteral("Song change: entry %1").arg(i));
        largest = std::max(largest, QFileInfo(m_file).size());
    }
    EXPECT_LE(largest, 1024);
    EXPECT_TRUE(readWholeFile(m_file).endsWith("> Song change: entry 499\r\n"));
}

TEST_F(LoggerTest, OverlongEntryIsCutWithAMark)
{
    const QString longText = QStringLiteral("Song change: ") + QString(100000, QLatin1Char('x'));
    m_logger.Log(longText);
    const QList<QByteArray> lines = readWholeFile(m_file).split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[3], "2026-12-14 09:05:07> " + longText.left(TLogger::kLongestEntry).toUtf8() +
                            TLogger::kCutMark + "\r");
    m_logger.Log(longText.left(TLogger::kLongestEntry)); // at the length: whole
    EXPECT_TRUE(readWholeFile(m_file).endsWith("xxx\r\n"));
}

TEST_F(LoggerTest, SizeCheckNeverDeletesAForeignFile)
{
    TConfigDoc_XML doc{QString()};
    doc.WriteInteger(QStringLiteral("MaxSize"), 1);
    doc.WriteString(QStringLiteral("Filename"), QStringLiteral("precious.txt"));
    m_logger.Load(doc);
    const QByteArray precious(4096, 'p');
    writeFileAtomically(m_logger.fileName(), precious);
    m_logger.Log(QStringLiteral("entry"));
    EXPECT_TRUE(readWholeFile(m_logger.fileName()).startsWith(precious));
}

} // namespace
} // namespace kelvo
