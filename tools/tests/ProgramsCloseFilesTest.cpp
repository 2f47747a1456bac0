#include "testsupport/TestEnvironment.h"
#include "testsupport/XDesktop.h"
#include "testsupport/peers/SessionManagerPeer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>

namespace kelvo {
namespace {

using Files = std::map<QString, QByteArray>;

// xdotool steps on the program's main window that bring it to the state
// whose close is compared; true when they were taken.
using Steps = std::function<bool(const QString& window)>;

// A program that saves on close, the state it is brought to, and the files
// its close may leave as they were.
struct CloseCase
{
    const char* name;
    const char* program;
    const char* windowTitle;
    Steps prepare;
    // A close by a signal or the session's end leaves it untouched.
    const char* keptAsItWas = nullptr;
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

bool clickAt(const QString& window, int x, int y)
{
    return test::xdotool(
        {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
}

QString visibleWindow(const QString& title)
{
    QString found;
    test::xdotool({"search", "--onlyvisible", "--name", title}, &found);
    return found.section('\n', 0, 0);
}

// A file dialog the click opened gets the name typed and Return.
bool chooseFile(const QString& dialogTitle, const QString& name)
{
    QString dialog;
    if (!QTest::qWaitFor([&] { return !(dialog = visibleWindow(dialogTitle)).isEmpty(); },
                         test::kWindowManagerWaitMs))
        return false;
    return test::xdotool({"windowactivate", "--sync", dialog, "type", "--delay", "20", name}) &&
           test::xdotool({"key", "Return"}) &&
           QTest::qWaitFor([&] { return visibleWindow(dialogTitle).isEmpty(); },
                           test::kWindowManagerWaitMs);
}

const CloseCase kCases[] = {
    // The 12-hour clock, and the place in the list the recovery file keeps.
    {"Tessaly", KELVO_TESSALY, "^Kelvo - On Air Radio Studio",
     [](const QString& w) { return clickAt(w, 132, 87); }, "SafeRecovery.ini"},
    // Morning Show loaded into the working playlist.
    {"Runorder", KELVO_RUNORDER, "^Kelvo - Playlist Editor$",
     [](const QString& w) {
         return clickAt(w, 724, 68) &&
                chooseFile(QStringLiteral("^Load Kelvo Playlist"), "Morning Show.dbf");
     }},
    // The station's cart set loaded into the slots.
    {"Pomwall", KELVO_POMWALL, "^Kelvo - Pomwall Machine Version",
     [](const QString& w) {
         return clickAt(w, 80, 536) &&
                chooseFile(QStringLiteral("^Load Kelvo Cart Slots"), "Station Carts.dat");
     }},
    // The 12-hour clock.
    {"Quillon", KELVO_QUILLON, "^Kelvo - On Air DJ Studio Version",
     [](const QString& w) { return clickAt(w, 212, 34); }},
    {"Shelfmark", KELVO_SHELFMARK, "^Kelvo - Audio Manager Version",
     [](const QString&) { return true; }},
    {"Ledgerton", KELVO_LEDGERTON, "^Kelvo Database Utility", [](const QString&) { return true; }},
};

Files filesUnder(const QString& root)
{
    Files files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files[QDir(root).relativeFilePath(file.fileName())] = file.readAll();
    }
    return files;
}

// What a close wrote: each file it changed or made, as it left it (removed
// ones empty), by name.
Files writtenBy(const Files& before, const Files& after)
{
    Files written;
    for (const auto& [name, bytes] : after)
        if (!before.count(name) || before.at(name) != bytes)
            written[name] = bytes;
    for (const auto& [name, bytes] : before)
        if (!after.count(name))
            written[name] = QByteArray();
    return written;
}

QStringList closedNames(const Files& files)
{
    QStringList names;
    for (const auto& [name, bytes] : files)
        names << name;
    return names;
}

// The files one close wrote and the other did not, or wrote otherwise:
// each name with what both wrote, so a failure shows the difference.
QStringList differences(const Files& expected, const Files& actual)
{
    QStringList names;
    const auto text = [](const Files& files, const QString& name) {
        return files.count(name) ? QString::fromUtf8(files.at(name).left(400)) : QString("(none)");
    };
    for (const auto& [name, bytes] : expected)
        if (!actual.count(name) || actual.at(name) != bytes)
            names << name + "\n  window's close: " + text(expected, name) +
                         "\n  this close: " + text(actual, name);
    for (const auto& [name, bytes] : actual)
        if (!expected.count(name))
            names << name + "\n  this close: " + text(actual, name);
    return names;
}

class UnderXvfbCloses : public ::testing::TestWithParam<CloseCase>
{
protected:
    void SetUp() override
    {
        if (!test::underXvfb())
            GTEST_SKIP() << "runs under Xvfb, started by ProgramsCloseFiles";
        m_windowManager.emplace();
        ASSERT_TRUE(m_windowManager->ready());
    }

    // The demo's suite made anew, always in the same folder (its files name
    // it), with the program started on it and brought to the case's state;
    // the program's window in window.
    QString start(QProcess& program, QString& window, test::SessionManagerPeer* session = nullptr)
    {
        const QString root = QDir(test::suiteRoot()).filePath("demo");
        QDir(root).removeRecursively();
        QProcess demoData;
        demoData.start(KELVO_DEMO_DATA, {root});
        EXPECT_TRUE(demoData.waitForFinished(120000) && demoData.exitCode() == 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KELVO_ROOT", root);
        environment.insert("KELVO_AUDIO_SINK", "fakesink sync=true");
        environment.remove("SESSION_MANAGER");
        if (session)
            environment.insert("SESSION_MANAGER", session->address());
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(GetParam().program, {});
        EXPECT_TRUE(program.waitForStarted(10000));
        // The program waits for the manager's answer while it starts.
        if (session) {
            EXPECT_TRUE(session->waitForClient(test::kWindowManagerWaitMs));
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !(window = visibleWindow(GetParam().windowTitle)).isEmpty(); },
            test::kWindowManagerWaitMs))
            << "no window";
        EXPECT_TRUE(test::xdotool({"windowactivate", "--sync", window}));
        EXPECT_TRUE(GetParam().prepare(window)) << "the state was not reached";
        // Staff never close a window in the moment the window manager
        // places it: the place it saves is the one it settled at.
        EXPECT_TRUE(placeSettled(window)) << "the window kept moving";
        return root;
    }

    static bool placeSettled(const QString& window)
    {
        QString last;
        return QTest::qWaitFor(
            [&] {
                QString place;
                test::xdotool({"getwindowgeometry", window}, &place);
                const bool same = !place.isEmpty() && place == last;
                last = place;
                QTest::qWait(200);
                return same;
            },
            test::kWindowManagerWaitMs);
    }

    bool endsWithin(QProcess& program, const char* after)
    {
        if (program.state() == QProcess::NotRunning || program.waitForFinished(15000)) {
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << after;
            EXPECT_EQ(program.exitCode(), 0) << after;
            return true;
        }
        ADD_FAILURE() << "still running after " << after;
        program.kill();
        program.waitForFinished(5000);
        return false;
    }

    std::optional<test::WindowManager> m_windowManager;
};

// Alt+F4 as staff close the window, "Are you sure ?" answered OK where it
// is asked; then each signal and the session's end on the same state: the
// files they leave are the same, and nobody is asked.
TEST_P(UnderXvfbCloses, ASignalOrTheSessionsEndKeepsWhatTheWindowsCloseKeeps)
{
    const CloseCase& c = GetParam();
    QProcess reference;
    QString window;
    const QString root = start(reference, window);
    const Files beforeAltF4 = filesUnder(root);
    ASSERT_TRUE(test::xdotool({"windowactivate", "--sync", window, "key", "alt+F4"}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString question = visibleWindow("^Kelvo Message$");
            if (!question.isEmpty())
                test::xdotool({"windowactivate", "--sync", question, "key", "Return"});
            return reference.state() == QProcess::NotRunning;
        },
        test::kWindowManagerWaitMs));
    ASSERT_TRUE(endsWithin(reference, "Alt+F4"));
    Files closed = writtenBy(beforeAltF4, filesUnder(root));
    if (c.keptAsItWas)
        closed.erase(c.keptAsItWas);

    test::SessionManagerPeer session;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, 0}) {
        const bool die = signalNumber == 0;
        SCOPED_TRACE(die ? "the session's end" : ::strsignal(signalNumber));
        QProcess program;
        start(program, window, die ? &session : nullptr);
        const Files before = filesUnder(root);
        if (die) {
            EXPECT_TRUE(session.saveYourself(true, 15000));
            session.die();
        } else {
            ::kill(pid_t(program.processId()), signalNumber);
        }
        if (!endsWithin(program, die ? "Die" : "the signal"))
            continue;
        Files ended = writtenBy(before, filesUnder(root));
        if (c.keptAsItWas) {
            EXPECT_EQ(ended.count(c.keptAsItWas), 0u) << c.keptAsItWas << " was changed";
            ended.erase(c.keptAsItWas);
        }
        EXPECT_EQ(differences(closed, ended).join(", ").toStdString(), "")
            << "written otherwise than by Alt+F4, which wrote "
            << closedNames(closed).join(", ").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, UnderXvfbCloses, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One run under Xvfb per program, so each has its own session manager.
class ProgramsCloseFiles : public ::testing::TestWithParam<CloseCase>
{
};

TEST_P(ProgramsCloseFiles, ASignalOrTheSessionsEndKeepsWhatTheWindowsCloseKeeps)
{
    if (const auto missing = test::missingDesktopTools())
        GTEST_SKIP() << missing->toStdString();
    test::runUnderXvfb(QStringLiteral("Programs/UnderXvfbCloses.*/") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramsCloseFiles, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvo
