#include "audio_manager/tests/ManagerFixtures.h"
#include "platform/core/Clock.h"
#include "platform/core/LineFile.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/XDesktop.h"
#include "tools/demodata/DemoSuite.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

namespace kelvo {
namespace {

constexpr int kFiles = 400;
constexpr int kRuns = 20;

TEST(ImportSignal, ASignalDuringAnImportStoresOnlyWholeRows)
{
    if (const auto missing = test::missingDesktopTools())
        GTEST_SKIP() << missing->toStdString();
    // Twenty real imports, each on a suite of its own: about four minutes on
    // a busy machine, so it gets more than the usual five of a run under
    // Xvfb and still ends within ctest's ten.
    test::runUnderXvfb("UnderXvfbAndOpenbox.*", QStringLiteral("1280x1024x24"), 540000);
}

// The rows of the library as python3-dbfread reads them: MPNAME, TIME and
// FADEOUTPOS joined by "|", one line each.
QStringList libraryRows(const QString& dataFolder)
{
    return test::python(R"(
import sys, dbfread
for row in dbfread.DBF(sys.argv[1], encoding='cp1252'):
    print('|'.join(row[f] for f in ('MPNAME', 'TIME', 'FADEOUTPOS')))
)",
                        {QDir(dataFolder).filePath("LyoDat.dbf")})
        .split('\n', Qt::SkipEmptyParts);
}

// Rows the table's header counts: read as another process sees the file.
int storedRows(const QString& table)
{
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray header = file.read(8);
    if (header.size() < 8)
        return -1;
    return int(quint8(header[4]) | quint8(header[5]) << 8 | quint8(header[6]) << 16 |
               quint32(quint8(header[7])) << 24);
}

QString shelfmarkWindow()
{
    QString out;
    test::xdotool({"search", "--onlyvisible", "--name", "^Kelvo - Audio Manager Version"}, &out);
    return out.section('\n', 0, 0).trimmed();
}

QString activeTitle()
{
    QString out;
    test::xdotool({"getactivewindow", "getwindowname"}, &out);
    return out.trimmed();
}

bool becomesActive(const QString& title, int timeoutMs)
{
    return QTest::qWaitFor([&] { return activeTitle().startsWith(title); }, timeoutMs);
}

// As staff do it: "Insert New Items", the type's OK, and every file of the
// folder the dialog opens on.
void startImport()
{
    // Clicked again while the window is still starting up and takes none;
    // found again each time, as Qt may replace a window being shown.
    const bool asked = QTest::qWaitFor(
        [&] {
            const QString window = shelfmarkWindow();
            // "Insert New Items", where the window's fixed layout puts it.
            test::xdotool({"windowactivate", "--sync", window, "mousemove", "--window", window,
                           "86", "622", "click", "1"});
            return becomesActive("Kelvo - Load Files", 3000);
        },
        test::kWindowManagerWaitMs);
    ASSERT_TRUE(asked) << "no type dialog, the active window is " << activeTitle().toStdString();
    test::xdotool({"key", "Return"});
    ASSERT_TRUE(becomesActive("Load Kelvo Audio Files", test::kWindowManagerWaitMs))
        << "no file dialog";
    test::xdotool({"key", "shift+Tab", "ctrl+a", "Return"});
    ASSERT_TRUE(becomesActive("Kelvo - Audio Manager", test::kWindowManagerWaitMs))
        << "the file dialog stayed open";
}

// A fresh demo suite whose first audio folder is bulk; returns its data folder.
QString freshSuite(const QString& root, const QString& bulk)
{
    ManualClock clock;
    demo::DemoSuite suite(root, clock);
    suite.build();
    QStringList paths = linefile::read(QDir(root).filePath("Kelvo.ini"));
    paths[1] = bulk;
    linefile::write(QDir(root).filePath("Kelvo.ini"), paths);
    return suite.dataFolder();
}

// Starts Shelfmark on root and its import, and ends it by SIGTERM after
// `rows` rows and `moreMs`; returns what it wrote to standard error.
QString importUntilSignal(const QString& root, const QString& table, int rows, int moreMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KELVO_ROOT", root);
    QProcess shelfmark;
    shelfmark.setProcessEnvironment(environment);
    shelfmark.start(KELVO_SHELFMARK, {});
    const auto end = qScopeGuard([&] {
        if (shelfmark.state() != QProcess::NotRunning) {
            shelfmark.kill();
            shelfmark.waitForFinished(5000);
        }
    });
    EXPECT_TRUE(
        QTest::qWaitFor([] { return !shelfmarkWindow().isEmpty(); }, test::kWindowManagerWaitMs));
    startImport();
    if (testing::Test::HasFatalFailure())
        return {};
    // At most a minute; the signal follows either way.
    static_cast<void>(QTest::qWaitFor([&] { return storedRows(table) >= rows; }, 60000));
    QTest::qWait(moreMs);
    ::kill(pid_t(shelfmark.processId()), SIGTERM);
    EXPECT_TRUE(shelfmark.waitForFinished(15000)) << "still running after SIGTERM";
    EXPECT_EQ(shelfmark.exitStatus(), QProcess::NormalExit);
    return QString::fromLocal8Bit(shelfmark.readAllStandardError());
}

// A signal (a logout, a service stop) at random moments of a large import:
// each row the library gains is whole, with its length, and the program
// says how far it got.
TEST(UnderXvfbAndOpenbox, SigtermAtRandomMomentsOfA400FileImport)
{
    if (!test::underXvfb())
        GTEST_SKIP() << "runs under Xvfb, started by ImportSignal";
    const test::WindowManager windowManager;
    ASSERT_TRUE(windowManager.ready());
    const QDir scratch(test::suiteRoot());
    const QString bulk = scratch.filePath("bulk");
    const QString song = test::mp3Fixture("bulk.mp3", 1, {"-b", "32"});
    for (int n = 1; n <= kFiles; ++n)
        test::copyFixture(
            song, QDir(bulk).filePath(QString("Bulk Song %1.mp3").arg(n, 3, 10, QLatin1Char('0'))));
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const QRegularExpression told(
        "shelfmark: Insert New Items was stopped by the close after (\\d+) of 400 files");
    const QRegularExpression whole("^Bulk Song \\d{3}\\.mp3\\|00:00:01\\|00:00:00$");
    QStringList stored;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const QString root = scratch.filePath(QString("run%1").arg(run));
        const QString data = freshSuite(root, bulk);
        const QStringList before = libraryRows(data);
        // The moment: after a random number of rows, and a random part of
        // the next file's measurement (the player takes about as long as
        // the file plays).
        const int rows = std::uniform_int_distribution<int>(0, 6)(random);
        const QString err =
            importUntilSignal(root, QDir(data).filePath("LyoDat.dbf"), int(before.size()) + rows,
                              std::uniform_int_distribution<int>(0, 1000)(random));
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        const QStringList after = libraryRows(data);
        ASSERT_EQ(after.mid(0, before.size()), before);
        const QStringList added = after.mid(before.size());
        for (const QString& row : added)
            EXPECT_TRUE(whole.match(row).hasMatch()) << row.toStdString();
        const QRegularExpressionMatch match = told.match(err);
        EXPECT_TRUE(match.hasMatch() && match.captured(1).toInt() == added.size())
            << added.size() << " rows stored, and the program said: " << err.toStdString();
        stored << QString::number(added.size());
    }
    std::printf("rows stored before each signal: %s\n", qPrintable(stored.join(", ")));
}

} // namespace
} // namespace kelvo
