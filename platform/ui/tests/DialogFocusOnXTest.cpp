/*
 * Checks on a real X display with a window manager that keys come back to the studio window after
 * nested modal dialogs close. The outer test reruns the UnderXvfbAndOpenbox cases in an Xvfb
 * session. That case starts another program's window and activates it, then the studio. For each
 * of two nested dialog flows, tried several times, it answers the dialogs with xdotool keys, waits
 * for the studio to be the active X window, and types a key that must land in its field.
 */
#include "platform/ui/DialogFocusReturn.h"
#include "testsupport/XDesktop.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// otherProgramWindow anchors the title with ^ and $, so no longer title containing it matches.
constexpr char kOtherTitle[] = "Other Program";

TEST(DialogFocusOnX, TheKeysGoBackToTheWindowANestedDialogBelongedTo)
{
    // Skips with the returned message as the reason when a needed tool is absent.
    if (const auto missing = test::missingDesktopTools())
        GTEST_SKIP() << missing->toStdString();
    test::runUnderXvfb("UnderXvfbAndOpenbox.*");
}

QString otherProgramWindow()
{
    QString out;
    // The first line of xdotool's output is the first matching window id, or empty while none is
    // visible yet.
    test::xdotool({"search", "--onlyvisible", "--name", QString("^%1$").arg(kOtherTitle)}, &out);
    return out.section('\n', 0, 0).trimmed();
}

bool isA(QWidget* w, const char* className)
{
    return w->inherits(className);
}

// Studio-like window: a field that shows where typed keys go.
struct Studio
{
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
};

// Tessaly's Shuffle Manager: "Shuffle Now" asks "Are you sure ?" over it,
// and OK there ends the manager too. Enter answers both.
void shuffleManager(QWidget& main)
{
    QDialog manager(&main);
    manager.setWindowTitle("Shuffle Manager");
    auto* now = new QPushButton("Shuffle Now", &manager);
    now->setDefault(true);
    QObject::connect(now, &QPushButton::clicked, &manager, [&manager] {
        QDialog sure(&manager);
        sure.setWindowTitle("Confirm");
        auto* buttons =
            new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sure);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &sure, &QDialog::accept);
        (new QVBoxLayout(&sure))->addWidget(buttons);
        if (sure.exec() == QDialog::Accepted)
            manager.accept();
    });
    (new QVBoxLayout(&manager))->addWidget(now);
    // The answers are set up before exec, which blocks until the dialog ends. Return presses
    // Shuffle Now, the default button. Return in Confirm accepts it, and that accepts the manager
    // too.
    test::whenModalActive([](QWidget* w) { return w->windowTitle() == "Shuffle Manager"; },
                          [](QWidget*) {
                              test::xdotool({"key", "Return"});
                              test::whenModalActive(
                                  [](QWidget* w) { return w->windowTitle() == "Confirm"; },
                                  [](QWidget*) {
                                      test::xdotool({"key", "Return"});
                                  });
                          });
    manager.exec();
}

// Runorder's "Save Playlist as" over a file that exists: the dialog asks
// whether to replace it, and Yes ends both.
void saveAsOverAFile(QWidget& main)
{
    // The folder and its file are removed when the function returns.
    const QTemporaryDir folder;
    QFile existing(QDir(folder.path()).filePath("Morning Show.dbf"));
    // An ASSERT in a void helper returns only from the helper, not from the test.
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QFileDialog dialog(&main, "Save Kelvo Playlist", folder.path(), "*.dbf");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own dialog, so the keys reach widgets of this process and the replace question is a
    // QMessageBox.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile("Morning Show.dbf");
    test::whenModalActive([](QWidget* w) { return isA(w, "QFileDialog"); },
                          [](QWidget*) {
                              test::xdotool({"key", "Return"});
                              test::whenModalActive(
                                  [](QWidget* w) { return isA(w, "QMessageBox"); },
                                  [](QWidget*) {
                                      test::xdotool({"key", "y"});
                                  });
                          });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

// openbox handed the keys to another program's window now and then when a
// dialog over a dialog closed: the operator's next key went nowhere.
TEST(UnderXvfbAndOpenbox, NestedDialogsGiveTheKeysBackToTheirWindow)
{
    if (!test::underXvfb())
        GTEST_SKIP() << "runs under Xvfb, started by DialogFocusOnX";
    // Held for the whole test so the window manager runs under every case.
    const test::WindowManager windowManager;
    ASSERT_TRUE(windowManager.ready());
    // Another program's window (Sendrix's beside the studio).
    QProcess other;
    other.start("xmessage",
                {"-title", kOtherTitle, "-geometry", "400x300+700+500", "Another program"});
    // Ends xmessage however the test leaves, a failed ASSERT included.
    const auto end = qScopeGuard([&] {
        other.kill();
        other.waitForFinished(5000);
    });
    ASSERT_TRUE(QTest::qWaitFor([] { return !otherProgramWindow().isEmpty(); },
                                test::kWindowManagerWaitMs));
    const DialogFocusReturn focusReturn;
    Studio studio;
    studio.window.setWindowTitle("Studio");
    studio.window.resize(600, 400);
    studio.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&studio.window, test::kWindowManagerWaitMs));
    // The operator used the other program last, then came back.
    ASSERT_TRUE(test::xdotool({"windowactivate", "--sync", otherProgramWindow()}));
    ASSERT_TRUE(test::activateByWindowManager(&studio.window));
    studio.field->setFocus();
    const QString studioWindow = QString::number(studio.window.winId());

    const std::pair<const char*, std::function<void(QWidget&)>> cases[] = {
        {"Shuffle Now, then OK", shuffleManager},
        {"Save as over a file, then Yes", saveAsOverAFile},
    };
    // A race of the window manager: each case is tried a few times.
    constexpr int kTries = 4;
    for (const auto& [name, nested] : cases) {
        for (int n = 0; n < kTries; ++n) {
            SCOPED_TRACE(std::string(name) + ", try " + std::to_string(n + 1));
            // Cleared so the next key's arrival shows as exactly "k".
            studio.field->clear();
            nested(studio.window);
            // A dialog left open would make the focus check below test the wrong window.
            ASSERT_FALSE(QApplication::activeModalWidget());
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return test::activeXWindow() == studioWindow; }, 5000))
                << "the keys went to window " << test::activeXWindow().toStdString();
            ASSERT_TRUE(test::xdotoolLive({"key", "k"}));
            EXPECT_TRUE(QTest::qWaitFor([&] { return studio.field->text() == "k"; }, 5000))
                << "the key typed next did not reach the studio";
            // A failed try would leave the next one starting from the wrong window, so the studio
            // is activated again.
            if (test::activeXWindow() != studioWindow) {
                ASSERT_TRUE(test::activateByWindowManager(&studio.window));
            }
        }
    }
}

} // namespace
} // namespace kelvo
