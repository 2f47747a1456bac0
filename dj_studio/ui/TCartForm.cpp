/*
 * Builds the studio's frameless main window and wires its panels, sliders, radio buttons, library
 * controls and buttons to DjEngine and LibraryFilter. Most user actions call the engine and then
 * refresh, which rewrites every widget from the engine's state; the Fade timer does the same on
 * each engine tick. FormActivate activates the engine once, installs the item types, fills the
 * library grid and calls ready. Library controls change the filter and then call reloadGrid, and
 * the grid's current row moves the library cursor by record number. mayClose and keepWithoutAsking
 * decide whether closing asks and saves defaults, and closeDown closes the engine.
 */
#include "dj_studio/ui/TCartForm.h"

#include "dj_studio/engine/DjEngine.h"
#include "dj_studio/engine/LibraryFilter.h"
#include "dj_studio/ui/TInfoForm.h"
#include "library_search/engine/LibraryRowsModel.h"
#include "platform/core/Clock.h"
#include "platform/dbase/Cursor.h"
#include "platform/ui/DarkStyle.h"
#include "platform/ui/DemoButton.h"
#include "platform/ui/LedLamp.h"
#include "platform/ui/LedNumber.h"
#include "platform/ui/LedSlider.h"
#include "platform/ui/WindowDrag.h"
#include "studio_common/CartColours.h"
#include "studio_common/FadeDefaults.h"
#include "studio_common/IBroadcasterLink.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/Prompter.h"
#include "studio_common/TMP3Data.h"
#include "studio_common/ui/CaptionLabel.h"
#include "studio_common/ui/ClickPanel.h"
#include "studio_common/ui/ShowChanged.h"
#include "studio_common/ui/TDefaultsForm.h"
#include "studio_common/ui/TPluginsForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <utility>

namespace kelvo::quillon {
namespace {

constexpr int kClientWidth = 800;
constexpr int kClientHeight = 572;
// The type list shown until FormActivate replaces it with the types file's contents, when that
// file exists.
const QStringList kDesignTypes = {"All", "Commercial", "Jingle", "Music", "Promotion", "Report"};
// Kept with its dot; mid(1) gives the bare suffix for the save dialog.
const QString kPlaylistSuffix = QStringLiteral(".djp");
// The level sliders start right of their widest label, "Bed".
constexpr int kSliderX = 42;
// Each level slider spans from kSliderX to here, 218 pixels wide.
constexpr int kSliderRight = 260;

// Maps a slot's look to its panel background; the last return covers values outside the four
// listed.
unsigned lookColour(SlotLook look)
{
    switch (look) {
    case SlotLook::Empty:
        return cartcolour::kEmpty;
    case SlotLook::Loaded:
        return cartcolour::kLoaded;
    case SlotLook::Playing:
        return cartcolour::kPlaying;
    case SlotLook::Played:
        return cartcolour::kPlayed;
    }
    return cartcolour::kEmpty;
}

// A read-only green-on-black time box that can never take keyboard focus.
QLineEdit* timeDisplay(QWidget* parent, const QString& name, QRect geometry)
{
    auto* edit = new QLineEdit(QStringLiteral("00:00:00"), parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setGeometry(geometry);
    edit->setStyleSheet(QStringLiteral("background: black; color: #00FF00; font: bold 14px;"));
    return edit;
}

// The key of a slot or the bed, in the panel's top right corner; the caption
// keeps below it and the lamp.
void keyLabel(ClickPanel* panel, const QString& text)
{
    // Height of the key's band at the panel's top; the caption's top margin is this minus 2, which
    // is 11.
    constexpr int kBand = 13;
    auto* key = new QLabel(text, panel);
    key->setAlignment(Qt::AlignRight | Qt::AlignTop);
    key->setStyleSheet(QStringLiteral("font: 10px;"));
    // 40 pixels wide with a 4-pixel right margin, so it needs the panel's final width: a 188-wide
    // slot puts it at x 144, and the 382-wide bed at x 338.
    key->setGeometry(panel->width() - 44, 2, 40, kBand);
    // Lets a press on the key text fall through to the panel, so the panel still emits pressed.
    key->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel->setCaptionMargins({2, kBand - 2, 2, 0});
}

// The 24-hour text gets the larger font; the 12-hour style uses 19px.
QString clockStyle(bool h24)
{
    return h24 ? QStringLiteral("color: #00FF00; font: bold 26px;")
               : QStringLiteral("color: #00FF00; font: bold 19px;");
}

} // namespace

// The widgets are all built before the first refresh, which paints the engine's starting state
// into them.
TCartForm::TCartForm(Parts parts)
    : StudioWindow(nullptr, Qt::FramelessWindowHint, Activation::AtOnce), m_parts(parts)
{
    dress(QStringLiteral("CartForm"), QStringLiteral("Kelvo - On Air DJ Studio Version 2.2"),
          QSize(kClientWidth, kClientHeight));

    // Calls FadeTimer every DjEngine::kTickMs, with the start set to TimerStart::WhenReady.
    addTimer(QStringLiteral("Fade"), DjEngine::kTickMs, TimerStart::WhenReady,
             [this] { FadeTimer(); });

    buildCurrentItem();
    buildSlots();
    buildDecks();
    buildLibrary();
    buildButtons();
    captionLabel(this, "LabelBuild", "Version 2.2", {720, 552, 76, 16});

    m_defaultsForm = new TDefaultsForm(QString::fromLatin1(kDJDefaultsFileName),
                                       QStringLiteral("VrDemoButtonExit"), this);
    m_pluginsForm = new TPluginsForm(this);
    // The Plugins form's request reaches the broadcaster only when the engine holds a link.
    connect(m_pluginsForm, &TPluginsForm::broadcasterWindowRequested, this, [this] {
        if (m_parts.engine.link())
            m_parts.engine.link()->showBroadcaster();
    });
    m_infoForm = new TInfoForm(*m_parts.data.MPDATA(), this);
    // Returns an empty string when the dialog is cancelled; the Load and Save handlers treat empty
    // as nothing chosen.
    m_chooseFile = [this](const QString& title, const QString& folder, bool saving) {
        QFileDialog dialog(this, title, folder, QStringLiteral("*.djp"));
        if (saving) {
            // The suffix goes on before the dialog asks about overwriting.
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(kPlaylistSuffix.mid(1));
        } else {
            dialog.setFileMode(QFileDialog::ExistingFile);
        }
        // value(0) also gives an empty string if an accepted dialog returned no file.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    WindowDrag::enable(this);
    previewKeys();
    keepPosition(QStringLiteral("OnAirDJS211"), m_parts.positions);
    refresh();
}

TCartForm::~TCartForm() = default;

void TCartForm::buildCurrentItem()
{
    m_clock = captionLabel(this, "RxClock1", "00:00:00", {8, 4, 170, 40});
    m_clock->setStyleSheet(clockStyle(true));
    auto* h24 = new ClickPanel(QStringLiteral("LabelH24"), QStringLiteral("24"), this);
    auto* h12 = new ClickPanel(QStringLiteral("Label9"), QStringLiteral("12"), this);
    for (ClickPanel* panel : {h24, h12}) {
        panel->setFrameStyle(QFrame::NoFrame);
        panel->setColours(0x000000, 0xC0C0C0);
    }
    h24->setGeometry(200, 6, 24, 16);
    h12->setGeometry(200, 26, 24, 16);
    m_led24 = new LedLamp(QColor(0x00FF00), this);
    m_led24->setObjectName(QStringLiteral("VrLed24"));
    m_led24->setGeometry(228, 7, 14, 14);
    m_led12 = new LedLamp(QColor(0x00FF00), this);
    m_led12->setObjectName(QStringLiteral("VrLed12"));
    m_led12->setGeometry(228, 27, 14, 14);
    // Mode 1 is the 24-hour clock and mode 2 the 12-hour one; refresh lights the 24 lamp for any
    // mode other than 2.
    connect(h24, &ClickPanel::pressed, this,
            [this] { after([this] { m_parts.engine.setClockMode(1); }); });
    connect(h12, &ClickPanel::pressed, this,
            [this] { after([this] { m_parts.engine.setClockMode(2); }); });
    m_date = captionLabel(this, "PanelDate", "", {8, 48, 260, 18});

    m_artist = captionLabel(this, "PanelArtist", "No Artist", {280, 4, 260, 22});
    m_title = captionLabel(this, "PanelTitle", "No Title", {280, 28, 260, 22});
    for (QLabel* panel : {m_artist, m_title})
        panel->setStyleSheet(
            QStringLiteral("background: #202020; color: #FFFF00; font: bold 13px;"));
    captionLabel(this, "LabelCueOut", "Cue Out", {550, 4, 70, 14});
    captionLabel(this, "LabelTimeToCue", "Time to Cue", {630, 4, 80, 14});
    captionLabel(this, "LabelIntro", "Intro Time", {715, 4, 80, 14});
    m_toCuePoint = timeDisplay(this, "MaskEditToCuePoint", {550, 20, 74, 26});
    m_timeToCue = timeDisplay(this, "MaskEditCuePoint", {630, 20, 80, 26});
    m_intro = timeDisplay(this, "MaskEditIntro", {715, 20, 78, 26});
    m_indicator = new QProgressBar(this);
    m_indicator->setObjectName(QStringLiteral("VrIndicatorTime"));
    m_indicator->setTextVisible(false);
    m_indicator->setGeometry(280, 54, 512, 12);
    m_indicator->setStyleSheet(QStringLiteral(
        "QProgressBar { background: #101010; border: 1px solid #404040; }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, x2:1, stop:0 #00C000, "
        "stop:0.6 #00C000, stop:0.61 #E0E000, stop:0.8 #E0E000, stop:0.81 #E00000, "
        "stop:1 #E00000); }"));
}

void TCartForm::buildSlots()
{
    // Ten slots in two columns of five. Slot 7 gives column 1 and row 1, so it sits at x 202, y
    // 120.
    for (int n = 1; n <= 10; ++n) {
        const int column = (n - 1) / 5;
        const int row = (n - 1) % 5;
        auto* panel = new ClickPanel(QStringLiteral("PanelCart%1").arg(n),
                                     QStringLiteral("Playlist Slot %1 Empty").arg(n), this);
        panel->setGeometry(8 + column * 194, 76 + row * 44, 188, 40);
        auto* led = new LedLamp(QColor(0xFF0000), panel);
        led->setObjectName(QStringLiteral("VrLed%1").arg(n));
        led->setGeometry(4, 4, 12, 12);
        keyLabel(panel, QStringLiteral("(F%1)").arg(n));
        // The button is captured at press time; a middle or other button reaches after but changes
        // nothing before refresh.
        connect(panel, &ClickPanel::pressed, this, [this, n](Qt::MouseButton button) {
            after([this, n, button] {
                if (button == Qt::LeftButton)
                    m_parts.engine.slotLeftClick(n);
                else if (button == Qt::RightButton)
                    m_parts.engine.slotRightClick(n);
            });
        });
        // Slot n is stored at index n - 1, the same index refresh reads.
        m_slotPanels[std::size_t(n - 1)] = panel;
        m_slotLeds[std::size_t(n - 1)] = led;
    }
    // The bed spans both slot columns: 2 × 188 plus the 6-pixel gap is 382.
    m_bedPanel =
        new ClickPanel(QStringLiteral("PanelCartSlot"), QStringLiteral("Music Bed Empty"), this);
    m_bedPanel->setGeometry(8, 300, 382, 40);
    m_bedLed = new LedLamp(QColor(0xFF0000), m_bedPanel);
    m_bedLed->setObjectName(QStringLiteral("VrLed11"));
    m_bedLed->setGeometry(4, 4, 12, 12);
    keyLabel(m_bedPanel, QStringLiteral("(F11)"));
    connect(m_bedPanel, &ClickPanel::pressed, this, [this](Qt::MouseButton button) {
        after([this, button] {
            if (button == Qt::LeftButton)
                m_parts.engine.bedLeftClick();
            else if (button == Qt::RightButton)
                m_parts.engine.bedRightClick();
        });
    });
}

// Builds one drop panel at y 466 and hands back its lamp through led, so the caller's member
// pointer is set.
ClickPanel* TCartForm::dropPanel(const QString& name, const QString& caption, const QString& hint,
                                 int x, const QString& ledName, LedLamp*& led)
{
    auto* panel = new ClickPanel(name, caption, this);
    panel->setToolTip(hint);
    panel->setGeometry(x, 466, 120, 36);
    panel->setColours(0x404040, 0xFFFFFF);
    led = new LedLamp(QColor(0xFF0000), panel);
    led->setObjectName(ledName);
    led->setGeometry(4, 4, 12, 12);
    return panel;
}

void TCartForm::buildDecks()
{
    for (int d = 1; d <= DjEngine::kDecks; ++d) {
        // Deck rows are 28 pixels apart from y 348, so deck 2 sits at y 376.
        const int y = 348 + (d - 1) * 28;
        captionLabel(this, QStringLiteral("LabelP%1").arg(d), QStringLiteral("P%1").arg(d),
                     {8, y + 4, kSliderX - 10, 16});
        auto* slider = new LedSlider(QStringLiteral("VrScrollBarPlayer%1").arg(d), Qt::Horizontal,
                                     0, DjEngine::kMaxLevel, 0, this);
        slider->setGeometry(kSliderX, y, kSliderRight - kSliderX, 24);
        // Three digits from 0 to 999; refresh shows the slider level divided by 10.
        auto* number = new LedNumber(3, 0, 999, 0, this);
        number->setObjectName(QStringLiteral("VrNum%1").arg(d));
        number->setGeometry(266, y, 56, 24);
        captionLabel(this, QStringLiteral("LabelVol%1").arg(d), "VOL%", {326, y + 4, 34, 16});
        auto* speaker = captionLabel(this, QStringLiteral("SpeakerOn%1").arg(d),
                                     QStringLiteral("\u266B"), {360, y, 24, 24});
        speaker->setStyleSheet(QStringLiteral("color: #00FF00; font: bold 18px;"));
        // refresh writes the slider back under a QSignalBlocker, so this handler does not run
        // again from its own refresh.
        connect(slider, &QSlider::valueChanged, this, [this, d](int level) {
            m_parts.engine.setDeckSlider(d, level);
            refresh();
        });
        m_deckSliders[std::size_t(d - 1)] = slider;
        m_deckNumbers[std::size_t(d - 1)] = number;
        m_speakers[std::size_t(d - 1)] = speaker;
    }
    captionLabel(this, "LabelBed", "Bed", {8, 436, kSliderX - 10, 16});
    // The bed slider starts at full level, and the deck sliders at 0.
    m_bedSlider = new LedSlider(QStringLiteral("VrSliderCart"), Qt::Horizontal, 0,
                                DjEngine::kMaxLevel, DjEngine::kMaxLevel, this);
    m_bedSlider->setGeometry(kSliderX, 432, kSliderRight - kSliderX, 24);
    connect(m_bedSlider, &QSlider::valueChanged, this,
            [this](int level) { m_parts.engine.setBedSlider(level); });

    m_dropNow = dropPanel("PanelDropNow", "Drop Now", "Ctrl+(Enter) on Numeric Pad", 8,
                          "VrLedDrop2", m_dropNowLed);
    m_dropNext = dropPanel("PanelDropNext", "Drop Next", "Ctrl+(0) on Numeric Pad", 136,
                           "VrLedDrop", m_dropNextLed);
    connect(m_dropNow, &ClickPanel::pressed, this,
            [this] { after([this] { m_parts.engine.dropNow(); }); });
    connect(m_dropNext, &ClickPanel::pressed, this,
            [this] { after([this] { m_parts.engine.dropNext(); }); });

    m_autoFade = new QRadioButton(QStringLiteral("Slot Rotation"), this);
    m_autoFade->setObjectName(QStringLiteral("AutoFade"));
    m_autoFade->setGeometry(264, 462, 126, 20);
    m_noFade = new QRadioButton(QStringLiteral("Manual"), this);
    m_noFade->setObjectName(QStringLiteral("NoFade"));
    m_noFade->setGeometry(264, 484, 126, 20);
    // Checked before the toggled connection exists, so the engine is not told here; refresh later
    // sets the buttons from the engine.
    m_autoFade->setChecked(true);
    auto* rotation = new QButtonGroup(this);
    rotation->addButton(m_autoFade);
    rotation->addButton(m_noFade);
    // Only AutoFade is connected: checking Manual unchecks AutoFade in the exclusive group, which
    // emits toggled(false).
    connect(m_autoFade, &QRadioButton::toggled, this,
            [this](bool on) { m_parts.engine.setSlotRotation(on); });
}

void TCartForm::buildLibrary()
{
    m_byArtist = new QRadioButton(QStringLiteral("Artist"), this);
    m_byArtist->setObjectName(QStringLiteral("RadioButtonArtist"));
    m_byArtist->setGeometry(400, 76, 70, 20);
    m_byTitle = new QRadioButton(QStringLiteral("Title"), this);
    m_byTitle->setObjectName(QStringLiteral("RadioButtonTitle"));
    m_byTitle->setGeometry(472, 76, 70, 20);
    // Neither button is checked until FormActivate checks Artist; letterClick passes None while
    // neither is checked.
    auto* letterField = new QButtonGroup(this);
    letterField->addButton(m_byArtist);
    letterField->addButton(m_byTitle);
    m_types = new QComboBox(this);
    m_types->setObjectName(QStringLiteral("ComboType"));
    m_types->addItems(kDesignTypes);
    m_types->setGeometry(600, 74, 192, 24);
    // FormActivate and the Reset button block this combo's signals while setting its text, so
    // those changes skip typeChanged and call reloadGrid themselves.
    connect(m_types, &QComboBox::currentTextChanged, this, [this](const QString& type) {
        m_parts.filter.typeChanged(type);
        reloadGrid();
    });
    m_filterText = new QLineEdit(this);
    m_filterText->setObjectName(QStringLiteral("EdFilterText"));
    m_filterText->setGeometry(400, 104, 180, 24);
    auto* search =
        new DemoButton(QStringLiteral("VrDemoButtonSearch"), QStringLiteral("Search"), this);
    search->setGeometry(584, 104, 70, 24);
    connect(search, &QPushButton::clicked, this, [this] {
        m_parts.filter.search(m_filterText->text());
        reloadGrid();
    });
    auto* reset = new DemoButton(QStringLiteral("VrDemoButtonReset"),
                                 QStringLiteral("Reset && Refresh"), this);
    reset->setGeometry(658, 104, 134, 24);
    connect(reset, &QPushButton::clicked, this, &TCartForm::VrDemoButtonResetClick);
    buildLetters();
    buildGrid();
}

void TCartForm::buildLetters()
{
    // Two rows of 13 buttons; N (i 13) starts the second row at x 400, y 158.
    for (int i = 0; i < 26; ++i) {
        const QChar letter(char16_t(u'A' + i));
        auto* button =
            new DemoButton(QStringLiteral("VrDemoButton") + letter, QString(letter), this);
        button->setGeometry(400 + (i % 13) * 30, 132 + (i / 13) * 26, 29, 24);
        // The letter buttons, like the bottom buttons, never take focus from the window.
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(QStringLiteral("padding: 0px;"));
        connect(button, &QPushButton::clicked, this, [this, letter] { letterClick(letter); });
    }
}

void TCartForm::buildGrid()
{
    m_gridModel = new LibraryRowsModel(*m_parts.data.MPDATA(), this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridTitles"));
    m_grid->setModel(m_gridModel);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(18);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setGeometry(400, 188, 392, 292);
    fitGridColumns();
    // Items that could not be played, newest first; the oldest may be cut
    // short here but stay whole in the tool tip.
    m_skipped = captionLabel(this, "LabelSkipped", "", {400, 484, 392, 64});
    m_skipped->setWordWrap(true);
    m_skipped->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_skipped->setStyleSheet(QStringLiteral("color: #FF9040; font: 11px;"));
    // Each change of current row, including the one reloadGrid makes, moves the library cursor to
    // that row's record.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { moveLibraryTo(current.row()); });
}

void TCartForm::fitGridColumns()
{
    // TIME and TYPE shown whole (every type the filter offers); ARTIST and
    // TITLE share the rest of the width beside the vertical scroll bar.
    constexpr int kPadding = 14;
    const QFontMetrics cells = m_grid->fontMetrics();
    const QFontMetrics header = m_grid->horizontalHeader()->fontMetrics();
    int typeWidth = header.horizontalAdvance(QStringLiteral("TYPE"));
    for (int i = 0; i < m_types->count(); ++i)
        typeWidth = std::max(typeWidth, cells.horizontalAdvance(m_types->itemText(i)));
    const int timeWidth = std::max(cells.horizontalAdvance(QStringLiteral("00:00:00")),
                                   header.horizontalAdvance(QStringLiteral("TIME")));
    // Width inside the frame, less a vertical scroll bar's width.
    const int room = m_grid->width() - 2 * m_grid->frameWidth() -
                     m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid);
    // Four paddings are reserved, one per column. For example, room 370, type 70 and time 60 give
    // shared 184. ARTIST then gets 82 + 14 = 96, TITLE 102 + 14 = 116 and TIME 74, which leaves 84
    // for TYPE.
    const int shared = room - typeWidth - timeWidth - 4 * kPadding;
    m_grid->setColumnWidth(0, shared * 45 / 100 + kPadding);
    m_grid->setColumnWidth(1, shared - shared * 45 / 100 + kPadding);
    m_grid->setColumnWidth(2, timeWidth + kPadding);
}

void TCartForm::buildButtons()
{
    struct Button
    {
        const char* name;
        const char* caption;
        int column;
        int row;
    };
    // Three columns by two rows, at x 8 + column × 128 and y 512 + row × 28.
    const Button buttons[] = {
        {"VrDemoButtonLoad", "Load Playlist", 0, 0}, {"VrDemoButtonSave", "Save Playlist", 1, 0},
        {"VrDemoButton2", "On Air Setup", 2, 0},     {"VrDemoButtonAudioP", "Plugins Setup", 0, 1},
        {"VrDemoButtonInfo", "Info", 1, 1},          {"VrDemoButtonExit", "Exit", 2, 1}};
    for (const Button& spec : buttons) {
        auto* button =
            new DemoButton(QString::fromLatin1(spec.name), QString::fromLatin1(spec.caption), this);
        button->setGeometry(8 + spec.column * 128, 512 + spec.row * 28, 124, 24);
        button->setFocusPolicy(Qt::NoFocus);
        const QString name = button->objectName();
        // The handler is chosen by object name; the final else takes every name not matched above,
        // which in this list is only Exit.
        if (name == QLatin1String("VrDemoButtonLoad")) {
            m_load = button;
            connect(button, &QPushButton::clicked, this, &TCartForm::VrDemoButtonLoadClick);
        } else if (name == QLatin1String("VrDemoButtonSave")) {
            m_save = button;
            connect(button, &QPushButton::clicked, this, &TCartForm::VrDemoButtonSaveClick);
        } else if (name == QLatin1String("VrDemoButton2")) {
            connect(button, &QPushButton::clicked, this, &TCartForm::VrDemoButton2Click);
        } else if (name == QLatin1String("VrDemoButtonAudioP")) {
            connect(button, &QPushButton::clicked, this, [this] {
                // The form is told whether the broadcaster link is on before it shows.
                m_pluginsForm->setBroadcasterAvailable(m_parts.engine.broadcasterLinkOn());
                m_pluginsForm->show();
            });
        } else if (name == QLatin1String("VrDemoButtonInfo")) {
            connect(button, &QPushButton::clicked, this, [this] { m_infoForm->exec(); });
        } else {
            connect(button, &QPushButton::clicked, this, &TCartForm::VrDemoButtonExitClick);
        }
    }
}

// Runs at most one activation: a later call, or one made after closing began, returns at once.
void TCartForm::FormActivate()
{
    // Told to end before its first activation: nothing starts after the close.
    if (m_parts.engine.activated() || closing())
        return;
    const auto outcome =
        m_parts.engine.activate(m_parts.startup, m_parts.data.MPDATA(), m_parts.data.AnaTable());
    // Any outcome but Ready returns before ready(), so the grid stays unfilled and the type list
    // unchanged.
    if (endsProgram(outcome) || outcome != StudioStartup::Outcome::Ready)
        return;
    m_byArtist->setChecked(true);
    const QString typesFile =
        QDir(m_parts.engine.dataFolder()).filePath(QString::fromLatin1(library::kTypesFileName));
    if (QFileInfo::exists(typesFile)) {
        QStringList types = readItemTypes(typesFile, kDesignTypes);
        // All is added if the file lacks it, because the combo is set to All just below and Reset
        // sets it too.
        if (!types.contains(QLatin1String(LibraryFilter::kAllTypes)))
            types << QString::fromLatin1(LibraryFilter::kAllTypes);
        types = sortItemTypes(types);
        // Keeps the clear and refill from calling typeChanged for each intermediate text;
        // reloadGrid below runs once.
        const QSignalBlocker blocker(m_types);
        m_types->clear();
        m_types->addItems(types);
        m_types->setCurrentText(QString::fromLatin1(LibraryFilter::kAllTypes));
        // The new types may be wider than the design list, so TYPE's width is measured again.
        fitGridColumns();
    }
    m_defaultsForm->setDataFolder(m_parts.engine.dataFolder());
    reloadGrid();
    ready();
    refresh();
}

void TCartForm::FadeTimer()
{
    m_parts.engine.tick();
    refresh();
}

// Any action routed through here is followed at once by a refresh, so the panels show its effect
// without waiting for a tick.
void TCartForm::after(const std::function<void()>& action)
{
    action();
    refresh();
}

// Writes the engine's slots, bed, decks, lamps, clock, displays and playlist button state into the
// widgets. Controls that feed the engine are set under signal blockers, so this never calls back
// into the engine.
void TCartForm::refresh()
{
    const DjEngine& engine = m_parts.engine;
    for (int n = 1; n <= 10; ++n) {
        const DjEngine::Slot& slot = engine.slot(n);
        ClickPanel* panel = m_slotPanels[std::size_t(n - 1)];
        showText(panel, slot.record.caption);
        panel->setColours(lookColour(slot.look),
                          slot.whiteFont ? cartcolour::kWhiteText : cartcolour::kBlackText);
        m_slotLeds[std::size_t(n - 1)]->setLit(slot.led);
    }
    showText(m_bedPanel, engine.bed().record.caption);
    m_bedPanel->setColours(lookColour(engine.bed().look), engine.bed().whiteFont
                                                              ? cartcolour::kWhiteText
                                                              : cartcolour::kBlackText);
    m_bedLed->setLit(engine.bed().led);
    for (int d = 1; d <= DjEngine::kDecks; ++d) {
        const QSignalBlocker blocker(m_deckSliders[std::size_t(d - 1)]);
        m_deckSliders[std::size_t(d - 1)]->setValue(engine.deck(d).slider);
        // Integer division: a level of 755 shows 75.
        m_deckNumbers[std::size_t(d - 1)]->setValue(engine.deck(d).slider / 10);
        showVisible(m_speakers[std::size_t(d - 1)],
                    engine.displays().speakerOn[std::size_t(d - 1)]);
    }
    {
        const QSignalBlocker blocker(m_bedSlider);
        m_bedSlider->setValue(engine.bedSlider());
    }
    {
        const QSignalBlocker blocker(m_autoFade);
        const QSignalBlocker blocker2(m_noFade);
        (engine.slotRotation() ? m_autoFade : m_noFade)->setChecked(true);
    }
    m_dropNowLed->setLit(engine.dropNowLit());
    m_dropNextLed->setLit(engine.dropNextArmed());
    const bool h24 = engine.settings().clockMode != 2;
    m_led24->setLit(h24);
    m_led12->setLit(!h24);
    // The style sheet is replaced only when the clock mode changes, not on every refresh.
    if (h24 != m_clockShows24) {
        m_clockShows24 = h24;
        m_clock->setStyleSheet(clockStyle(h24));
    }
    showText(m_clock, engine.clockText());
    const DjEngine::Displays& shown = engine.displays();
    showText(m_date, shown.date);
    showText(m_artist, shown.artist);
    showText(m_title, shown.title);
    showText(m_toCuePoint, shown.toCuePoint);
    showText(m_timeToCue, shown.timeToCue);
    showText(m_intro, shown.intro);
    // A maximum of 0 would turn the bar into a busy indicator, so it is kept at least 1, and the
    // value is clamped to it.
    m_indicator->setMaximum(std::max(1, shown.progressMax));
    m_indicator->setValue(std::min(shown.progress, m_indicator->maximum()));
    const QString skipped = shown.skipped.join(QLatin1Char('\n'));
    // Set only when the list changed; the tool tip holds the whole text even where the label cuts
    // the oldest entries.
    if (m_skipped->text() != skipped) {
        m_skipped->setText(skipped);
        m_skipped->setToolTip(skipped);
    }
    showEnabled(m_load, shown.playlistButtonsEnabled);
    showEnabled(m_save, shown.playlistButtonsEnabled);
}

void TCartForm::reloadGrid()
{
    // The grid takes the cursor's list of passing rows and reads the texts
    // of the rows it shows; the cursor ends on the first row.
    m_gridModel->reload();
    dbase::Cursor& library = *m_parts.data.MPDATA();
    if (library.isOpen())
        library.first();
    // Choosing row 0 emits currentRowChanged when the current row changes, and that reaches
    // moveLibraryTo; an empty result selects nothing.
    if (m_gridModel->rowCount() > 0)
        m_grid->setCurrentIndex(m_gridModel->index(0, 0));
}

void TCartForm::moveLibraryTo(int row)
{
    // The slot loads and the item view read the row the grid shows.
    if (row >= 0 && row < m_gridModel->rowCount())
        m_parts.data.MPDATA()->gotoBookmark({m_gridModel->recnoAt(row)});
}

void TCartForm::letterClick(QChar letter)
{
    // Artist wins if checked, then Title; None only when neither is checked.
    const auto field = m_byArtist->isChecked()  ? LibraryFilter::LetterField::Artist
                       : m_byTitle->isChecked() ? LibraryFilter::LetterField::Title
                                                : LibraryFilter::LetterField::None;
    m_parts.filter.letter(letter, field, m_types->currentText());
    reloadGrid();
}

void TCartForm::VrDemoButtonResetClick()
{
    // The filter is reset first, then the combo goes back to All without calling typeChanged and
    // the search text is cleared, so the grid is reloaded once from the reset filter.
    m_parts.filter.reset();
    {
        const QSignalBlocker blocker(m_types);
        m_types->setCurrentText(QString::fromLatin1(LibraryFilter::kAllTypes));
    }
    m_filterText->clear();
    reloadGrid();
}

void TCartForm::VrDemoButton2Click()
{
    // What the engine holds, which on a fresh suite is not the dialog's design values.
    const DjSettings& held = m_parts.engine.settings();
    // Loads the engine's current values into the dialog before it opens.
    m_defaultsForm->ManFade()->setValue(held.manFade);
    m_defaultsForm->DropFade()->setValue(held.dropFade);
    m_defaultsForm->Drop()->setValue(held.drop);
    m_defaultsForm->exec();
    // Whatever values() returns after the dialog closes is applied to the engine.
    const FadeDefaults values = m_defaultsForm->values();
    m_parts.engine.applyFadeDefaults(values.manFade, values.dropFade, values.drop);
    refresh();
}

void TCartForm::VrDemoButtonExitClick()
{
    // A refused confirmation leaves everything as it was.
    if (!m_parts.prompter.confirm())
        return;
    m_parts.engine.saveDefaults();
    // Marks the exit as confirmed so that mayClose neither asks again nor saves defaults a second
    // time.
    m_exitConfirmed = true;
    close();
}

void TCartForm::VrDemoButtonLoadClick()
{
    // Loading is refused while any player plays; the refresh below still runs after a cancelled
    // dialog.
    if (m_parts.engine.anyPlayerPlays())
        return;
    const QString path = m_chooseFile(QStringLiteral("Load On Air DJ Studio Playlist"),
                                      m_parts.engine.paths().playlistFolder, false);
    if (!path.isEmpty())
        m_parts.engine.loadPlaylist(path);
    refresh();
}

void TCartForm::VrDemoButtonSaveClick()
{
    QString path = m_chooseFile(QStringLiteral("Save On Air DJ Studio Playlist"),
                                m_parts.engine.paths().playlistFolder, true);
    if (path.isEmpty())
        return;
    // Load Playlist lists "*.djp" only.
    if (!path.endsWith(kPlaylistSuffix, Qt::CaseInsensitive))
        path += kPlaylistSuffix;
    m_parts.engine.savePlaylist(path);
}

bool TCartForm::previewKey(QKeyEvent* key)
{
    const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
    const int code = key->key();
    // F1 to F11 map to keys 1 to 11, so F5 gives functionKey(5).
    if (code >= Qt::Key_F1 && code <= Qt::Key_F11)
        after([this, code] { m_parts.engine.functionKey(code - Qt::Key_F1 + 1); });
    else if (ctrl && (code == Qt::Key_Enter || code == Qt::Key_Return))
        after([this] { m_parts.engine.dropNow(); });
    else if (ctrl && code == Qt::Key_0 && key->modifiers().testFlag(Qt::KeypadModifier))
        after([this] { m_parts.engine.dropNext(); });
    // Always false, so the key goes on to its normal handling after the engine acts.
    return false;
}

bool TCartForm::mayClose()
{
    // Asks only when Exit has not already confirmed, the engine was activated and a player plays;
    // a refusal keeps the window open.
    const bool asks =
        !m_exitConfirmed && m_parts.engine.activated() && m_parts.engine.anyPlayerPlays();
    if (asks && !m_parts.prompter.confirm())
        return false;
    keepWithoutAsking();
    return true;
}

void TCartForm::keepWithoutAsking()
{
    // Saves defaults unless Exit already saved them or the engine was never activated.
    if (!m_exitConfirmed && m_parts.engine.activated())
        m_parts.engine.saveDefaults();
}

void TCartForm::closeDown()
{
    // Waits 100 milliseconds on the shared clock before the engine is closed.
    m_parts.clock.sleepFor(100);
    m_parts.engine.close();
}

} // namespace kelvo::quillon
