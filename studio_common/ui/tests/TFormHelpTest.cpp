/*
 * Tests the help dialog in both variants: which link labels and captions each builds, that only
 * the full form follows a left-press drag on its panel, and that clicking a link hands its address
 * to the opener program given to the constructor and leaves the dialog open, or shows a notice
 * when that program cannot run. The opener is a small shell script written into a temporary
 * folder, so a test reads back what it was handed and no browser starts.
 */
#include "studio_common/ui/TFormHelp.h"

#include "platform/ui/LinkLabel.h"
#include "testsupport/ModalClick.h"
#include "testsupport/MouseDrag.h"
#include "testsupport/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Collects the object names of the form's link labels in the order findChildren returns them, so a
// test compares both which links a variant builds and their order.
QStringList linkNames(const TFormHelp& form)
{
    QStringList names;
    for (const LinkLabel* label : form.findChildren<LinkLabel*>())
        names.append(label->objectName());
    return names;
}

TEST(TFormHelp, FullAndReducedFormsDifferOnlyWhereTheyShould)
{
    QWidget main;
    TFormHelp full(TFormHelp::Variant::Full, &main);
    TFormHelp reduced(TFormHelp::Variant::Reduced, &main);

    EXPECT_EQ(full.windowTitle(), "About Kelvo");
    EXPECT_EQ(reduced.windowTitle(), "Kelvo Quick Help");
    EXPECT_EQ(linkNames(full), (QStringList{"Label3", "Label5", "Label6", "Label2", "Label7"}));
    EXPECT_EQ(linkNames(reduced), (QStringList{"Label3", "Label5", "Label6", "Label7"}));
    EXPECT_EQ(full.urlOf("Label7"), "mailto:support@kelvo.com");
    // urlOf answers an empty string for a label the reduced form does not build.
    EXPECT_EQ(reduced.urlOf("Label2"), "");

    auto hasLabel = [](const TFormHelp& form, const QString& text) {
        for (const QLabel* label : form.findChildren<QLabel*>())
            if (label->text() == text)
                return true;
        return false;
    };
    EXPECT_TRUE(hasLabel(full, "Official Websites:"));
    EXPECT_TRUE(hasLabel(full, "Email:"));
    EXPECT_FALSE(hasLabel(reduced, "Official Websites:"));
    EXPECT_FALSE(hasLabel(reduced, "Email:"));
    EXPECT_TRUE(hasLabel(reduced, "The radio automation software"));
}

TEST(TFormHelp, OnlyTheFullFormFollowsALeftPressOnItsPanel)
{
    QWidget main;
    // Both variants are shown in turn under the same parent; each form is destroyed at the end of
    // its own iteration.
    for (const auto variant : {TFormHelp::Variant::Full, TFormHelp::Variant::Reduced}) {
        TFormHelp form(variant, &main);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        auto drag = [&form](Qt::MouseButton button) {
            // The press lands at (2, 2), near the panel's corner; the result is how far the window
            // moved, so a followed drag gives exactly (30, 20).
            return test::dragWindowFrom(&form, QPoint(2, 2), QPoint(30, 20), button);
        };
        EXPECT_EQ(drag(Qt::RightButton), QPoint(0, 0)) << "a right press never moves it";
        EXPECT_EQ(drag(Qt::LeftButton),
                  variant == TFormHelp::Variant::Full ? QPoint(30, 20) : QPoint(0, 0));
    }
}

TEST(TFormHelp, LinkOpensItsAddressAndLeavesTheDialogOpen)
{
    QTemporaryDir dir;
    const QString record = dir.filePath("record");
    const QString opener = dir.filePath("opener");
    // The script prints its arguments one per line into a .tmp file and then renames it, so the
    // record file only appears once complete and the wait below never reads it half written.
    test::writeFile(opener,
                    "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + ".tmp'\nmv '" +
                        record.toUtf8() + ".tmp' '" + record.toUtf8() + "'\n",
                    true);

    QWidget main;
    TFormHelp form(TFormHelp::Variant::Reduced, &main, opener);
    form.show();
    QTest::mouseClick(form.findChild<LinkLabel*>("Label5"), Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());

    // The opener runs as a separate process, so the test looks for the record file every 20 ms for
    // up to 20 s while events keep running.
    QDeadlineTimer deadline(20000);
    while (!QFileInfo::exists(record) && !deadline.hasExpired())
        QTest::qWait(20);
    QFile result(record);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), "https://www.kelvo.net\n");
}

TEST(TFormHelp, BrokenOpenerShowsTheBrowserNotice)
{
    QTemporaryDir dir;
    const QString opener = dir.filePath("opener");
    // The script names an interpreter that does not exist, so launching it fails.
    test::writeFile(opener, "#!/nonexistent/interpreter\n", true);

    QWidget main;
    TFormHelp form(TFormHelp::Variant::Full, &main, opener);
    form.show();
    QString shown;
    // Set up before the click, because the click opens a modal notice and waits in it; the empty
    // button name closes the box after its label texts are gathered.
    test::clickInModalLater("", [&shown](QWidget* box) {
        for (const QLabel* label : box->findChildren<QLabel*>())
            shown += label->text();
    });
    QTest::mouseClick(form.findChild<LinkLabel*>("Label3"), Qt::LeftButton);
    EXPECT_TRUE(shown.contains("Couldn't launch default browser")) << shown.toStdString();
}

} // namespace
} // namespace kelvo
