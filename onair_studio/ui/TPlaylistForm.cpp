/*
 * Builds the current-playlist editor's dialog from fixed-position widgets and keeps them in step
 * with an OnAirEditor. The constructor lays out the on-air header, the playlist grid, the detail
 * fields, the DJ-break slider and the action buttons, then wires a tracker timer that runs the
 * editor's tick and a refresh every 100 ms. Each click calls one editor member and then refresh,
 * which reads the editor inside runForWindow and redraws everything from it. The first show
 * installs an application-wide key filter and starts the timer, hiding removes the filter and
 * stops the timer, and every way out ends in VrDemoButtonBackClick.
 */
#include "onair_studio/ui/TPlaylistForm.h"

#include "platform/ui/DemoButton.h"
#include "platform/ui/LedSlider.h"
#include "platform/ui/WindowDrag.h"
#include "studio_common/ui/KeyPreview.h"
#include "studio_common/ui/ShowChanged.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>

namespace kelvo::tessaly {
namespace {

// Tracker period: at 100 ms the position and to-cue displays are rewritten ten times a second
// while the timer runs.
constexpr int kTrackerTickMs = 100;
// Artist, title, type, time and an unlabelled end-type column; this count sizes the header labels,
// the width table and showGrid's per-row text table.
constexpr int kColumns = 5;

// Grey caption parented to the dialog; callers ignore the returned pointer because the parent owns
// the label.
QLabel* captionLabel(const QString& text, QRect place, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setStyleSheet(QStringLiteral("color: #C0C0C0; font-size: 8pt;"));
    return label;
}

// Time display that reads 00:00:00 until the first refresh replaces the text.
QLabel* ledText(const char* name, QRect place, QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("00:00:00"), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        QStringLiteral("background: #001000; color: #00FF00; border: 1px solid #204020;"
                       "font-family: monospace; font-weight: bold; font-size: 13pt;"));
    return label;
}

} // namespace

// The timer gets its interval and handler here but is started only by the first showEvent, so no
// tick runs before every widget exists and the dialog is visible.
TPlaylistForm::TPlaylistForm(OnAirEditor& editor, QWidget* mainWindow)
    : StudioDialog(QStringLiteral("Kelvo - Integrated On Air Editor"), QSize(800, 572),
                   QColor(0x202020), mainWindow),
      m_editor(editor), m_timerTracker(new QTimer(this))
{
    setObjectName(QStringLiteral("PlaylistForm"));
    WindowDrag::enable(this);
    buildOnAir();
    buildGrid();
    buildDetails();
    buildLiveBreak();
    buildButtons();

    m_timerTracker->setObjectName(QStringLiteral("TimerTracker"));
    m_timerTracker->setInterval(kTrackerTickMs);
    // Each tick advances the editor's tracker before redrawing, so the position and to-cue
    // displays show the state after the tick.
    connect(m_timerTracker, &QTimer::timeout, this, [this] {
        m_editor.TimerTrackerTimer();
        refresh();
    });
}

TPlaylistForm::~TPlaylistForm() = default;

void TPlaylistForm::buildOnAir()
{
    captionLabel(QStringLiteral("Current On Air Artist"), {8, 4, 290, 14}, this);
    // An empty caption makes display add no label; the explicit captions sit at y 4, while display
    // would have put them at 20 - 15 = 5.
    m_onAirArtist = display("DBEditOArt", {}, {8, 20, 290, 26});
    captionLabel(QStringLiteral("Current On Air Title"), {304, 4, 290, 14}, this);
    m_onAirTitle = display("DBEditOTit", {}, {304, 20, 290, 26});
    // This replaces the style sheet that display set, so the on-air pair looks different from the
    // detail fields.
    for (QLineEdit* edit : {m_onAirArtist, m_onAirTitle})
        edit->setStyleSheet(
            QStringLiteral("background: #101010; color: #FFFF80; font-weight: bold;"));
    captionLabel(QStringLiteral("POSITION"), {600, 4, 94, 14}, this);
    m_tracker = ledText("MaskEditTracker", {600, 20, 94, 26}, this);
    captionLabel(QStringLiteral("TO CUE"), {698, 4, 94, 14}, this);
    m_toCue = ledText("MaskEditToCuePoint", {698, 20, 94, 26}, this);
}

void TPlaylistForm::buildGrid()
{
    // The grid starts with no rows; showGrid sets the row count from the editor's lines on every
    // refresh.
    m_grid = new QTableWidget(0, kColumns, this);
    m_grid->setObjectName(QStringLiteral("DBPlaylist"));
    m_grid->setGeometry(8, 54, 784, 196);
    // Why the grid is empty, or why a change waits or was not made.
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("LabelMessage"));
    m_message->setGeometry(8, 252, 784, 34);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: #FFFF80; font-size: 8pt;"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("ARTIST"), QStringLiteral("TITLE"),
                                       QStringLiteral("TYPE"), QStringLiteral("TIME"), QString()});
    // The widths add up to 718 of the grid's 784 pixels.
    const std::array<int, kColumns> widths = {240, 240, 138, 72, 28};
    for (int column = 0; column < kColumns; ++column)
        m_grid->setColumnWidth(column, widths.at(std::size_t(column)));
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    // Cells cannot be edited, and exactly one whole row can be selected, so the current row stands
    // for one playlist position.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setStyleSheet(QStringLiteral(
        "QTableWidget { background: #101010; color: #E0E0E0; gridline-color: #303030;"
        " selection-background-color: #000080; selection-color: white; }"
        "QHeaderView { background: #202020; }"
        "QHeaderView::section { background: #202020; color: #C0C0C0; }"
        "QTableCornerButton::section { background: #202020; }"));
    // A click or a key moves the editor's cursor; the marker guard may move it on.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        // Skips row -1, which is reported when the grid empties, and a row the editor already has.
        // The refresh is queued rather than run here, so the grid is not rebuilt from inside its
        // own signal. The queued refresh then puts the cursor where the editor really left it: a
        // click on row 3 that the editor moves to 4 ends with row 4 current.
        m_editor.runForWindow([&] {
            if (row >= 0 && row != m_editor.selectedPosition()) {
                m_editor.selectRow(row);
                QTimer::singleShot(0, this, &TPlaylistForm::refresh);
            }
        });
    });
}

QLineEdit* TPlaylistForm::display(const char* name, const QString& caption, QRect place)
{
    // The caption sits 15 pixels above the field, so a field at y 306 gets its caption at y 291.
    if (!caption.isEmpty())
        captionLabel(caption, {place.x(), place.y() - 15, place.width(), 14}, this);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(place);
    // Read-only and unable to take focus: these fields only show the selected item and never take
    // the keyboard away from the grid.
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setStyleSheet(QStringLiteral("background: #101010; color: #E0E0E0;"));
    return edit;
}

void TPlaylistForm::buildDetails()
{
    // Ties a display to a QString member of AudioItem through a pointer-to-member, so showState
    // fills every detail field with a single loop.
    struct Detail
    {
        const char* name;
        const char* caption;
        QString AudioItem::*field;
        QRect place;
    };
    const std::array<Detail, 10> details = {{
        {"DBEditType", "Type", &AudioItem::type, {8, 306, 138, 24}},
        {"DBEditAlbum", "Album", &AudioItem::album, {152, 306, 214, 24}},
        {"DBEditYear", "Year", &AudioItem::year, {372, 306, 56, 24}},
        {"DBEditTime", "Full Time", &AudioItem::time, {434, 306, 84, 24}},
        {"DBEditIntro1", "Intro", &AudioItem::intro1, {524, 306, 84, 24}},
        {"DBEditComment", "Comment", &AudioItem::comment, {614, 306, 178, 24}},
        {"DBEditFadeInPos", "Cue In", &AudioItem::fadeInPos, {8, 350, 84, 24}},
        {"DBEditFadeInSp", "Speed In", &AudioItem::fadeInSp, {98, 350, 84, 24}},
        {"DBEditFadeOutPos", "Cue Out", &AudioItem::fadeOutPos, {188, 350, 84, 24}},
        {"DBEditFadeOutSp", "Speed Out", &AudioItem::fadeOutSp, {278, 350, 84, 24}},
    }};
    for (const Detail& detail : details)
        m_details.emplace_back(
            display(detail.name, QString::fromLatin1(detail.caption), detail.place), detail.field);
    captionLabel(QStringLiteral("Information"), {372, 335, 200, 14}, this);
    // The information memo is kept out of m_details because it is multi-line; showState compares
    // its whole text before replacing it.
    m_info = new QPlainTextEdit(this);
    m_info->setObjectName(QStringLiteral("DBMemoInfo"));
    m_info->setGeometry(372, 350, 420, 64);
    m_info->setReadOnly(true);
    m_info->setFocusPolicy(Qt::NoFocus);
    m_info->setStyleSheet(QStringLiteral("background: #101010; color: #A0A0A0;"));
}

void TPlaylistForm::buildLiveBreak()
{
    captionLabel(QStringLiteral("DJ Break"), {8, 390, 100, 14}, this);
    // The range comes from the editor's limits, and the slider starts at the editor's current step
    // count.
    m_liveBreak = new LedSlider(QStringLiteral("VrScrollBarLiveBreak"), Qt::Horizontal,
                                OnAirEditor::kLiveBreakMinimum, OnAirEditor::kLiveBreakMaximum,
                                m_editor.liveBreakSteps(), this);
    m_liveBreak->setGeometry(8, 406, 220, 22);
    // Moving the slider stores the steps in the editor and refreshes, which shows the new break
    // length. showState blocks this signal while it sets the value, so its own set does not loop
    // back here.
    connect(m_liveBreak, &QSlider::valueChanged, this, [this](int steps) {
        m_editor.setLiveBreakSteps(steps);
        refresh();
    });
    m_liveBreakLength = display("MaskEditDJLive", {}, {234, 404, 86, 26});
    m_liveBreakLength->setAlignment(Qt::AlignCenter);
    // Makes a small button that calls the given editor member and then refreshes; the two buttons
    // are 14 pixels tall, stacked at y 403 and 417.
    const auto spin = [&](const char* name, const QString& text, int y,
                          void (OnAirEditor::*click)()) {
        auto* b = new DemoButton(QString::fromLatin1(name), text, this);
        b->setMinimumHeight(0);
        b->setGeometry(324, y, 24, 14);
        b->setStyleSheet(b->styleSheet() +
                         QStringLiteral("QPushButton { padding: 0px; font-size: 6pt; }"));
        connect(b, &QPushButton::clicked, this, [this, click] {
            (m_editor.*click)();
            refresh();
        });
    };
    spin("VrSpinnerGotoUp", QStringLiteral("\u25B2"), 403, &OnAirEditor::VrSpinnerGotoUpClick);
    spin("VrSpinnerGotoDown", QStringLiteral("\u25BC"), 417, &OnAirEditor::VrSpinnerGotoDownClick);
}

void TPlaylistForm::buildButtons()
{
    struct Action
    {
        const char* name;
        const char* caption;
        void (OnAirEditor::*click)();
    };
    // Six buttons in a row at 130-pixel steps: x runs 8, 138, 268, 398, 528 and 658, and the last
    // button ends at 782.
    const std::array<Action, 6> actions = {{
        {"VrDemoButtonInsert", "Insert New Item", &OnAirEditor::VrDemoButtonInsertClick},
        {"VrDemoDJBreak", "Insert DJ Break", &OnAirEditor::VrDemoDJBreakClick},
        {"VrDemoRemove", "Remove Item", &OnAirEditor::VrDemoRemoveClick},
        {"VrDemoButtonMUp", "Move Up Item", &OnAirEditor::VrDemoButtonMUpClick},
        {"VrDemoMDown", "Move Down Item", &OnAirEditor::VrDemoMDownClick},
        {"VrDemoButtonOnAir", "Go to Current", &OnAirEditor::VrDemoButtonOnAirClick},
    }};
    int x = 8;
    for (const Action& action : actions) {
        auto* b = new DemoButton(QString::fromLatin1(action.name),
                                 QString::fromLatin1(action.caption), this);
        b->setGeometry(x, 450, 124, 40);
        // The member pointer is captured by value because action is a loop variable.
        connect(b, &QPushButton::clicked, this, [this, click = action.click] { act(click); });
        x += 130;
    }
    auto* back = new DemoButton(QStringLiteral("VrDemoButtonBack"),
                                QStringLiteral("Back On Air (F6)"), this);
    back->setGeometry(8, 510, 784, 50);
    back->setStyleSheet(QStringLiteral("QPushButton { background: #008000; color: white;"
                                       " font-weight: bold; font-size: 12pt; }"));
    connect(back, &QPushButton::clicked, this, &TPlaylistForm::VrDemoButtonBackClick);
}

// Shared handler for the row of buttons: runs the editor member, then redraws from the editor.
void TPlaylistForm::act(void (OnAirEditor::*action)())
{
    (m_editor.*action)();
    refresh();
}

void TPlaylistForm::showEvent(QShowEvent* event)
{
    StudioDialog::showEvent(event);
    // Only the first show installs the filter, activates the editor, starts the tracker and draws;
    // a later show event leaves all of these as they are.
    if (!m_activated) {
        m_activated = true;
        qApp->installEventFilter(this);
        m_editor.FormActivate();
        m_timerTracker->start();
        refresh();
    }
}

void TPlaylistForm::hideEvent(QHideEvent* event)
{
    // The filter is removed and the tracker stopped before the base hide, so neither a tick nor F6
    // reaches the editor while the dialog is hidden.
    qApp->removeEventFilter(this);
    m_timerTracker->stop();
    StudioDialog::hideEvent(event);
}

bool TPlaylistForm::eventFilter(QObject* watched, QEvent* event)
{
    // Key preview: F6 leaves, whichever control has the focus.
    if (isFirstKeyPress(this, watched, event) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F6) {
        VrDemoButtonBackClick();
        // The press is consumed so the focused control does not get F6 as well.
        return true;
    }
    return StudioDialog::eventFilter(watched, event);
}

void TPlaylistForm::reject()
{
    // Escape and the window system leave the way "Back On Air" does.
    VrDemoButtonBackClick();
}

void TPlaylistForm::VrDemoButtonBackClick()
{
    // The timer stops before the editor is told, so no tick runs between leaving and the dialog
    // closing.
    m_timerTracker->stop();
    m_editor.VrDemoButtonBackClick();
    // Because reject also comes here, the dialog's result is Accepted on every way out.
    done(QDialog::Accepted);
}

void TPlaylistForm::refresh()
{
    // Showing reads the playlist, which another program may change at any time.
    m_editor.runForWindow([this] { showState(); });
}

// Reads every shown value in one pass: header texts, the selected item's fields, the memo, the
// break slider and its length, the message line, then the grid.
void TPlaylistForm::showState()
{
    showText(m_onAirArtist, m_editor.onAirArtist());
    showText(m_onAirTitle, m_editor.onAirTitle());
    showText(m_tracker, m_editor.tracker());
    showText(m_toCue, m_editor.toCue());
    // The selected item is copied once, so all detail fields come from the same item.
    const AudioItem row = m_editor.selected();
    for (const auto& [edit, field] : m_details)
        showText(edit, row.*field);
    if (m_info->toPlainText() != row.informat)
        m_info->setPlainText(row.informat);
    if (m_liveBreak->value() != m_editor.liveBreakSteps()) {
        // The blocker keeps this set from reaching setLiveBreakSteps and starting a nested
        // refresh.
        const QSignalBlocker block(m_liveBreak);
        m_liveBreak->setValue(m_editor.liveBreakSteps());
    }
    showText(m_liveBreakLength, m_editor.liveBreakLength());
    showText(m_message, m_editor.message());
    showGrid();
}

void TPlaylistForm::showGrid()
{
    // The lines are held in a local vector, so the loop indexes one snapshot.
    const std::vector<OnAirEditor::Line> lines = m_editor.lines();
    // Signals stay blocked for the whole rebuild, so setCurrentCell below does not run the
    // currentCellChanged handler and select the row again.
    const QSignalBlocker block(m_grid);
    // Resizing first drops the cells of removed rows and adds empty rows; the loop then creates
    // any missing items.
    if (m_grid->rowCount() != int(lines.size()))
        m_grid->setRowCount(int(lines.size()));
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const auto& line = lines[row];
        const std::array<const QString*, kColumns> texts = {&line.artist, &line.title, &line.type,
                                                            &line.time, &line.endType};
        for (int column = 0; column < kColumns; ++column) {
            auto* cell = m_grid->item(int(row), column);
            if (!cell) {
                cell = new QTableWidgetItem;
                m_grid->setItem(int(row), column, cell);
            }
            // Only changed texts are set, so a tick that changes nothing leaves the cells
            // untouched.
            if (cell->text() != *texts.at(std::size_t(column)))
                cell->setText(*texts.at(std::size_t(column)));
        }
    }
    const int selected = m_editor.selectedPosition();
    // A negative position leaves the grid's cursor where it is; otherwise the cursor follows the
    // editor and the row is scrolled into view.
    if (selected >= 0 && m_grid->currentRow() != selected) {
        m_grid->setCurrentCell(selected, 0);
        m_grid->scrollToItem(m_grid->item(selected, 0));
    }
}

} // namespace kelvo::tessaly
