/*
 * The main playlist editor window, a thin view over PlaylistEditorEngine. Every operator action
 * calls one engine method and then refresh(), which reads all the shown state back from the
 * engine: name, times, grid, sliders, players, lock and progress. While refresh() writes the
 * widgets, m_syncing is set, so the widgets' change signals do not send those values back into the
 * engine. Long engine jobs run in slices: refresh() restarts a zero-delay single-shot timer while
 * the engine reports a job running, and that timer's slice ends in another refresh(). Two
 * repeating timers drive the engine's fades and blinking.
 */
#include "playlist_editor/ui/TPlaylistEdForm.h"

#include "platform/dbase/Cursor.h"
#include "platform/ui/DarkStyle.h"
#include "platform/ui/DemoButton.h"
#include "platform/ui/LedLamp.h"
#include "platform/ui/LedNumber.h"
#include "platform/ui/LedSlider.h"
#include "platform/ui/LevelBar.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/WindowDrag.h"
#include "playlist_editor/engine/AutofillSetup.h"
#include "playlist_editor/engine/EditorDialogs.h"
#include "playlist_editor/engine/PlaylistEditorEngine.h"
#include "playlist_editor/ui/DialogParts.h"
#include "playlist_editor/ui/PlaylistGridModel.h"
#include "playlist_editor/ui/TAutofillForm.h"
#include "playlist_editor/ui/TEventForm.h"
#include "playlist_editor/ui/TGrpPlayForm.h"
#include "playlist_editor/ui/TImportForm.h"
#include "studio_common/Notifier.h"
#include "studio_common/PositionsFile.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>

namespace kelvo::runorder {
namespace {

// Fade steps run every 100 ms and the blink toggles every second. Each tick ends in refresh().
constexpr int kFadeMs = 100;
constexpr int kBlinkMs = 1000;

} // namespace

// m_printForm is owned through unique_ptr. The three dialogs are created with this window as their
// Qt parent, which deletes them with it.
TPlaylistEdForm::TPlaylistEdForm(PlaylistEditorEngine& engine, AutofillSetup& autofill,
                                 EditorDialogs& dialogs, dbase::Cursor& library, Notifier& notifier,
                                 const Clock& clock, const PositionsFile& positions,
                                 QWidget* parent)
    : StudioWindow(parent, Qt::FramelessWindowHint, Activation::DeferredFromShow), m_engine(engine),
      m_notifier(notifier), m_printForm(std::make_unique<TGrpPlayForm>(clock))
{
    dress(QStringLiteral("PlaylistEdForm"), QStringLiteral("Kelvo - Playlist Editor"),
          QSize(800, 600));
    WindowDrag::enable(this);

    // Handed to the dialogs so each file dialog asks the engine for its folder when it opens.
    const auto playlistFolder = [this] { return m_engine.playlistFolder(); };
    m_autofillForm = new TAutofillForm(autofill, notifier, playlistFolder, this);
    m_importForm = new TImportForm(notifier, playlistFolder, this);
    // The event form's picker returns nullopt when the library pick is declined, otherwise an
    // AudioItem read from the library cursor. dialogs and library are captured by reference, so
    // they must outlive this window.
    m_eventForm = new TEventForm(
        [&dialogs, &library]() -> std::optional<AudioItem> {
            if (!dialogs.pickLibraryItem())
                return std::nullopt;
            return readAudioItem(library);
        },
        this);

    // All widgets must exist before the timers fire and before the first refresh() below, which
    // writes to each of them.
    buildGrid();
    buildButtons();
    buildSliders();
    buildLiveBreakAndJump();
    buildPlayers();

    addTimer(QStringLiteral("TimerFade"), kFadeMs, TimerStart::WhenReady, [this] {
        m_engine.TimerFadeTimer();
        refresh();
    });
    addTimer(QStringLiteral("TimerBlink"), kBlinkMs, TimerStart::WhenReady, [this] {
        m_engine.TimerBlinkTimer();
        refresh();
    });
    // Each slice is started from the event loop, so the window system's
    // events and the operator's keys are handled between slices.
    m_timerJob = addTimer(QString(), 0, TimerStart::WhenAsked, [this] {
        m_engine.continueJob();
        refresh();
    });
    // Single-shot, so one refresh arms exactly one further slice and the job stops driving itself
    // once jobRunning() is false.
    m_timerJob->setSingleShot(true);
    previewKeys();
    keepPosition(QStringLiteral("Playlist211"), positions);
    refresh();
}

// Defined here, where TGrpPlayForm is a complete type, as the unique_ptr member's deleter
// requires.
TPlaylistEdForm::~TPlaylistEdForm() = default;

void TPlaylistEdForm::buildGrid()
{
    placeLabel(this, QStringLiteral("Kelvo - Playlist Editor"), {8, 6, 240, 20})
        ->setStyleSheet(QStringLiteral("color: #00C0FF; font-size: 13pt; font-weight: bold;"));
    placeLabel(this, QStringLiteral("Playlist Name"), {260, 10, 90, 16});
    m_name = placeEdit(this, "MaskEditComm", {350, 6, 220, 24});
    // textEdited fires only for the operator's typing, not for setText, so refresh() writing the
    // name does not loop back into the engine.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_engine.setPlaylistName(text); });
    m_timeCaption = placeLabel(this, QStringLiteral("Full Time:"), {580, 10, 70, 16});
    m_timeCaption->setObjectName(QStringLiteral("LabelTimeR"));
    m_fullTime = placeLedText(this, "FullTime", QStringLiteral("00:00:00"), {650, 4, 140, 28});

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridPlaylist"));
    m_grid->setGeometry(8, 38, 640, 330);
    m_model = new PlaylistGridModel(m_grid);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(18);
    m_grid->verticalHeader()->hide();
    // Start with the built-in item types. FormActivate fits the columns again with the engine's
    // item types.
    fitGridColumns(AutofillSetup::builtInTypes());
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // showGrid's setCurrentIndex emits this signal inside refresh(). m_syncing stops
                // that from moving the engine's record a second time.
                if (m_syncing || !current.isValid())
                    return;
                m_engine.gotoRow(m_model->recnoAt(current.row()));
                refresh();
            });
    // An overlay with the grid's own geometry. showLock makes it visible only while a rehearsal
    // runs.
    m_panelGrid = new QLabel(QStringLiteral("Rehearsal running - press STOP to edit"), this);
    m_panelGrid->setObjectName(QStringLiteral("PanelGrid"));
    m_panelGrid->setGeometry(m_grid->geometry());
    m_panelGrid->setAlignment(Qt::AlignCenter);
    m_panelGrid->setStyleSheet(QStringLiteral(
        "background: rgba(0, 32, 0, 200); color: #00FF00; font-size: 14pt; font-weight: bold;"));
    m_panelGrid->hide();

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("VrProgressBarAuto"));
    m_progress->setGeometry(12, 346, 632, 18);
    m_progress->setTextVisible(false);
    m_progress->hide();
}

void TPlaylistEdForm::fitGridColumns(const QStringList& itemTypes)
{
    // Times, end types, fade lengths and every item type shown whole;
    // ARTIST and TITLE share the rest of the width beside the vertical
    // scroll bar.
    constexpr int kPadding = 8;
    // Widths come from the grid's font, so a larger font widens the fixed columns.
    const QFontMetrics cells = m_grid->fontMetrics();
    const auto widest = [&](const QStringList& texts) {
        int width = 0;
        for (const QString& text : texts)
            width = std::max(width, cells.horizontalAdvance(text));
        return width;
    };
    QStringList types = itemTypes;
    types << QStringLiteral("Live") << QStringLiteral("Error");
    const int time = widest({QStringLiteral("00:00:00")});
    const int length = widest({QStringLiteral("20")});
    // One entry per model column: 0 artist and 1 title (sized below), then time, end type F or C,
    // time, item type, time, fade length, time, fade length. The loop reads contents[c] up to
    // columnCount() - 1, so the model may have at most ten columns.
    const int contents[] = {0,    0,
                            time, widest({QStringLiteral("F"), QStringLiteral("C")}),
                            time, widest(types),
                            time, length,
                            time, length};
    int fixed = 0;
    for (int c = 2; c < m_model->columnCount(); ++c) {
        // A column is at least as wide as its header. For example, a "00:00:00" 50 px wide gives
        // 58 unless the header hint is larger.
        const int width =
            std::max(contents[c] + kPadding, m_grid->horizontalHeader()->sectionSizeHint(c));
        m_grid->setColumnWidth(c, width);
        fixed += width;
    }
    const int room = m_grid->width() - 2 * m_grid->frameWidth() -
                     m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid);
    // Never below 16 px. An odd remainder goes to TITLE: 301 gives ARTIST 150 and TITLE 151.
    const int shared = std::max(room - fixed, 2 * kPadding);
    m_grid->setColumnWidth(0, shared / 2);
    m_grid->setColumnWidth(1, shared - shared / 2);
}

// Every engine action is followed by refresh(), so the window never shows state older than the
// last click.
void TPlaylistEdForm::act(void (PlaylistEditorEngine::*action)())
{
    (m_engine.*action)();
    refresh();
}

void TPlaylistEdForm::buildButtons()
{
    using E = PlaylistEditorEngine;
    struct Entry
    {
        const char* name;
        const char* caption;
        std::function<void()> click;
        bool locks;
    };
    const Entry entries[] = {
        {"VrDemoNew", "New Playlist", [this] { act(&E::VrDemoNewClick); }, true},
        {"VrDemoLoad", "Load Playlist", [this] { VrDemoLoadClick(); }, true},
        {"VrDemoSaveAs", "Save Playlist as", [this] { VrDemoSaveAsClick(); }, true},
        {"VrDemoNewItem", "Insert New Item", [this] { act(&E::VrDemoNewItemClick); }, true},
        {"VrDemoRemove", "Remove Item", [this] { act(&E::VrDemoRemoveClick); }, true},
        {"VrDemoMUp", "Move Up Item", [this] { act(&E::VrDemoMUpClick); }, true},
        {"VrDemoMDown", "Move Down Item", [this] { act(&E::VrDemoMDownClick); }, true},
        {"VrDemoDJBreak", "Insert DJ Break", [this] { act(&E::VrDemoDJBreakClick); }, true},
        {"VrDemoEvents", "Insert Event", [this] { VrDemoEventsClick(); }, true},
        {"VrDemoAutofill", "Autofill Playlist", [this] { VrDemoAutofillClick(); }, true},
        {"VrDemoImport", "Import Playlist", [this] { VrDemoImportClick(); }, true},
        {"VrDemoRecalculate", "Full Time", [this] { act(&E::VrDemoRecalculateClick); }, true},
        {"VrDemoButtonCurrent", "Current Time", [this] { act(&E::VrDemoButtonCurrentClick); },
         true},
        {"VrDemoPrint", "Print Playlist", [this] { VrDemoPrintClick(); }, true},
        {"VrDemoButtonAudioP", "Plugins Setup", {}, false},
        {"VrDemoButtonExit", "Exit", [this] { VrDemoButtonExitClick(); }, false},
    };
    // Buttons are 21 px apart from y 38. The sixteenth sits at y 353 and ends at 372, above the
    // START and STOP pair at 380.
    int y = 38;
    for (const Entry& e : entries) {
        DemoButton* b =
            placeButton(this, e.name, QString::fromLatin1(e.caption), {656, y, 136, 19});
        y += 21;
        if (e.click)
            connect(b, &QPushButton::clicked, this, e.click);
        else
            b->setEnabled(false); // the players have no plug-in menu of their own here
        // Entries marked as locking are disabled by showLock during a rehearsal or a job. Exit
        // stays usable, and START and STOP are never added to the list.
        if (e.locks)
            m_lockedButtons.push_back(b);
    }
    connect(placeButton(this, "VrDemoButtonStart", QStringLiteral("START"), {656, 380, 66, 40}),
            &QPushButton::clicked, this, [this] { act(&E::VrDemoButtonStartClick); });
    connect(placeButton(this, "VrDemoButtonStop", QStringLiteral("STOP"), {726, 380, 66, 40}),
            &QPushButton::clicked, this, [this] { act(&E::VrDemoButtonStopClick); });
}

LedSlider* TPlaylistEdForm::cueSlider(const char* name, const char* spinner, const QString& caption,
                                      QRect place, int maximum,
                                      void (PlaylistEditorEngine::*set)(int))
{
    // The caption label sits 16 px above the slider, at the same x.
    placeLabel(this, caption, {place.x(), place.y() - 16, 150, 16});
    auto* slider = new LedSlider(QString::fromLatin1(name), Qt::Horizontal, 0, maximum, 0, this);
    slider->setGeometry(place);
    connect(slider, &QSlider::valueChanged, this, [this, set](int value) {
        // showSliders sets these values during refresh(). The guard keeps that from calling the
        // setter again.
        if (m_syncing)
            return;
        (m_engine.*set)(value);
        refresh();
    });
    auto* spin = new Spinner(QString::fromLatin1(spinner), this);
    spin->setGeometry(place.right() + 4, place.y(), 40, place.height());
    // Each spinner click moves the slider by one step. QSlider clamps to its range, and a changed
    // value reaches the engine through valueChanged above.
    connect(spin, &Spinner::downClick, slider, [slider] { slider->setValue(slider->value() + 1); });
    connect(spin, &Spinner::upClick, slider, [slider] { slider->setValue(slider->value() - 1); });
    return slider;
}

void TPlaylistEdForm::buildSliders()
{
    using E = PlaylistEditorEngine;
    const struct
    {
        const char* name;
        const char* spinner;
        const char* caption;
        int maximum;
        void (E::*set)(int);
    } sliders[] = {
        {"VrScrollBarCueIn", "VrSpinnerCueIn", "CUE IN", 1, &E::setCueIn},
        {"VrScrollBarCueOut", "VrSpinnerCueOut", "CUE OUT", 1, &E::setCueOut},
        {"VrScrollBarSpIn", "VrSpinnerFadeIn", "FADE IN", 20, &E::setFadeInLength},
        {"VrScrollBarSpOut", "VrSpinnerFadeOut", "FADE OUT", 20, &E::setFadeOutLength},
    };
    // A two-by-two layout: i 0 at (8, 392), 1 at (328, 392), 2 at (8, 436), 3 at (328, 436). The
    // cue maximum of 1 is replaced by the engine's cueMaximum in showSliders.
    for (std::size_t i = 0; i < 4; ++i) {
        const int x = 8 + int(i % 2) * 320;
        const int y = 392 + int(i / 2) * 44;
        m_sliders[i] =
            cueSlider(sliders[i].name, sliders[i].spinner, QString::fromLatin1(sliders[i].caption),
                      {x, y, 180, 22}, sliders[i].maximum, sliders[i].set);
        m_sliderTexts[i] = placeLedText(this, "", QStringLiteral("00:00:00"), {x + 230, y, 80, 22});
    }
}

void TPlaylistEdForm::buildLiveBreakAndJump()
{
    placeLabel(this, QStringLiteral("DJ LIVE BREAK"), {8, 476, 150, 16});
    // The range runs from 1 to the engine's kLiveBreakSteps, starting at 15. The text beside it
    // shows the engine's liveBreakLength, not the position.
    m_liveBreak = new LedSlider(QStringLiteral("VrScrollBarLiveBreak"), Qt::Horizontal, 1,
                                PlaylistEditorEngine::kLiveBreakSteps, 15, this);
    m_liveBreak->setGeometry(8, 492, 180, 22);
    connect(m_liveBreak, &QSlider::valueChanged, this, [this](int position) {
        m_engine.setLiveBreakSlider(position);
        refresh();
    });
    auto* spinGoto = new Spinner(QStringLiteral("VrSpinnerGoto"), this);
    spinGoto->setGeometry(192, 492, 40, 22);
    connect(spinGoto, &Spinner::downClick, this,
            [this] { m_liveBreak->setValue(m_liveBreak->value() + 1); });
    connect(spinGoto, &Spinner::upClick, this,
            [this] { m_liveBreak->setValue(m_liveBreak->value() - 1); });
    m_liveBreakText =
        placeLedText(this, "MaskEditDJLive", QStringLiteral("00:02:30"), {238, 492, 80, 22});

    placeLabel(this, QStringLiteral("JUMPS  +/-CUE"), {328, 476, 150, 16});
    m_jumpText = placeLedText(this, "STime", QStringLiteral("10"), {328, 492, 40, 22});
    auto* spinCue = new Spinner(QStringLiteral("VrSpinnerCue"), this);
    spinCue->setGeometry(372, 492, 40, 22);
    connect(spinCue, &Spinner::downClick, this, [this] {
        // The step starts from the engine's current jump, not from the shown text, so it stays
        // right even if the text is stale.
        m_engine.setJump(m_engine.rehearsal().jump() + 1);
        refresh();
    });
    connect(spinCue, &Spinner::upClick, this, [this] {
        m_engine.setJump(m_engine.rehearsal().jump() - 1);
        refresh();
    });
    m_dynamic = new LedLamp(QColor(0xFFFF00), this);
    m_dynamic->setObjectName(QStringLiteral("VrUserDyn"));
    m_dynamic->setGeometry(430, 496, 14, 14);
    placeLabel(this, QStringLiteral("D"), {448, 494, 14, 16});
}

void TPlaylistEdForm::buildPlayers()
{
    const char* positions[] = {"TPlayer1", "TPlayer2", "TPlayer3"};
    const char* speakers[] = {"SpeakerOn1", "SpeakerOn2", "SpeakerOn3"};
    const char* gauges[] = {"VrGaugeVolume1", "VrGaugeVolume3", "VrGaugeVolume5"};
    const char* numbers[] = {"VrNumVolume1", "VrNumVolume2", "VrNumVolume3"};
    for (std::size_t i = 0; i < 3; ++i) {
        // Three columns 262 px apart, at x 8, 270 and 532.
        const int x = 8 + int(i) * 262;
        placeLabel(this, QStringLiteral("PLAYER %1").arg(i + 1), {x, 526, 70, 16});
        m_positions[i] =
            placeLedText(this, positions[i], QStringLiteral("00:00:00"), {x, 544, 84, 24});
        m_speakers[i] = placeLabel(this, QStringLiteral("\u266B"), {x + 88, 544, 20, 24});
        m_speakers[i]->setObjectName(QString::fromLatin1(speakers[i]));
        m_speakers[i]->setStyleSheet(QStringLiteral("color: #00FF00; font-size: 14pt;"));
        // Gauges take levels up to 1000. The number beside each gauge shows level / 10 in the
        // range 0 to 100, so a level of 735 shows 73.
        m_gauges[i] = new LevelBar(Qt::Horizontal, 1000, this);
        m_gauges[i]->setObjectName(QString::fromLatin1(gauges[i]));
        m_gauges[i]->setGeometry(x + 112, 548, 90, 16);
        m_volumes[i] = new LedNumber(3, 0, 100, 0, this);
        m_volumes[i]->setObjectName(QString::fromLatin1(numbers[i]));
        m_volumes[i]->setGeometry(x + 206, 542, 48, 28);
    }
}

void TPlaylistEdForm::FormActivate()
{
    // Activation does nothing after the engine has started or once the window is closing, so it
    // runs its set-up once.
    if (m_engine.started() || closing())
        return;
    if (endsProgram(m_engine.FormActivate()))
        return;
    m_name->setText(m_engine.playlistName());
    try {
        // A failure here is reported, but the window still becomes ready and refreshes with the
        // built-in column widths.
        fitGridColumns(m_engine.itemTypes());
    } catch (const std::exception& e) {
        m_notifier.error(QString::fromUtf8(e.what()));
    }
    ready();
    refresh();
}

// Key preview: the rehearsal keys work whichever control of the window has
// the focus; "0" still reaches that control.
bool TPlaylistEdForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses aimed at this window or one of its descendants are examined. Returning true
    // swallows the key.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if ((widget == this || isAncestorOf(widget)) && handleKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TPlaylistEdForm::handleKey(QKeyEvent* key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter) {
        // Return and keypad Enter always start the rehearsal and never reach the focused control.
        act(&PlaylistEditorEngine::VrDemoButtonStartClick);
        return true;
    }
    const bool keypadZero = (key->modifiers() & Qt::KeypadModifier) && key->key() == Qt::Key_0;
    // Ctrl with keypad 0 is matched by key code because the key's text may not be "0" with Ctrl
    // held. Both paths return false, so the key is still delivered.
    if (key->text() == QLatin1String("0") ||
        ((key->modifiers() & Qt::ControlModifier) && keypadZero))
        act(&PlaylistEditorEngine::VrDemoButtonStopClick);
    return false;
}

bool TPlaylistEdForm::mayClose()
{
    // Asked, then the name and the rotation memory written.
    return m_engine.VrDemoButtonExitClick();
}

void TPlaylistEdForm::keepWithoutAsking()
{
    m_engine.closeWithoutAsking();
}

void TPlaylistEdForm::closeDown()
{
    m_engine.FormClose();
}

void TPlaylistEdForm::VrDemoButtonExitClick()
{
    if (!m_engine.VrDemoButtonExitClick())
        return;
    // Marked as closing before close(), so FormActivate and continueJobLater stop acting while the
    // window goes down.
    setClosing();
    close();
}

void TPlaylistEdForm::VrDemoLoadClick()
{
    if (!m_engine.editable())
        return;
    QFileDialog dialog(this, QStringLiteral("Load Kelvo Playlist"), m_engine.playlistFolder(),
                       QStringLiteral("*.dbf"));
    dialog.setObjectName(QStringLiteral("OpenDialogPlaylist"));
    dialog.setDefaultSuffix(QStringLiteral("dbf"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(QStringLiteral("*.dbf"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_engine.loadPlaylist(dialog.selectedFiles().first());
    // The name is read back even after a cancelled dialog, which also brings it in line with the
    // engine.
    m_name->setText(m_engine.playlistName());
    refresh();
}

void TPlaylistEdForm::VrDemoSaveAsClick()
{
    if (!m_engine.editable())
        return;
    QFileDialog dialog(this, QStringLiteral("Save Kelvo Playlist"), m_engine.playlistFolder(),
                       QStringLiteral("*.dbf"));
    dialog.setObjectName(QStringLiteral("SaveDialogPlaylist"));
    dialog.setDefaultSuffix(QStringLiteral("dbf"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(m_engine.playlistName() + QStringLiteral(".dbf"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_engine.saveAs(dialog.selectedFiles().first());
    refresh();
}

void TPlaylistEdForm::VrDemoEventsClick()
{
    // The event dialog opens only when prepareEvent() agrees, and its choice is handed over only
    // on Accepted.
    if (m_engine.prepareEvent() && m_eventForm->exec() == QDialog::Accepted)
        m_engine.requestEvent(m_eventForm->event(), m_eventForm->seconds());
    refresh();
}

void TPlaylistEdForm::VrDemoAutofillClick()
{
    // The editable() check comes first, so the dialog never opens while the engine refuses edits.
    if (m_engine.editable() && m_autofillForm->exec() == QDialog::Accepted)
        m_engine.requestAutofill(m_autofillForm->request());
    refresh();
}

void TPlaylistEdForm::VrDemoImportClick()
{
    if (m_engine.editable() && m_importForm->exec() == QDialog::Accepted)
        m_engine.requestImport(m_importForm->structure(), m_importForm->file());
    refresh();
}

void TPlaylistEdForm::VrDemoPrintClick()
{
    if (!m_engine.editable())
        return;
    // The rows and the name and time are read from the engine before the preview opens, and the
    // window is refreshed first.
    const auto rows = m_engine.printRows();
    refresh();
    m_printForm->preview(rows, m_engine.playlistName(), m_engine.fullTime(), this);
}

void TPlaylistEdForm::refresh()
{
    // Widgets written from here on emit change signals. The handlers test m_syncing and ignore
    // them until the flag is cleared.
    m_syncing = true;
    // The name is left alone while its edit has focus, so the engine's copy never overwrites what
    // the operator is typing.
    if (!m_name->hasFocus() && m_name->text() != m_engine.playlistName())
        m_name->setText(m_engine.playlistName());
    m_timeCaption->setText(m_engine.timeCaption());
    m_fullTime->setText(m_engine.fullTime());
    m_liveBreakText->setText(m_engine.liveBreakLength());
    m_jumpText->setText(QString::number(m_engine.rehearsal().jump()));
    m_dynamic->setLit(m_engine.rehearsal().measuring());
    showGrid();
    showSliders();
    showPlayers();
    showLock();
    showProgress();
    m_syncing = false;
    // Runs after m_syncing is cleared, so the next slice's own refresh() starts from a clean
    // state.
    continueJobLater();
}

void TPlaylistEdForm::continueJobLater()
{
    // start() on the single-shot timer re-arms it. Once the job ends or closing begins, the slices
    // simply stop.
    if (m_engine.jobRunning() && !closing())
        m_timerJob->start();
}

void TPlaylistEdForm::showProgress()
{
    const auto progress = m_engine.progress();
    m_progress->setVisible(progress.has_value());
    if (!progress)
        return;
    // The upper bound is at least 1. A maximum of 0 gives the range 0 to 1, and a value of 5 with
    // a maximum of 3 shows 3.
    const int value = std::clamp(progress->value, 0, std::max(progress->maximum, 1));
    // When nothing changed, the bar is not repainted on every refresh.
    if (m_progress->maximum() == progress->maximum && m_progress->value() == value)
        return;
    m_progress->setRange(0, std::max(progress->maximum, 1));
    m_progress->setValue(value);
    // Shown at once: the next slice may start before the window's own repaint.
    m_progress->repaint();
}

void TPlaylistEdForm::showGrid()
{
    dbase::Cursor* working = m_engine.working();
    const dbase::Table* table = working && working->isOpen() ? working->table() : nullptr;
    const std::uint64_t change = table ? table->changeCount() : 0;
    // A reload happens only when the working table or its change count differs from what was last
    // shown. A closed or missing cursor counts as a null table with count 0.
    if (table != m_shownTable || change != m_shownChange) {
        m_model->reload(working);
        m_shownTable = table;
        m_shownChange = change;
    }
    // A record that the model does not hold gives -1, and the grid's selection is then left as it
    // is.
    const int row = working && working->isOpen() ? m_model->rowOf(working->recNo()) : -1;
    if (row >= 0 && m_grid->currentIndex().row() != row) {
        m_grid->setCurrentIndex(m_model->index(row, 0));
        m_grid->scrollTo(m_model->index(row, 0));
    }
}

void TPlaylistEdForm::showSliders()
{
    const PlaylistEditorEngine::Sliders& s = m_engine.sliders();
    const int values[] = {s.cueIn, s.cueOut, s.fadeIn, s.fadeOut};
    for (std::size_t i = 0; i < 4; ++i) {
        // The maximum is set before the value so the new value is not clamped to the previous
        // record's maximum.
        if (i < 2)
            m_sliders[i]->setMaximum(s.cueMaximum);
        m_sliders[i]->setValue(values[i]);
        // Cue values are shown as times and fade lengths as plain numbers.
        m_sliderTexts[i]->setText(i < 2 ? editorTimeText(values[i]) : QString::number(values[i]));
    }
    m_liveBreak->setValue(m_engine.liveBreakSlider());
}

void TPlaylistEdForm::showPlayers()
{
    const Rehearsal& rehearsal = m_engine.rehearsal();
    for (std::size_t i = 0; i < 3; ++i) {
        // The engine numbers players from 1, while the widget arrays are indexed from 0.
        const int n = int(i) + 1;
        m_positions[i]->setText(rehearsal.positionText(n));
        m_speakers[i]->setVisible(rehearsal.speakerOn(n));
        m_gauges[i]->setValue(rehearsal.level(n));
        m_volumes[i]->setValue(rehearsal.level(n) / 10);
    }
}

void TPlaylistEdForm::showLock()
{
    const bool rehearsing = m_engine.rehearsal().running();
    const bool locked = rehearsing || m_engine.jobRunning();
    // Widgets are touched only when the lock or rehearsal state flips, not on every timer refresh.
    if (locked == m_locked && rehearsing == m_rehearsing)
        return;
    m_locked = locked;
    m_rehearsing = rehearsing;
    m_panelGrid->setVisible(rehearsing);
    m_grid->setEnabled(!locked);
    for (DemoButton* b : m_lockedButtons)
        b->setEnabled(!locked);
}

} // namespace kelvo::runorder
