/*
 * Tests the playlist editor's main window against a fixture whose library holds two items, One at
 * three minutes and Two at two. Each test starts the engine, builds an autofill setup over the
 * library and the window, and shows it. It then clicks the window's buttons by object name and
 * checks labels, grid contents, dialogs or printed output. The printing tests write a PDF and read
 * it back through the pdftotext and pdftoppm command-line tools, using word boxes and a greyscale
 * raster to check layout. Modal dialogs are handled by scheduling a click or an inspection before
 * clicking the button that opens them.
 */
#include "platform/ui/DemoButton.h"
#include "playlist_editor/engine/AutofillSetup.h"
#include "playlist_editor/tests/EditorFixture.h"
#include "playlist_editor/ui/TAutofillForm.h"
#include "playlist_editor/ui/TEventForm.h"
#include "playlist_editor/ui/TGrpPlayForm.h"
#include "playlist_editor/ui/TImportForm.h"
#include "playlist_editor/ui/TPlaylistEdForm.h"
#include "studio_common/PositionsFile.h"
#include "testsupport/ModalClick.h"
#include "testsupport/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace kelvo {

using runorder::TAutofillForm;
using runorder::TEventForm;
using runorder::TGrpPlayForm;
using runorder::TImportForm;
using runorder::TPlaylistEdForm;
namespace {

using test::EditorFixture;

// Rows get the artist "Artist <title>", so row("Two", ...) shows "Artist Two" in the grid's first
// column.
AudioItem row(const QString& title, const QString& time)
{
    return EditorFixture::item("Artist " + title, title, time);
}

class EditorWindow : public ::testing::Test
{
protected:
    EditorWindow() : fixture({row("One", "00:03:00"), row("Two", "00:02:00")})
    {
        // The engine has to be started first, because the setup and the window below use
        // fixture.data and fixture.engine, which start() creates.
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
        // Buttons are looked up by object name; a missing one records a failure with the name and
        // returns null.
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
    // setPlaylist bypasses the editor, so Recalculate is clicked to bring the grid and the total
    // up to date; "00:05:00" is 3:00 plus 2:00.
    fixture.setPlaylist({row("One", "00:03:00"), row("Two", "00:02:00")});
    click("VrDemoRecalculate");
    auto* grid = window->findChild<QTableView*>("DBGridPlaylist");
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->index(1, 0).data().toString(), "Artist Two");
    EXPECT_EQ(window->findChild<QLabel*>("FullTime")->text(), "00:05:00");
    EXPECT_EQ(grid->currentIndex().row(), 1);

    // MUp moves the current row, Two at index 1, to the top.
    click("VrDemoMUp");
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "Artist Two");
    click("VrDemoButtonStart");
    // One 100 ms tick lets the rehearsal start, and refresh makes the labels show the engine's
    // state; twenty more ticks add 2 s to the first player's clock.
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
    // Typing 0 into the comment edit stops the rehearsal and still lands in the edit's text.
    QTest::keyClick(name, Qt::Key_0);
    EXPECT_FALSE(fixture.engine->rehearsal().running());
    EXPECT_TRUE(button("VrDemoNew")->isEnabled());
    EXPECT_TRUE(name->text().endsWith('0'));
}

QStringList pdfLines(const QString& pdf)
{
    // Needs pdftotext on the path; -layout keeps columns side by side so a row's fields share one
    // text line, and "-" sends the text to standard output, waiting up to 30 s.
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n');
}

TEST_F(EditorWindow, ThePrintedPlaylistHasItsTitleBlockColumnsAndRows)
{
    fixture.setPlaylist({row("One", "00:03:00"), row("Two", "00:02:00")});
    fixture.select(0);
    // The scripted live-break answer is used when DJBreak is clicked on row 0, and pump runs the
    // job that inserts it; the printed total of 00:07:30 means the break adds 2:30 to the 5:00 of
    // music.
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
    // The break's row must appear once, with its Live type, and after Artist One.
    const QStringList lines = pdfLines(pdf).filter("DJ Live Break");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains("Live"));
    EXPECT_TRUE(text.indexOf("Artist One") < text.indexOf("DJ Live Break"));
    // An empty row list makes writePdf return 0 and write no file.
    EXPECT_EQ(window->printForm().writePdf({}, "Empty", "00:00:00", pdf + "2"), 0);
    EXPECT_FALSE(QFile::exists(pdf + "2"));
}

// A word of the PDF and its box, in points from the top left of its page.
struct PdfWord
{
    QString text;
    QRectF box;
};

std::vector<PdfWord> pdfWords(const QString& pdf)
{
    QProcess p;
    // With -bbox, pdftotext lists each word with xMin, yMin, xMax and yMax in points; -f 1 -l 1
    // limits this to the first page, and the regex captures the four coordinates and the word.
    p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(30000));
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    auto matches = word.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (matches.hasNext()) {
        const auto m = matches.next();
        words.push_back(
            {m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

// Points from the page's left edge to a column of the printed playlist.
double columnLeft(double millimetresFromMargin)
{
    // Adds 20.5 mm to the offset and converts millimetres to points at 72 per 25.4; for example,
    // 58.2 mm gives 78.7 × 72 / 25.4 ≈ 223.1 pt.
    return (20.5 + millimetresFromMargin) * 72.0 / 25.4;
}

TEST_F(EditorWindow, PrintedTextsWrapWithinTheirColumnsUnderUnderlinedHeads)
{
    // Runs of wide letters make these texts too wide for one line of their 58.2 mm columns, so
    // they have to wrap.
    const QString wideArtist = "MMMMMMMMM WWWWWWWWW MMMMMMMMMM";
    const QString wideTitle = "WWWWWWWWWWW MMMMMMMMMMM WWWWWW";
    AudioItem wide = EditorFixture::item(wideArtist, wideTitle, "00:03:00", "Commercial");
    fixture.setPlaylist({wide, row("Two", "00:02:00")});
    const auto rows = fixture.engine->printRows();
    const QString pdf = QDir(fixture.playlistFolder()).filePath("wide.pdf");
    ASSERT_EQ(window->printForm().writePdf(rows, "Wide", fixture.engine->fullTime(), pdf), 1);
    const std::vector<PdfWord> words = pdfWords(pdf);

    const struct
    {
        QString text;
        double left;
        double right;
    } cells[] = {{wideArtist, columnLeft(0.0), columnLeft(58.2)},
                 {wideTitle, columnLeft(58.2), columnLeft(116.4)}};
    double bottom = 0;
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.text.toStdString());
        std::set<double> lines;
        // Each space-separated part must be found among the page's words and must lie inside its
        // column with 1 pt of slack; the distinct top edges count the lines, and there must be at
        // least two.
        for (const QString& part : cell.text.split(' ')) {
            const auto at = std::find_if(words.begin(), words.end(),
                                         [&](const PdfWord& w) { return w.text == part; });
            ASSERT_NE(at, words.end()) << part.toStdString();
            EXPECT_GE(at->box.left(), cell.left - 1) << part.toStdString();
            EXPECT_LE(at->box.right(), cell.right + 1) << part.toStdString();
            lines.insert(at->box.top());
            // bottom tracks the lowest wrapped line of both cells, so the row "Two" must start
            // below both.
            bottom = std::max(bottom, at->box.bottom());
        }
        EXPECT_GE(lines.size(), 2u);
    }
    // The next row starts below the wrapped lines.
    const auto two =
        std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == "Two"; });
    ASSERT_NE(two, words.end());
    EXPECT_GT(two->box.top(), bottom);

    // Each column head has a line under it: a pixel row dark across the whole word.
    constexpr double kDpi = 150;
    QProcess raster;
    const QString prefix = QDir(fixture.playlistFolder()).filePath("wide");
    raster.start("pdftoppm",
                 {"-gray", "-r", QString::number(kDpi), "-f", "1", "-l", "1", pdf, prefix});
    ASSERT_TRUE(raster.waitForFinished(30000));
    QImage page(prefix + "-1.pgm");
    ASSERT_FALSE(page.isNull());
    // Word boxes in points are scaled to pixels at 150 dpi, a factor of about 2.08. Each head's
    // span is trimmed by one pixel at each side, and rows are scanned from the word's top to 6
    // pixels below its bottom. A row counts as the underline when at least 90% of its pixels have
    // a grey value under 128.
    const double scale = kDpi / 72.0;
    for (const char* head : {"Artist", "Title", "Time", "Type"}) {
        SCOPED_TRACE(head);
        const auto at = std::find_if(words.begin(), words.end(),
                                     [&](const PdfWord& w) { return w.text == head; });
        ASSERT_NE(at, words.end());
        const int left = int(std::ceil(at->box.left() * scale)) + 1;
        const int right = int(std::floor(at->box.right() * scale)) - 1;
        bool underlined = false;
        for (int y = int(at->box.top() * scale); y <= int(at->box.bottom() * scale) + 6; ++y) {
            int dark = 0;
            for (int x = left; x <= right; ++x)
                dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
            underlined = underlined || dark >= 0.9 * (right - left + 1);
        }
        EXPECT_TRUE(underlined);
    }
}

// The report reads the working playlist as it is now: Load and New replace
// its file under the report's open table.
TEST_F(EditorWindow, APrintAfterLoadOrNewListsTheRowsNowLoaded)
{
    // An eight-row Evening playlist of one-minute rows is saved before the cases. Each case then
    // builds a fresh nine-row Morning playlist, runs Load or New, and the print must show only
    // what is loaded now.
    std::vector<AudioItem> evening;
    for (int i = 1; i <= 8; ++i)
        evening.push_back(row(QString("Evening%1").arg(i), "00:01:00"));
    fixture.setPlaylist(evening);
    const QString saved = QDir(fixture.playlistFolder()).filePath("Evening.dbf");
    fixture.engine->setPlaylistName("Evening Show");
    fixture.engine->saveAs(saved);
    const QString pdf = QDir(fixture.playlistFolder()).filePath("print.pdf");

    const struct
    {
        const char* then;
        std::function<void()> act;
        QString name;
        int rows;
    } cases[] = {{"Load", [&] { fixture.engine->loadPlaylist(saved); }, "Evening Show", 8},
                 {"New",
                  [&] {
                      // New asks for confirmation, answered yes here; each New needs its own
                      // queued answer.
                      fixture.dialogs.answerConfirm(true);
                      fixture.engine->VrDemoNewClick();
                  },
                  "New Playlist", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.then);
        // This answer is for the New that empties the table before the Morning rows go in.
        fixture.dialogs.answerConfirm(true);
        fixture.engine->VrDemoNewClick();
        std::vector<AudioItem> morning;
        for (int i = 1; i <= 9; ++i)
            morning.push_back(row(QString("Morning%1").arg(i), "00:02:00"));
        fixture.setPlaylist(morning);
        fixture.engine->setPlaylistName("Morning Show");
        // Nine rows confirm that printRows sees the Morning playlist before the action runs.
        ASSERT_EQ(fixture.engine->printRows().size(), 9u);

        c.act();
        window->refresh();
        const auto rows = fixture.engine->printRows();
        ASSERT_EQ(int(rows.size()), c.rows);
        // The old PDF is removed first, so the existence check below reflects this case only.
        QFile::remove(pdf);
        EXPECT_EQ(window->printForm().writePdf(rows, fixture.engine->playlistName(),
                                               fixture.engine->fullTime(), pdf),
                  c.rows > 0 ? 1 : 0);
        if (c.rows > 0) {
            const QString text = pdfLines(pdf).join('\n');
            EXPECT_TRUE(text.contains("Name: " + c.name)) << text.toStdString();
            EXPECT_FALSE(text.contains("Morning")) << text.toStdString();
            for (int i = 1; i <= c.rows; ++i)
                EXPECT_TRUE(text.contains(QString("Evening%1").arg(i))) << i;
        } else {
            EXPECT_FALSE(QFile::exists(pdf));
            // An empty playlist opens no preview.
            bool previewed = false;
            // A 200 ms single-shot timer closes any modal widget it finds and records it; the 300
            // ms wait after the click gives it time to fire, and an empty playlist must open no
            // preview.
            QTimer::singleShot(200, [&] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    previewed = true;
                    modal->close();
                }
            });
            click("VrDemoPrint");
            QTest::qWait(300);
            EXPECT_FALSE(previewed);
        }
    }
}

TEST_F(EditorWindow, ThePrintPreviewOpensAtEightyPercentUnderItsCaption)
{
    fixture.setPlaylist({row("One", "00:03:00")});
    double zoom = 0;
    bool custom = false;
    QString caption;
    // With no button name, the callback only inspects the modal dialog that the next click opens.
    test::clickInModalLater({}, [&](QWidget* dialog) {
        caption = dialog->windowTitle();
        auto* view = dialog->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(view, nullptr);
        zoom = view->zoomFactor();
        custom = view->zoomMode() == QPrintPreviewWidget::CustomZoom;
    });
    click("VrDemoPrint");
    // 0.8 is the 80% zoom, and custom mode means a fixed factor rather than a fit mode.
    EXPECT_DOUBLE_EQ(zoom, 0.8);
    EXPECT_TRUE(custom);
    EXPECT_EQ(caption, "Print Playlist");
}

// A fill of a day runs in slices: the window paints between them, showing
// how far the fill is, and nothing can be edited until it ends.
TEST_F(EditorWindow, ADayFillShowsItsProgressWhileTheWindowPaints)
{
    // The window must be exposed so that paint events reach the bar.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* bar = window->findChild<QProgressBar*>("VrProgressBarAuto");
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    // The filter records the bar's value at every paint and returns false so the paint still
    // happens, collecting the values the user would have seen.
    class PaintedValues final : public QObject
    {
    public:
        explicit PaintedValues(QProgressBar* bar) : m_bar(bar) { bar->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                values.insert(m_bar->value());
            return false;
        }
        std::set<int> values;

    private:
        QProgressBar* m_bar;
    } painted(bar);

    // Requests a 24-hour fill of Music, and the blink tick starts it; nothing here calls
    // continueJob, so the job can only end if the window runs its slices from the event loop.
    fixture.engine->requestAutofill({{"Music"}, AutofillSetup::builtInTypes(), 24, false});
    fixture.engine->TimerBlinkTimer();
    window->refresh();
    // The event loop runs while the fill goes on.
    bool loopRanDuringFill = false;
    // A zero-delay timer fires on the next event loop pass, so if the job is still running then,
    // the loop ran during the fill.
    QTimer::singleShot(0, [&] { loopRanDuringFill = fixture.engine->jobRunning(); });
    EXPECT_TRUE(bar->isVisible());
    // The bar's range is the fill length in seconds, 24 × 3600 = 86400.
    EXPECT_EQ(bar->maximum(), 24 * 3600);
    EXPECT_GT(bar->value(), 0);
    EXPECT_FALSE(button("VrDemoNew")->isEnabled());
    EXPECT_FALSE(window->findChild<QTableView*>("DBGridPlaylist")->isEnabled());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.engine->jobRunning(); }, 60000));
    // Only values strictly between 0 and 86400 are partial; two or more distinct ones show the bar
    // was repainted during the fill, not just at its start and end.
    std::set<int> partial;
    for (const int value : painted.values)
        if (value > 0 && value < 24 * 3600)
            partial.insert(value);
    EXPECT_GE(partial.size(), 2u);
    EXPECT_TRUE(loopRanDuringFill);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(button("VrDemoNew")->isEnabled());
    // After the day fill the total reads 23:59:59 and the grid holds more than 500 rows.
    EXPECT_EQ(window->findChild<QLabel*>("FullTime")->text(), "23:59:59");
    EXPECT_GT(window->findChild<QTableView*>("DBGridPlaylist")->model()->rowCount(), 500);
}

TEST_F(EditorWindow, FileDialogsOpenWithTheirFileNames)
{
    fixture.engine->setPlaylistName("Noon Show");
    // The playlist name gives the proposed "Noon Show.dbf", and the first import text "Bars" gives
    // "Bars.pst".
    window->importForm()->setTexts({"Bars", "20", "1", "10", "12", "20"});
    QWidget* autofill = window->autofillForm();
    QWidget* import = window->importForm();
    const struct
    {
        QWidget* owner;
        const char* button;
        const char* title;
        const char* name;
    } cases[] = {
        {window.get(), "VrDemoLoad", "Load Kelvo Playlist", "*.dbf"},
        {window.get(), "VrDemoSaveAs", "Save Kelvo Playlist", "Noon Show.dbf"},
        {autofill, "VrDemoLoad", "Load Kelvo Rotation", "*.rot"},
        {autofill, "VrDemoSave", "Save Kelvo Roation", "*.rot"},
        {import, "VrDemoLoadPlaylist", "Import Playlist", "*.*"},
        {import, "VrDemoButtonLoadS", "Load Kelvo Structure", "*.pst"},
        {import, "VrDemoButtonSaveS", "Save Kelvo Structure", "Bars.pst"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Only direct children are searched because the same button names appear on more than one
        // form, such as VrDemoLoad on the window and on the autofill form.
        auto* b = c.owner->findChild<DemoButton*>(c.button, Qt::FindDirectChildrenOnly);
        ASSERT_NE(b, nullptr);
        QString title;
        QString name;
        test::clickInModalLater({}, [&](QWidget* dialog) {
            title = dialog->windowTitle();
            // The proposed name is read from the dialog's line edit named fileNameEdit; if there
            // is none, name stays empty.
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
                name = edit->text();
        });
        b->click();
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(name, QString(c.name));
    }
}

// Captions of every button and the grid's short columns are shown whole.
TEST_F(EditorWindow, ButtonCaptionsAndShortColumnsAreNotCut)
{
    // Each button's width must cover its size hint, so no caption is cut.
    for (DemoButton* b : window->findChildren<DemoButton*>())
        EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString();

    // A long artist, a 30 s commercial with a cue-out, three ten-hour rows of other types and 30
    // ordinary rows give each column its widest content and enough rows to need a vertical scroll
    // bar.
    AudioItem commercial =
        EditorFixture::item("MMMMMMMMM WWWWWWWWW MMMMMMMMMM", "Ad", "00:00:30", "Commercial");
    commercial.fadeOutPos = "00:00:25";
    commercial.fadeOutSp = "20";
    std::vector<AudioItem> rows{commercial};
    for (const char* type : {"Promotion", "Dynamic", "Report"})
        rows.push_back(EditorFixture::item("Artist", type, "10:00:00", type));
    for (int i = 0; i < 30; ++i)
        rows.push_back(row(QString("Row %1").arg(i), "00:03:00"));
    fixture.setPlaylist(rows);
    window->refresh();
    auto* grid = window->findChild<QTableView*>("DBGridPlaylist");
    // room is the grid width less the frame on both sides and the width of a vertical scroll bar.
    const int room = grid->width() - 2 * grid->frameWidth() -
                     grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    // From column index 2 on, each column must fit both its widest cell and its header; the first
    // two columns are left out.
    for (int c = 2; c < grid->model()->columnCount(); ++c) {
        SCOPED_TRACE(grid->model()->headerData(c, Qt::Horizontal).toString().toStdString());
        EXPECT_LE(static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(c),
                  grid->columnWidth(c));
        EXPECT_LE(grid->horizontalHeader()->sectionSizeHint(c), grid->columnWidth(c));
    }
    const int last = grid->model()->columnCount() - 1;
    // The last column's right edge must fit within room, so nothing needs horizontal scrolling.
    EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last), room);
}

TEST_F(EditorWindow, TheImportDialogPreviewsAndHandsTheLayoutOver)
{
    const QString file = QDir(fixture.playlistFolder()).filePath("list.txt");
    // Each line is artist|title with trailing spaces on the title, and the preview shows them as
    // read, spaces kept.
    test::writeFile(file, "Artist One|One      \nArtist Two|Two      \n");
    TImportForm& form = *window->importForm();
    form.setTexts({"Bars", "20", "1", "10", "12", "20"});
    // chooseFile loads the file into the preview edits without a file dialog.
    form.chooseFile(file);
    EXPECT_EQ(window->findChild<QLineEdit*>("EditArtist2")->text(), "Artist Two");
    EXPECT_EQ(window->findChild<QLineEdit*>("EditTitle1")->text(), "One      ");
    // The Insert button of the modal import dialog is clicked when Import opens it, and pump runs
    // the import job.
    test::clickInModalLater("VrDemoButtonInsert");
    click("VrDemoImport");
    fixture.pump();
    EXPECT_EQ(fixture.artists(), (QStringList{"Artist One", "Artist Two"}));
    // The total stays at 00:00:00 until refresh; the file's lines carry no times, and the
    // refreshed total equals the library's 3:00 plus 2:00.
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

    // The pick answers the search form opened by the Event button inside the dialog; Cancel then
    // closes the dialog, and the chosen item stays in EditEvent1.
    fixture.editorDialogs.answerPick("Two");
    test::clickInModalLater("VrDemoButtonCancel", [](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<DemoButton*>("VrDemoButtonEvent"), Qt::LeftButton);
    });
    form.exec();
    EXPECT_EQ(window->findChild<QLineEdit*>("EditEvent1")->text(), "Artist Two - Two");
    // At 1:30 the event falls inside row One, so One gets a cue-out of 00:01:30 with speed 5, and
    // the copy of Two goes in right after it.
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
