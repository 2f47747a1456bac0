#include "studio_common/ui/TFormSure.h"
#include "studio_common/ui/WidgetDialogs.h"
#include "testsupport/XDesktop.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

TEST(SharedDialogsOnX, ANoticeOverAModalWindowIsSeen)
{
    if (const auto missing = missingDesktopTools())
        GTEST_SKIP() << missing->toStdString();
    runUnderXvfb("UnderXvfbAndOpenbox.*");
}

QWidget* shownNotice()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("NoticeBox") && w->isVisible())
            return w;
    return nullptr;
}

// Tessaly's editor is a modal window over the studio. A refusal noticed
// while the operator works in it came up under it, where it blocked the
// editor out of sight and the studio seemed to hang; it must come up on
// top, with the keys, so that Enter closes it.
TEST(UnderXvfbAndOpenbox, ANoticeRaisedInAModalWindowComesUpOnItWithTheKeys)
{
    if (!underXvfb())
        GTEST_SKIP() << "runs under Xvfb, started by SharedDialogsOnX";
    const WindowManager windowManager;
    ASSERT_TRUE(windowManager.ready());
    QWidget main;
    main.resize(700, 500);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, kWindowManagerWaitMs));
    ASSERT_TRUE(activateByWindowManager(&main));
    TFormSure sure(&main);
    WidgetDialogs dialogs(&main, &sure, nullptr);

    QDialog editor(&main);
    editor.resize(500, 300);
    auto* moveDown = new QPushButton(QStringLiteral("Move Down Item"), &editor);
    moveDown->setGeometry(20, 20, 200, 40);
    QObject::connect(moveDown, &QPushButton::clicked, [&] {
        dialogs.notice(QStringLiteral("The table was replaced by another program."));
    });
    QString noticeWindow;
    QString activeWhileShown;
    bool closedByEnter = false;
    QTimer::singleShot(0, &editor, [&] {
        const auto done = qScopeGuard([&] { editor.accept(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isActiveWindow(); }, kWindowManagerWaitMs));
        // The operator's own click: the window manager sees them at work in
        // the editor when the notice comes.
        ASSERT_TRUE(clickLive(moveDown));
        QWidget* notice = shownNotice();
        ASSERT_NE(notice, nullptr);
        noticeWindow = QString::number(notice->winId());
        // Checked below, after the dialog's loop has ended.
        static_cast<void>(
            QTest::qWaitFor([&] { return activeXWindow() == noticeWindow; }, kWindowManagerWaitMs));
        activeWhileShown = activeXWindow();
        ASSERT_TRUE(xdotoolLive({QStringLiteral("key"), QStringLiteral("Return")}));
        closedByEnter = QTest::qWaitFor([] { return shownNotice() == nullptr; }, 5000);
    });
    editor.exec();
    EXPECT_EQ(activeWhileShown.toStdString(), noticeWindow.toStdString())
        << "the notice did not take the focus";
    EXPECT_TRUE(closedByEnter);
}

} // namespace
} // namespace kelvo::test
