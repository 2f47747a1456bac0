#include "platform/ui/DemoButton.h"
#include "playlist_editor/engine/AutofillSetup.h"
#include "playlist_editor/tests/EditorFixture.h"
#include "playlist_editor/ui/TEventForm.h"
#include "playlist_editor/ui/TGrpPlayForm.h"
#include "playlist_editor/ui/TImportForm.h"
#include "playlist_editor/ui/TPlaylistEdForm.h"
#include "studio_common/PositionsFile.h"
#include "testsupport/ModalClick.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::EditorFixture;

AudioItem row(const QString& title, const QString& time)
{
    return EditorFixture::item("Artist " + title, title, time);
}

class EditorWindow : public ::testing::Test
{
protected:
    EditorWindow() : fixture({row("One", "00:03:00"), row("Two", "00:02:00")})
    {
        fixture.start();
        setup = std::make_unique<AutofillSetup>(*fixture.data->MPDATA(),
                                                [this] { return fixture.dataFolder(); });
        window = std::make_unique<TPlaylistEdForm>(*fixture.engine, *setup, fixture.editorDialogs,
                                                   *fixture.data->MPDATA(), fixture.dialogs,
                                                   fixture.clock, PositionsFile(fixture.root));
        window->show();
    }

    DemoButton* button(const char* name) const
    {
        auto* b = window->findChild<DemoButton*>(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }

    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }

    EditorFixture fixture;
    std::unique_ptr<AutofillSetup> setup;
    std::unique_ptr<TPlaylistEdForm> window;
};

TEST_F(EditorWindow, TheGridFollowsTheTableAndRehearsalLocksIt)
{
    fixture.setPlaylist({row("One", "00:03:00"), row("Two", "00:02:00")});
    click("VrDemoRecalculate");
    auto* grid = window->findChild<QTableView*>("DBGridPlaylist");
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->index(1, 0).data().toString(), "Artist Two");
    EXPECT_EQ(window->findChild<QLabel*>("FullTime")->text(), "00:05:00");
    EXPECT_EQ(grid->currentIndex().row(), 1);

    click("VrDemoMUp");
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "Artist Two");
    click("VrDemoButtonStart");
    fixture.tick();
    window->refresh();
    EXPECT_TRUE(fixture.engine->rehearsal().running());
    EXPECT_FALSE(button("VrDemoNew")->isEnabled());
    EXPECT_TRUE(window->findChild<QLabel*>("PanelGrid")->isVisible());
    EXPECT_EQ(window->findChild<QLabel*>("TPlayer1")->text(), "00:00:00");
    fixture.tick(20);
    window->refresh();
    EXPECT_EQ(window->findChild<QLabel*>("TPlayer1")->text(), "00:00:02");

    // "0" stops the rehearsal from any control, and still reaches it.
    auto* name = window->findChild<QLineEdit*>("MaskEditComm");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_0);
    EXPECT_FALSE(fixture.engine->rehearsal().running());
    EXPECT_TRUE(button("VrDemoNew")->isEnabled());
    EXPECT_TRUE(name->text().endsWith('0'));
}

QStringList pdfLines(const QString& pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n');
}

TEST_F(EditorWindow, ThePrintedPlaylistHasItsTitleBlockColumnsAndRows)
{
    fixture.setPlaylist({row("One", "00:03:00"), row("Two", "00:02:00")});
    fixture.select(0);
    fixture.dialogs.answerLiveBreak(QString("News at noon"));
    click("VrDemoDJBreak");
    fixture.pump();
    fixture.engine->setPlaylistName("Noon Show");
    const auto rows = fixture.engine->printRows();
    const QString pdf = QDir(fixture.playlistFolder()).filePath("print.pdf");
    EXPECT_EQ(window->printForm().writePdf(rows, "Noon Show", fixture.engine->fullTime(), pdf), 1);
    const QString text = pdfLines(pdf).join('\n');
    for (const char* expected : {"Kelvo - Playlist Editor", "Name: Noon Show", "Time: 00:07:30",
                                 "Artist", "Title", "Time", "Type", "Page 1"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    const QStringList lines = pdfLines(pdf).filter("DJ Live Break");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains("Live"));
    EXPECT_TRUE(text.indexOf("Artist One") < text.indexOf("DJ Live Break"));
    EXPECT_EQ(window->printForm().writePdf({}, "Empty", "00:00:00", pdf + "2"), 0);
    EXPECT_FALSE(QFile::exists(pdf + "2"));
}

TEST_F(EditorWindow, TheImportDialogPreviewsAndHandsTheLayoutOver)
{
    const QString file = QDir(fixture.playlistFolder()).filePath("list.txt");
    test::writeFile(file, "Artist One|One      \nArtist Two|Two      \n");
    TImportForm& form = *window->importForm();
    form.setTexts({"Bars", "20", "1", "10", "12", "20"});
    form.chooseFile(file);
    EXPECT_EQ(window->findChild<QLineEdit*>("EditArtist2")->text(), "Artist Two");
    EXPECT_EQ(window->findChild<QLineEdit*>("EditTitle1")->text(), "One      ");
    test::clickInModalLater("VrDemoButtonInsert");
    click("VrDemoImport");
    fixture.pump();
    EXPECT_EQ(fixture.artists(), (QStringList{"Artist One", "Artist Two"}));
    EXPECT_EQ(window->findChild<QLabel*>("FullTime")->text(), "00:00:00");
    window->refresh();
    EXPECT_EQ(window->findChild<QLabel*>("FullTime")->text(), "00:05:00");
}

TEST_F(EditorWindow, TheEventDialogPlacesTheChosenItemAtItsTime)
{
    fixture.setPlaylist({row("One", "00:03:00"), row("Two", "00:02:00")});
    TEventForm& form = *window->eventForm();
    // Insert Event before any event was chosen inserts nothing.
    test::clickInModalLater("VrDemoButtonInsert");
    click("VrDemoEvents");
    fixture.pump();
    EXPECT_EQ(fixture.rows().size(), 2);

    fixture.editorDialogs.answerPick("Two");
    test::clickInModalLater("VrDemoButtonCancel", [](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<DemoButton*>("VrDemoButtonEvent"), Qt::LeftButton);
    });
    form.exec();
    EXPECT_EQ(window->findChild<QLineEdit*>("EditEvent1")->text(), "Artist Two - Two");
    form.setTime(0, 1, 30);
    test::clickInModalLater("VrDemoButtonInsert");
    click("VrDemoEvents");
    fixture.pump();
    EXPECT_EQ(fixture.rows(), (QStringList{"Artist One|One|00:03:00|00:01:30|5",
                                           "Artist Two|Two|00:02:00|00:00:00|0",
                                           "Artist Two|Two|00:02:00|00:00:00|0"}));
}

} // namespace
} // namespace kelvo
