/*
 * The audio manager's main window. Line edits and combos are bound to fields of the engine's
 * library cursor, and sliders set the fade lengths, cue in, cue out, intro and goto marks. A grid
 * shows library rows and buttons drive the engine. Nearly every action goes through run(), which
 * reports errors through the notifier and then repaints the record and marks from the engine with
 * showMarks; m_showing and signal blockers keep that repaint from writing back. A 100 ms timer
 * follows playback, button states and filter waits, and a 10 ms timer drives the batch import. The
 * engine is started in FormActivate, and the file and type dialogs can be replaced through the
 * chooser setters.
 */
#include "audio_manager/ui/TManagerForm.h"

#include "audio_manager/engine/ManagerEngine.h"
#include "audio_manager/ui/TLoadForm.h"
#include "audio_manager/ui/TMP3TagForm.h"
#include "library_search/engine/LibraryRowsModel.h"
#include "library_search/ui/TSearchEngineForm.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/ui/DarkStyle.h"
#include "platform/ui/DemoButton.h"
#include "platform/ui/LedLamp.h"
#include "platform/ui/LedNumber.h"
#include "platform/ui/LedSlider.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/WindowDrag.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/StudioStartup.h"
#include "studio_common/TimeText.h"
#include "studio_common/ui/TSplashForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <utility>

namespace kelvo::shelfmark {
namespace {

// Width of the library's type field, in characters.
constexpr int kTypeWidth = 12;

// Each entry is "label (pattern)"; the last entry matches any file.
const char kFileFilter[] =
    "*.mp3 (*.mp3);;*.mp2 (*.mp2);;*.wav (*.wav);;*.wa (*.wa);;*.wma (*.wma);;*.asf (*.asf);;"
    "*.snd (*.snd);;*.mid (*.mid);;*.au (*.au);;*.mpg (*.mpg);;*.asx (*.asx);;Other Audio (*)";

QLineEdit* makeEdit(const char* name, bool readOnly, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    return edit;
}

QLabel* caption(const char* text, QWidget* parent)
{
    return new QLabel(QString::fromLatin1(text), parent);
}

// Signals are blocked so a repaint never reaches the engine. A maximum of -1 keeps the current
// range, as the fixed 0–20 fade sliders need. The maximum is set before the value, so the value is
// not clamped to the old range: with the old maximum 0, a value of 120 would become 0.
void setSlider(QSlider* slider, int maximum, int value)
{
    const QSignalBlocker blocker(slider);
    if (maximum >= 0)
        slider->setMaximum(maximum);
    slider->setValue(value);
}

// showMarks runs after every action and timer tick. Skipping the focused edit keeps the repaint
// from overwriting what the operator is typing, and skipping equal text keeps the cursor position.
void setText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text && !edit->hasFocus())
        edit->setText(text);
}

} // namespace

TManagerForm::TManagerForm(Parts parts, QWidget* parent)
    : StudioWindow(parent, {}, Activation::Deferred), m_parts(std::move(parts))
{
    setObjectName(QStringLiteral("ManagerForm"));
    setWindowTitle(QStringLiteral("Kelvo - Audio Manager Version 2.2"));
    applyDarkStyle(this);
    WindowDrag::enable(this);
    buildControls();
    buildLayout();
    connectControls();
    connectSliders();
    // The default file chooser is a multi-selection of existing files starting in the given
    // folder; cancelling gives an empty list.
    m_chooseFiles = [this](const QString& folder) {
        QFileDialog dialog(this,
                           QStringLiteral("Load Kelvo Audio Files (Multiple Selections Allowed)"),
                           folder, QString::fromLatin1(kFileFilter));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setOption(QFileDialog::ReadOnly, false);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    };
    // The type is returned however the dialog was closed, since the result of exec is not checked.
    m_chooseType = [this] {
        TLoadForm form(this, typesFile());
        form.exec();
        return form.typeText();
    };
    m_parts.engine.setChanged([this] { showMarks(); });
    // A path failure ends the import's progress display before the explanation is shown modally.
    m_parts.engine.setPathFailure([this](const QString& path) {
        m_fileProgress->hide();
        m_labelItems->hide();
        TPathFailForm(this, path, m_parts.engine.import().audioFolders()).exec();
    });
    addTimer(QString(), 100, TimerStart::Now, [this] { TimerTrackerTimer(); });
    addTimer(QString(), 10, TimerStart::Now, [this] { TimerGetStatusTimer(); });
    resize(980, 600);
    keepPosition(QStringLiteral("AudioManager211"), m_parts.positions);
    previewKeys();
}

TManagerForm::~TManagerForm() = default;

// Replaces the file dialog; the function receives the first audio folder and returns the chosen
// paths.
void TManagerForm::setFileChooser(std::function<QStringList(const QString&)> chooser)
{
    m_chooseFiles = std::move(chooser);
}

void TManagerForm::setTypeChooser(std::function<QString()> chooser)
{
    m_chooseType = std::move(chooser);
}

void TManagerForm::buildControls()
{
    // In this order: the order the keyboard's focus takes.
    buildRecordControls();
    buildMarkControls();
    buildLibraryControls();
}

void TManagerForm::buildRecordControls()
{
    m_artist = makeEdit("DBEditArtist", false, this);
    m_title = makeEdit("DBEditTitle", false, this);
    m_album = makeEdit("DBEditAlbum", false, this);
    m_year = makeEdit("DBEditYear", false, this);
    m_comment = makeEdit("DBEditComment", false, this);
    // An edit takes no more than its field keeps.
    for (QLineEdit* edit : {m_artist, m_title, m_album, m_comment})
        edit->setMaxLength(30);
    m_year->setMaxLength(4);
    m_info = new QPlainTextEdit(this);
    m_info->setObjectName(QStringLiteral("DBMemoInfo"));
    m_info->setMaximumHeight(60);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("DBComboBoxType"));
    m_type->setEditable(true);
    // Wide enough for a whole type of the field's 12 characters, in the
    // edit and in its list.
    m_type->setMinimumContentsLength(kTypeWidth);
    m_type->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_endType = new QComboBox(this);
    m_endType->setObjectName(QStringLiteral("DBComboBoxEType"));
    m_endType->addItems({QStringLiteral("F"), QStringLiteral("C")});
    m_name = makeEdit("DBEditName", true, this);
    m_typeShown = makeEdit("DBEditTypeS", true, this);
    m_time = makeEdit("DBEditTime", true, this);
    m_fadeInSp = makeEdit("DBEditFadeInSp", true, this);
    m_fadeOutSp = makeEdit("DBEditFadeOutSp", true, this);
    m_fadeInPos = makeEdit("DBEditFadeInPos", true, this);
    m_fadeOutPos = makeEdit("DBEditFadeOutPos", true, this);
    m_intro = makeEdit("DBEditIntro", true, this);
}

void TManagerForm::buildMarkControls()
{
    // Fade lengths range 0–20. The position sliders keep a maximum of 0 until showMarks sets the
    // engine's maximum.
    m_sliderFadeInSp =
        new LedSlider(QStringLiteral("VrSliderFINSp"), Qt::Horizontal, 0, 20, 0, this);
    m_sliderFadeOutSp =
        new LedSlider(QStringLiteral("VrSliderFOUTSp"), Qt::Horizontal, 0, 20, 0, this);
    m_sliderCueIn = new LedSlider(QStringLiteral("VrSliderFINPos"), Qt::Horizontal, 0, 0, 0, this);
    m_sliderCueOut =
        new LedSlider(QStringLiteral("VrSliderFOUTPos"), Qt::Horizontal, 0, 0, 0, this);
    m_sliderIntro = new LedSlider(QStringLiteral("VrSliderIntro"), Qt::Horizontal, 0, 0, 0, this);
    m_sliderGoto = new LedSlider(QStringLiteral("VrSliderGoto"), Qt::Horizontal, 0, 0, 0, this);
    m_gotoText = makeEdit("MaskEditGoTo", true, this);
    m_tracker = makeEdit("MaskEditTracker", true, this);
    m_tracker->setText(QStringLiteral("00:00:00"));
    m_trackerGauge = new QProgressBar(this);
    m_trackerGauge->setObjectName(QStringLiteral("VrGaugeTracker"));
    m_trackerGauge->setTextVisible(false);
    m_volumeGauge = new QProgressBar(this);
    m_volumeGauge->setObjectName(QStringLiteral("VrGaugeVolume"));
    // The gauge runs 0–1000 and the number shows the volume divided by 10, so 735 shows as 73.
    m_volumeGauge->setRange(0, 1000);
    m_volumeGauge->setTextVisible(false);
    m_volumeNumber = new LedNumber(3, 0, 100, 0, this);
    m_volumeNumber->setObjectName(QStringLiteral("VrNumVolume"));
    m_speaker = new QLabel(QStringLiteral("\u266B"), this);
    m_speaker->setObjectName(QStringLiteral("SpeakerOn"));
    // The note sign is shown only while playing, as set by the tracker timer.
    m_speaker->hide();
}

void TManagerForm::buildLibraryControls()
{
    m_itemCount = new LedNumber(7, 0, 9999999, 0, this);
    m_itemCount->setObjectName(QStringLiteral("VrNumItem"));
    m_dynamicLamp = new LedLamp(QColor(0xFF0000), this);
    m_dynamicLamp->setObjectName(QStringLiteral("VrUserDyn"));
    m_dynamicLamp->setToolTip(QStringLiteral("D"));
    m_fileProgress = new QProgressBar(this);
    m_fileProgress->setObjectName(QStringLiteral("VrProgressBarFile"));
    // The row keeps its place while hidden, so the window never changes size.
    QSizePolicy keep = m_fileProgress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_fileProgress->setSizePolicy(keep);
    m_fileProgress->hide();
    m_labelItems = new QLabel(this);
    m_labelItems->setObjectName(QStringLiteral("LabelItems"));
    m_labelItems->hide();
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("GridLibrary"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(18);
    // Rows are read-only and the grid takes no keyboard focus, so the keys stay with the edits and
    // previewKey.
    m_grid->setFocusPolicy(Qt::NoFocus);
}

void TManagerForm::buildLayout()
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* heading = new QLabel(QStringLiteral("Kelvo - Audio Manager   V 2.2"), this);
    heading->setObjectName(QStringLiteral("LabelVersion"));
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 3);
    heading->setFont(font);
    layout->addWidget(heading, 0, 0, 1, 2);
    layout->addWidget(buildRecordPanel(), 1, 0);
    // The grid spans both left-hand rows; the record and marks panels stack to its left, in a 3:2
    // width ratio.
    layout->addWidget(m_grid, 1, 1, 2, 1);
    layout->addWidget(buildMarksPanel(), 2, 0);
    layout->addWidget(buildButtonPanel(), 3, 0, 1, 2);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
}

QWidget* TManagerForm::buildRecordPanel()
{
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    const QList<QPair<const char*, QWidget*>> rows = {
        {"ARTIST", m_artist},   {"TITLE", m_title}, {"ALBUM", m_album}, {"YEAR", m_year},
        {"COMMENT", m_comment}, {"FILE", m_name},   {"INFO", m_info}};
    int row = 0;
    for (const auto& [text, widget] : rows) {
        grid->addWidget(caption(text, panel), row, 0);
        grid->addWidget(widget, row++, 1, 1, 5);
    }
    grid->addWidget(caption("TYPE", panel), row, 0);
    grid->addWidget(m_type, row, 1);
    grid->addWidget(m_typeShown, row, 2);
    grid->addWidget(caption("END", panel), row, 3);
    grid->addWidget(m_endType, row, 4);
    auto* add =
        new DemoButton(QStringLiteral("VrDemoButtonAdd"), QStringLiteral("Add Type"), panel);
    auto* remove =
        new DemoButton(QStringLiteral("VrDemoRType"), QStringLiteral("Remove Type"), panel);
    connect(add, &DemoButton::clicked, this, &TManagerForm::VrDemoButtonAddClick);
    connect(remove, &DemoButton::clicked, this, &TManagerForm::VrDemoRTypeClick);
    auto* typeButtons = new QHBoxLayout;
    typeButtons->addWidget(add);
    typeButtons->addWidget(remove);
    // The buttons go on the row below the type row, sharing it with the time.
    grid->addLayout(typeButtons, ++row, 1, 1, 3);
    grid->addWidget(caption("TIME", panel), row, 4);
    grid->addWidget(m_time, row, 5);
    return panel;
}

QWidget* TManagerForm::buildMarksPanel()
{
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    struct Line
    {
        const char* label;
        QSlider* slider;
        const char* spinner;
        QLineEdit* display;
    };
    const QList<Line> lines = {{"FADE IN", m_sliderFadeInSp, "VrSpinner5", m_fadeInSp},
                               {"FADE OUT", m_sliderFadeOutSp, "VrSpinner1", m_fadeOutSp},
                               {"CUE IN", m_sliderCueIn, "VrSpinner2", m_fadeInPos},
                               {"CUE OUT", m_sliderCueOut, "VrSpinner3", m_fadeOutPos},
                               {"INTRO", m_sliderIntro, "VrSpinner4", m_intro},
                               {"GOTO", m_sliderGoto, "VrSpinner6", m_gotoText}};
    int row = 0;
    for (const Line& line : lines) {
        auto* spinner = new Spinner(QString::fromLatin1(line.spinner), panel);
        QSlider* slider = line.slider;
        connect(spinner, &Spinner::upClick, slider,
                [slider] { slider->setValue(slider->value() - 1); });
        connect(spinner, &Spinner::downClick, slider,
                [slider] { slider->setValue(slider->value() + 1); });
        grid->addWidget(caption(line.label, panel), row, 0);
        grid->addWidget(slider, row, 1);
        grid->addWidget(spinner, row, 2);
        grid->addWidget(line.display, row++, 3);
    }
    grid->addWidget(caption("Tracker", panel), row, 0);
    grid->addWidget(m_trackerGauge, row, 1);
    grid->addWidget(m_speaker, row, 2);
    grid->addWidget(m_tracker, row++, 3);
    grid->addWidget(caption("VOLUME", panel), row, 0);
    grid->addWidget(m_volumeGauge, row, 1);
    grid->addWidget(m_volumeNumber, row++, 3);
    grid->addWidget(caption("FILTERED", panel), row, 0);
    grid->addWidget(m_itemCount, row, 1);
    auto* lamp = new QHBoxLayout;
    lamp->addWidget(caption("D", panel));
    lamp->addWidget(m_dynamicLamp);
    grid->addLayout(lamp, row++, 2);
    grid->addWidget(m_fileProgress, row, 1);
    grid->addWidget(m_labelItems, row, 3);
    return panel;
}

QWidget* TManagerForm::buildButtonPanel()
{
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto button = [panel](const char* name, const char* text) {
        return new DemoButton(QString::fromLatin1(name), QString::fromLatin1(text), panel);
    };
    m_recordButtons = {button("VrDemoButtonNew", "Insert New Items"),
                       button("VrDemoButtonRemove", "Remove Item"),
                       button("VrDemoButtonTagEditor", "MP3 Tag Editor"),
                       button("VrDemoButtonWriteTag", "Write to MP3 Tag"),
                       button("VrDemoButtonFilterNew", "Filter New Files"),
                       button("VrDemoButtonSearch", "Search Engine"),
                       button("VrDemoButtonReset", "Reset && Refresh"),
                       button("VrDemoButtonPrior", "Prior (F5)"),
                       button("VrDemoButtonNext", "Next (F6)"),
                       button("VrDemoButtonSave", "Save Item")};
    // Kept apart because only these two depend on the record being an MP3.
    m_tagEditorButton = m_recordButtons[2];
    m_writeTagButton = m_recordButtons[3];
    m_exitButton = button("VrDemoButtonExit", "Exit");
    m_markButtons = {button("VrDemoButtonCueIn", "Set Cue In (F1)"),
                     button("VrDemoButtonCueOut", "Set Cue Out (F2)"),
                     button("VrDemoButtonIntro", "Set Intro (F3)"),
                     button("VrDemoButtonGoto", "Goto Position (F4)")};
    const QList<DemoButton*> player = {button("VrDemoButtonStart", "START"),
                                       button("VrDemoButtonStop", "STOP"),
                                       button("VrDemoButtonAudioP", "Plugins Setup")};
    // Buttons flow six to a row. The ten record buttons fill row 0 and four places of row 1, marks
    // and player continue from index 10, and the exit button at index 17 lands in row 2, column 5.
    int column = 0;
    for (DemoButton* b : m_recordButtons)
        grid->addWidget(b, column / 6, column % 6), ++column;
    for (DemoButton* b : m_markButtons + player)
        grid->addWidget(b, column / 6, column % 6), ++column;
    grid->addWidget(m_exitButton, column / 6, column % 6);
    return panel;
}

void TManagerForm::connectControls()
{
    connectRecordControls();
    connectButtons();
}

void TManagerForm::connectRecordControls()
{
    // textEdited reacts only to typing, so showRecord's setText writes nothing back. The field
    // names are string literals and outlive the lambdas.
    const auto bind = [this](QLineEdit* edit, const char* field) {
        connect(edit, &QLineEdit::textEdited, this,
                [this, field](const QString& text) { editField(field, text); });
    };
    bind(m_artist, "ARTIST");
    bind(m_title, "TITLE");
    bind(m_album, "ALBUM");
    bind(m_year, "YEAR");
    bind(m_comment, "COMMENT");
    connect(m_info, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires on setPlainText; focus marks the change as typed.
        if (m_info->hasFocus())
            editField("INFORMAT", m_info->toPlainText());
    });
    connect(m_type, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // The engine may alter the typed text. An altered text replaces the edit with signals
        // blocked, and nothing is written on that change; otherwise the text is written unless a
        // repaint is setting it.
        const QString kept = m_parts.engine.acceptTypeText(text);
        if (kept != text) {
            const QSignalBlocker blocker(m_type);
            m_type->setEditText(kept);
        } else if (!m_showing) {
            editField("TYPE", text);
        }
    });
    connect(m_endType, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!m_showing)
            editField("ENDTYPE", text);
    });
    connect(m_grid, &QTableView::clicked, this,
            [this](const QModelIndex& index) { gridRowChosen(index.row()); });
}

void TManagerForm::connectButtons()
{
    // Buttons are found by object name, so the names here must match those in the panels. Each
    // action runs through run and is followed by a repaint.
    const auto click = [this](const char* name, auto action) {
        auto* b = findChild<DemoButton*>(QString::fromLatin1(name));
        connect(b, &DemoButton::clicked, this, [this, action] { run(action); });
    };
    ManagerEngine& e = m_parts.engine;
    click("VrDemoButtonNew", [this] { VrDemoButtonNewClick(); });
    click("VrDemoButtonRemove", [this, &e] {
        // The grid is reloaded so the removed row disappears from the view.
        e.removeItem();
        reloadGrid();
    });
    click("VrDemoButtonTagEditor", [this] { VrDemoButtonTagEditorClick(); });
    click("VrDemoButtonWriteTag", [&e] { e.writeTag(); });
    click("VrDemoButtonFilterNew", [this, &e] {
        e.filterNew();
        reloadGrid();
    });
    click("VrDemoButtonSearch", [this] { VrDemoButtonSearchClick(); });
    click("VrDemoButtonReset", [this, &e] {
        e.reset();
        reloadGrid();
    });
    click("VrDemoButtonPrior", [&e] { e.prior(); });
    click("VrDemoButtonNext", [&e] { e.next(); });
    click("VrDemoButtonSave", [this, &e] {
        e.saveItem();
        reloadGrid();
    });
    click("VrDemoButtonExit", [this] { VrDemoButtonExitClick(); });
    // Mark indices 0, 1 and 2 are cue in, cue out and intro, the same as F1–F3 in previewKey.
    click("VrDemoButtonCueIn", [&e] { e.markAtTracker(0); });
    click("VrDemoButtonCueOut", [&e] { e.markAtTracker(1); });
    click("VrDemoButtonIntro", [&e] { e.markAtTracker(2); });
    click("VrDemoButtonGoto", [&e] { e.gotoPosition(); });
    click("VrDemoButtonStart", [&e] { e.start(); });
    click("VrDemoButtonStop", [&e] { e.stop(); });
    // The GStreamer player has no effects plug-ins to set up.
    findChild<QWidget*>(QStringLiteral("VrDemoButtonAudioP"))->setEnabled(false);
}

void TManagerForm::connectSliders()
{
    ManagerEngine& e = m_parts.engine;
    const auto follow = [this](QSlider* slider, auto action) {
        // The repaint that run performs sets sliders with signals blocked, so a slider move does
        // not loop back into the engine.
        connect(slider, &QSlider::valueChanged, this, [this, action](int value) {
            if (!m_showing)
                run([&, value] { action(value); });
        });
    };
    follow(m_sliderFadeInSp, [&e](int v) { e.setFadeInLength(v); });
    follow(m_sliderFadeOutSp, [&e](int v) { e.setFadeOutLength(v); });
    follow(m_sliderCueIn, [&e](int v) { e.setCueIn(v); });
    follow(m_sliderCueOut, [&e](int v) { e.setCueOut(v); });
    follow(m_sliderIntro, [&e](int v) { e.setIntro(v); });
    follow(m_sliderGoto, [&e](int v) { e.setGotoPosition(v); });
}

// Writes only into the current record on an open, non-empty cursor; posting is left to Save Item
// or a move.
void TManagerForm::editField(const char* field, const QString& text)
{
    run([&] {
        dbase::Cursor& library = m_parts.engine.library();
        if (library.isOpen() && !library.isEmpty())
            library.setFieldText(QString::fromLatin1(field), text);
    });
}

void TManagerForm::showRecord()
{
    dbase::Cursor& library = m_parts.engine.library();
    // A closed or empty cursor blanks every field instead of reading it.
    const bool has = library.isOpen() && !library.isEmpty();
    const auto field = [&](const char* name) {
        return has ? library.fieldText(QString::fromLatin1(name)) : QString();
    };
    setText(m_artist, field("ARTIST"));
    setText(m_title, field("TITLE"));
    setText(m_album, field("ALBUM"));
    setText(m_year, field("YEAR"));
    setText(m_comment, field("COMMENT"));
    if (!m_info->hasFocus() && m_info->toPlainText() != field("INFORMAT"))
        m_info->setPlainText(field("INFORMAT"));
    if (!m_type->hasFocus())
        m_type->setEditText(field("TYPE"));
    m_endType->setCurrentText(field("ENDTYPE"));
    setText(m_name, field("MPNAME"));
    setText(m_typeShown, field("TYPE"));
    setText(m_time, field("TIME"));
    setText(m_fadeInSp, field("FADEINSP"));
    setText(m_fadeOutSp, field("FADEOUTSP"));
    setText(m_fadeInPos, field("FADEINPOS"));
    setText(m_fadeOutPos, field("FADEOUTPOS"));
    setText(m_intro, field("INTRO1"));
    // The grid selection follows the record. rowOf gives -1 for a record outside the rows shown,
    // and the index is set only when it differs, so an unchanged row is left alone.
    if (m_rows && has) {
        const int row = m_rows->rowOf(library.recNo());
        if (row >= 0 && m_grid->currentIndex().row() != row)
            m_grid->setCurrentIndex(m_rows->index(row, 0));
    }
}

void TManagerForm::showMarks()
{
    // Held true for the whole repaint, so the type, end-type and slider handlers ignore their own
    // signals.
    m_showing = true;
    showRecord();
    const ManagerEngine::Marks& marks = m_parts.engine.marks();
    setSlider(m_sliderFadeInSp, -1, marks.fadeInLength);
    setSlider(m_sliderFadeOutSp, -1, marks.fadeOutLength);
    setSlider(m_sliderCueIn, marks.maximum, marks.cueIn);
    setSlider(m_sliderCueOut, marks.maximum, marks.cueOut);
    setSlider(m_sliderIntro, marks.maximum, marks.intro);
    setSlider(m_sliderGoto, marks.maximum, marks.gotoPosition);
    m_gotoText->setText(secondsToTimeText(marks.gotoPosition));
    m_tracker->setText(m_parts.engine.trackerText());
    // The range is at least 0–1, valid even for an empty file. With a maximum of 0 and a tracker
    // of 5, the gauge shows 0 of 1.
    m_trackerGauge->setRange(0, std::max(1, marks.maximum));
    m_trackerGauge->setValue(std::min(marks.tracker, marks.maximum));
    m_volumeGauge->setValue(m_parts.engine.volume());
    m_volumeNumber->setValue(m_parts.engine.volume() / 10);
    m_itemCount->setValue(m_parts.engine.itemCount());
    m_dynamicLamp->setLit(m_parts.engine.import().dynamicMeasuring());
    m_showing = false;
}

// The player buttons are never touched here. Without includingMarks, the exit and mark buttons
// keep their state, so they stay usable during playback.
void TManagerForm::setButtonsEnabled(bool enabled, bool includingMarks)
{
    for (DemoButton* b : m_recordButtons)
        b->setEnabled(enabled);
    if (enabled) {
        // Once enabled, the tag buttons still need the record's file to be an MP3.
        const bool mp3 = isMp3Name(m_name->text());
        m_tagEditorButton->setEnabled(mp3);
        m_writeTagButton->setEnabled(mp3);
    }
    if (!includingMarks)
        return;
    m_exitButton->setEnabled(enabled);
    for (DemoButton* b : m_markButtons)
        b->setEnabled(enabled);
}

void TManagerForm::reloadGrid()
{
    // The model is created on the first reload, over the engine's cursor. Column widths are set
    // again after each reload.
    if (!m_rows) {
        m_rows = new LibraryRowsModel(m_parts.engine.library(), this);
        m_grid->setModel(m_rows);
    }
    m_rows->reload();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->setColumnWidth(0, 110);
    m_grid->setColumnWidth(1, 110);
    m_grid->setColumnWidth(2, 66);
    m_grid->setColumnWidth(3, 80);
    showRecord();
}

void TManagerForm::gridRowChosen(int row)
{
    ManagerEngine& engine = m_parts.engine;
    // Clicks are ignored while playing or importing, so the record cannot change under either.
    if (!m_rows || row < 0 || engine.playing() || engine.import().running())
        return;
    run([&] {
        engine.library().gotoBookmark(dbase::Bookmark{m_rows->recnoAt(row)});
        engine.recordChanged();
    });
}

// After an error of either kind, and after success, the window is repainted from the engine.
void TManagerForm::run(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        m_parts.notifier.error(error.text());
    } catch (const std::exception& error) {
        m_parts.notifier.error(QString::fromLocal8Bit(error.what()));
    }
    showMarks();
}

bool TManagerForm::eventFilter(QObject* watched, QEvent* event)
{
    // The "D" lamp measures the current record's length again, whatever its type.
    if (watched == m_dynamicLamp && event->type() == QEvent::MouseButtonPress) {
        run([this] { m_parts.engine.import().measureCurrent(); });
        return true;
    }
    // The window's keys go no further than the window: F4 in the type
    // combo is "Goto Position", not the combo's list.
    return StudioWindow::eventFilter(watched, event);
}

void TManagerForm::FormActivate()
{
    // Told to end before its first activation: nothing starts after the close.
    if (closing())
        return;
    const StudioStartup::Outcome outcome = m_parts.startup.activate();
    if (endsProgram(outcome) || outcome != StudioStartup::Outcome::Ready)
        return;
    const SuitePaths& paths = m_parts.startup.paths();
    run([&] {
        m_parts.engine.activated(QStringList(paths.audioFolders.begin(), paths.audioFolders.end()),
                                 m_parts.startup.dataFolder());
    });
    {
        // The type list is reloaded from the engine with the shown text kept. The blocker keeps
        // the reload from writing TYPE into the record.
        const QSignalBlocker blocker(m_type);
        const QString text = m_type->currentText();
        m_type->clear();
        m_type->addItems(m_parts.engine.types());
        m_type->setEditText(text);
    }
    // The grid is loaded and ready() called once, on the first successful activation only.
    if (m_firstActivation) {
        m_firstActivation = false;
        reloadGrid();
        ready();
    }
    showMarks();
}

void TManagerForm::TimerTrackerTimer()
{
    ManagerEngine& engine = m_parts.engine;
    const bool playing = engine.playing();
    m_speaker->setVisible(playing);
    // While playing, the record buttons are off. When neither playing nor importing, everything is
    // on. During an import they stay as VrDemoButtonNewClick left them.
    if (playing)
        setButtonsEnabled(false, false);
    else if (!engine.import().running())
        setButtonsEnabled(true, true);
    run([&] { engine.trackerTick(); });
    // The view a filter waited for comes once the search file is there.
    const QString wait = engine.searchWaitText();
    // The label shows the wait text while a filter waits. When that text disappears, the label is
    // hidden and the grid reloaded once; m_searchWaited remembers the previous tick.
    if (!wait.isEmpty()) {
        m_labelItems->setText(wait);
        m_labelItems->show();
    } else if (m_searchWaited) {
        m_labelItems->hide();
        reloadGrid();
    }
    m_searchWaited = !wait.isEmpty();
}

void TManagerForm::TimerGetStatusTimer()
{
    BatchImport& import = m_parts.engine.import();
    const bool wasRunning = import.running();
    // Not wrapped in run, so the 10 ms tick reports errors without a repaint.
    try {
        import.tick();
    } catch (const Error& error) {
        m_parts.notifier.error(error.text());
    }
    // The reload check comes before the stop check, so the reload happens at the earliest on the
    // tick after the import ends, and only once it no longer waits for the search file.
    if (m_reloadAfterImport && !import.waitingForSearch()) {
        // The tick after the last file filtered the view on the imported type.
        m_reloadAfterImport = false;
        reloadGrid();
    }
    if (import.running()) {
        m_fileProgress->setMaximum(import.progressMaximum());
        m_fileProgress->setValue(import.progress());
        m_labelItems->setText(import.progressText());
    } else if (wasRunning) {
        m_fileProgress->hide();
        m_labelItems->hide();
        m_reloadAfterImport = true;
    }
}

void TManagerForm::VrDemoButtonNewClick()
{
    ManagerEngine& engine = m_parts.engine;
    if (engine.playing())
        return;
    // The type is set even when the file dialog is then cancelled.
    engine.import().setNewType(m_chooseType());
    // A close while the type was asked (a signal cancels the dialog) must
    // not be held up by the file dialog.
    if (closing())
        return;
    engine.stop();
    // The dialog starts in the first audio folder, or with an empty path when none is configured.
    const QStringList files = m_chooseFiles(engine.import().audioFolders().value(0));
    if (files.isEmpty() || closing())
        return;
    engine.import().start(files);
    m_fileProgress->setRange(0, engine.import().progressMaximum());
    m_fileProgress->setValue(0);
    m_labelItems->clear();
    m_fileProgress->show();
    m_labelItems->show();
    // Every button, marks and exit included, stays off until the tracker timer sees the import
    // end.
    setButtonsEnabled(false, true);
}

void TManagerForm::VrDemoButtonSearchClick()
{
    // Without a search form nothing happens. Afterwards the engine applies the search and the grid
    // is reloaded.
    if (m_parts.engine.playing() || !m_searchForm)
        return;
    m_searchForm->exec();
    m_parts.engine.afterSearch();
    reloadGrid();
}

void TManagerForm::VrDemoButtonTagEditorClick()
{
    // The player is unloaded even when the editor then does not open.
    m_parts.engine.unloadPlayer();
    if (!m_tagForm || !isMp3Name(m_name->text()))
        return;
    m_tagForm->setCurrentFile(m_parts.engine.currentFile());
    m_tagForm->exec();
    // The tag form may have written the record, so the engine and grid pick up its fields again.
    m_parts.engine.recordChanged();
    reloadGrid();
}

void TManagerForm::VrDemoButtonExitClick()
{
    // The engine decides whether the window may close.
    if (m_parts.engine.exit())
        close();
}

void TManagerForm::VrDemoButtonAddClick()
{
    // The failed-or-not repaint from run comes first; the list is then rebuilt with the typed text
    // kept, and signals are blocked so nothing is written.
    run([this] { m_parts.engine.addType(m_type->currentText()); });
    const QSignalBlocker blocker(m_type);
    const QString text = m_type->currentText();
    m_type->clear();
    m_type->addItems(m_parts.engine.types());
    m_type->setEditText(text);
}

void TManagerForm::VrDemoRTypeClick()
{
    run([this] { m_parts.engine.removeType(m_type->currentText()); });
    const QSignalBlocker blocker(m_type);
    // The text is not restored. After refilling, the combo shows the first remaining type, if any,
    // and the blocker keeps that from being written into TYPE.
    m_type->clear();
    m_type->addItems(m_parts.engine.types());
}

bool TManagerForm::previewKey(QKeyEvent* key)
{
    ManagerEngine& e = m_parts.engine;
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    const bool keypad = key->modifiers() & Qt::KeypadModifier;
    const int code = key->key();
    // Ctrl+Return or Ctrl+Enter starts and Ctrl with keypad 0 stops playback. F1–F3 map to marks
    // 0–2 by offset from F1, so F2 gives 1, cue out; F4 goes to the position and F5 or F6 moves
    // the record. Any other key returns false and goes on as usual.
    if (ctrl && (code == Qt::Key_Return || code == Qt::Key_Enter))
        run([&] { e.start(); });
    else if (ctrl && keypad && code == Qt::Key_0)
        run([&] { e.stop(); });
    else if (code >= Qt::Key_F1 && code <= Qt::Key_F3)
        run([&] { e.markAtTracker(code - Qt::Key_F1); });
    else if (code == Qt::Key_F4)
        run([&] { e.gotoPosition(); });
    else if (code == Qt::Key_F5)
        run([&] { e.prior(); });
    else if (code == Qt::Key_F6)
        run([&] { e.next(); });
    else
        return false;
    return true;
}

QString TManagerForm::typesFile() const
{
    // The types file lies in the startup's data folder under the library's fixed file name.
    return QDir(m_parts.startup.dataFolder())
        .filePath(QString::fromLatin1(library::kTypesFileName));
}

void TManagerForm::closeDown()
{
    // Shelfmark keeps no log of its own: a close that cuts an import short
    // (a signal, the session's end) says so where the service log sees it.
    const QString stopped = m_parts.engine.import().stop();
    if (!stopped.isEmpty())
        std::fprintf(stderr, "shelfmark: %s\n", qPrintable(stopped));
    m_parts.engine.stop();
}

} // namespace kelvo::shelfmark
