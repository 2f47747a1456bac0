/*
 * Drives the main on-air window, a thin view over OnAirEngine. The constructor builds every widget
 * and starts three 100 ms timers that advance the engine. Each tick asks for a deferred refresh,
 * so one refresh follows the whole batch. Buttons, keys, sliders and cart panels forward to the
 * engine and then call refresh, which reads the engine's state back: the current row's fields, the
 * seven-line grid, then the clock, displays, lamps, decks and carts. Setters are skipped where the
 * shown value already matches, and programmatic slider moves block signals so they are not echoed
 * back. Closing goes through mayClose, keepWithoutAsking and closeDown, which pass the request to
 * the engine.
 */
#include "onair_studio/ui/TLyoMainform.h"

#include "onair_studio/engine/OnAirEngine.h"
#include "onair_studio/ui/AnalogClock.h"
#include "onair_studio/ui/IndicatorBar.h"
#include "onair_studio/ui/MessageLine.h"
#include "onair_studio/ui/TEventForm.h"
#include "onair_studio/ui/TPlaylistForm.h"
#include "platform/core/Clock.h"
#include "platform/ui/DarkStyle.h"
#include "platform/ui/DemoButton.h"
#include "platform/ui/LedLamp.h"
#include "platform/ui/LedNumber.h"
#include "platform/ui/LedSlider.h"
#include "platform/ui/LinkLabel.h"
#include "platform/ui/WindowDrag.h"
#include "studio_common/PositionsFile.h"
#include "studio_common/ui/ClickPanel.h"
#include "studio_common/ui/ShowChanged.h"
#include "studio_common/ui/TDefaultsForm.h"
#include "studio_common/ui/TFormHelp.h"
#include "studio_common/ui/TPluginsForm.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>

namespace kelvo::tessaly {
namespace {

// Period of each of the three engine timers.
constexpr int kTickMs = 100;
const QColor kGreen(0x008000);
const QColor kRed(0xFF0000);
const QColor kTeal(0x008080);

QString buttonStyle(QColor colour)
{
    // Colours a START or STOP button; a disabled button's text turns grey.
    return QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; }"
                          "QPushButton:disabled { color: #808080; }")
        .arg(colour.name());
}

// STOP's right button leaves the hold; its left button is the click.
class StopButtonFilter final : public QObject
{
public:
    StopButtonFilter(OnAirEngine& engine, TLyoMainform& window, QObject* parent)
        : QObject(parent), m_engine(engine), m_window(window)
    {
    }

protected:
    // Handles only a right-button press: it cancels the hold, redraws the window and returns true,
    // so the button never sees that press. Any other event, including the left click, goes on to
    // the button.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            m_engine.CancelHold();
            m_window.refresh();
            return true;
        }
        return false;
    }

private:
    OnAirEngine& m_engine;
    TLyoMainform& m_window;
};

} // namespace

TLyoMainform::TLyoMainform(OnAirEngine& engine, const Clock& clock, const PositionsFile& positions,
                           QWidget* parent)
    : StudioWindow(parent, Qt::FramelessWindowHint, Activation::DeferredFromShow), m_engine(engine),
      m_clock(clock)
{
    // Frameless, so WindowDrag lets the window be moved by dragging its body.
    dress(QStringLiteral("LyoMainform"), QStringLiteral("Kelvo - On Air Radio Studio Version 2.2"),
          QSize(800, 572));
    WindowDrag::enable(this);

    buildClock();
    buildDisplays();
    buildGrid();
    buildButtons();
    buildSetupButtons();
    buildDecks();
    buildCarts();

    m_defaultsForm = new TDefaultsForm(QString::fromLatin1(kOnAirDefaultsFileName),
                                       QStringLiteral("VrDemoButtonSave"), this);
    m_pluginsForm = new TPluginsForm(this);

    // Each timer runs one engine tick, then asks for a coalesced refresh rather than redrawing
    // directly.
    const auto every = [&](const char* name, void (OnAirEngine::*tick)()) {
        addTimer(QString::fromLatin1(name), kTickMs, TimerStart::Now, [this, tick] {
            (m_engine.*tick)();
            refreshSoon();
        });
    };
    every("TimerDisplays", &OnAirEngine::TimerDisplaysTimer);
    every("TimerOperations", &OnAirEngine::TimerOperationsTimer);
    every("TimerFade", &OnAirEngine::TimerFadeTimer);

    keepPosition(QStringLiteral("OnAirS211"), positions);
    // First display before any timer has fired.
    refresh();
}

TLyoMainform::~TLyoMainform()
{
    // The observer set in buildShuffle captures this. Clearing it stops the engine from calling
    // into a destroyed window.
    m_engine.setShuffleProgressObserver({});
}

QLabel* TLyoMainform::caption(const QString& text, QRect place)
{
    auto* label = new QLabel(text, this);
    label->setGeometry(place);
    label->setStyleSheet(QStringLiteral("color: #C0C0C0; font-size: 9pt;"));
    return label;
}

QLabel* TLyoMainform::ledText(const QString& name, const QString& text, QRect place, int pointSize)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignCenter);
    // Green-on-dark LED-style text; the point size varies by use.
    label->setStyleSheet(
        QStringLiteral("background: #001000; color: #00FF00; border: 1px solid #204020;"
                       "font-family: monospace; font-weight: bold; font-size: %1pt;")
            .arg(pointSize));
    return label;
}

void TLyoMainform::buildClock()
{
    // The digital clock and the date share this panel. showClock hides the whole panel in analog
    // mode.
    m_panelClock24 = new QWidget(this);
    m_panelClock24->setObjectName(QStringLiteral("PanelClock24"));
    m_panelClock24->setGeometry(8, 8, 224, 92);
    m_rxClock1 = new QLabel(m_panelClock24);
    m_rxClock1->setObjectName(QStringLiteral("RxClock1"));
    m_rxClock1->setGeometry(0, 0, 224, 48);
    m_rxClock1->setAlignment(Qt::AlignCenter);
    m_panelDate = new QLabel(m_panelClock24);
    m_panelDate->setObjectName(QStringLiteral("PanelDate"));
    m_panelDate->setGeometry(0, 52, 96, 20);
    m_panelDate2 = new QLabel(m_panelClock24);
    m_panelDate2->setObjectName(QStringLiteral("PanelDate2"));
    m_panelDate2->setGeometry(100, 52, 28, 20);
    m_panelDate3 = new QLabel(m_panelClock24);
    m_panelDate3->setObjectName(QStringLiteral("PanelDate3"));
    m_panelDate3->setGeometry(132, 52, 92, 20);
    for (QLabel* date : {m_panelDate, m_panelDate2, m_panelDate3}) {
        date->setAlignment(Qt::AlignCenter);
        date->setStyleSheet(QStringLiteral("color: #00FF00; background: #001000;"));
    }
    // The analog clock sits on a panel with the same geometry as the digital one. It is hidden at
    // first, and showClock swaps the two.
    auto* ana = new QWidget(this);
    ana->setObjectName(QStringLiteral("PanelClockAna"));
    ana->setGeometry(8, 8, 224, 92);
    m_analogClock = new AnalogClock(m_clock, ana);
    m_analogClock->setObjectName(QStringLiteral("VrAnalogClock1"));
    m_analogClock->setGeometry(0, 0, 224, 92);
    ana->hide();

    const std::array<std::pair<const char*, const char*>, 3> labels = {
        {{"LabelH24", "24 H"}, {"LabelH12", "12 H"}, {"LabelAnalog", "Analog"}}};
    const std::array<const char*, 3> leds = {"VrLed24", "VrLed12", "VrLedAna"};
    // Index i selects clock mode i + 1: 1 for 24 h, 2 for 12 h, 3 for analog. Lamps and labels
    // step 76 px apart, so the lamps sit at x 10, 86 and 162.
    for (int i = 0; i < 3; ++i) {
        auto* led = new LedLamp(QColor(0x00FF00), this);
        led->setObjectName(QString::fromLatin1(leds[std::size_t(i)]));
        led->setGeometry(10 + i * 76, 80, 14, 14);
        m_clockLeds[std::size_t(i)] = led;
        auto* label = new LinkLabel(QString::fromLatin1(labels[std::size_t(i)].first),
                                    QString::fromLatin1(labels[std::size_t(i)].second), this);
        label->setGeometry(28 + i * 76, 78, 56, 18);
        connect(label, &LinkLabel::clicked, this, [this, i] {
            m_engine.setClockMode(i + 1);
            // The lamps and clock face follow in showClock, which sees the new mode.
            refresh();
        });
    }
}

void TLyoMainform::buildDisplays()
{
    caption(QStringLiteral("POSITION"), {244, 6, 130, 14});
    m_tracker = ledText(QStringLiteral("MaskEditTracker"), {}, {244, 20, 130, 36}, 18);
    caption(QStringLiteral("TO CUE"), {382, 6, 130, 14});
    m_toCue = ledText(QStringLiteral("MaskEditToCuePoint"), {}, {382, 20, 130, 36}, 18);
    caption(QStringLiteral("INTRO"), {520, 6, 60, 14});
    m_intro = ledText(QStringLiteral("PanelIntro"), {}, {520, 20, 60, 36}, 18);
    caption(QStringLiteral("FULL TIME"), {588, 6, 130, 14});
    m_fullTime = ledText(QStringLiteral("DBEditTime"), {}, {588, 20, 130, 36}, 18);
    m_dynamicLed = new LedLamp(QColor(0x40E0D0), this);
    m_dynamicLed->setObjectName(QStringLiteral("VrUserDyn"));
    m_dynamicLed->setGeometry(730, 30, 14, 14);
    caption(QStringLiteral("D"), {748, 28, 20, 16});

    m_indicator = new IndicatorBar(this);
    m_indicator->setObjectName(QStringLiteral("VrIndicatorTime"));
    m_indicator->setGeometry(244, 62, 548, 14);

    m_artist = new QLabel(this);
    m_artist->setObjectName(QStringLiteral("DBEditArtist"));
    m_artist->setGeometry(244, 80, 548, 22);
    m_artist->setStyleSheet(QStringLiteral("color: #FFFF80; font-size: 13pt; font-weight: bold;"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("DBEditPLTitle"));
    m_title->setGeometry(8, 104, 600, 22);
    m_title->setStyleSheet(QStringLiteral("color: #FFFFFF; font-size: 12pt;"));
    m_memo = new QLabel(this);
    m_memo->setObjectName(QStringLiteral("DBMemo1"));
    m_memo->setGeometry(612, 104, 180, 22);
    m_memo->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 8pt;"));
}

void TLyoMainform::buildGrid()
{
    // Seven lines by five columns. The column widths 230 + 272 + 72 + 18 + 72 add up to the grid's
    // 664 px width. Seven 25 px rows plus the 22 px header take 197 of its 199 px, so no scroll
    // bar is needed.
    m_grid = new QTableWidget(7, 5, this);
    m_grid->setObjectName(QStringLiteral("DBPlaylist"));
    m_grid->setGeometry(8, 130, 664, 199);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("ARTIST"), QStringLiteral("TITLE"),
                                       QStringLiteral("CUE"), QString(), QStringLiteral("INTRO")});
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setFixedHeight(22);
    for (int row = 0; row < 7; ++row)
        m_grid->setRowHeight(row, 25);
    m_grid->setColumnWidth(0, 230);
    m_grid->setColumnWidth(1, 272);
    m_grid->setColumnWidth(2, 72);
    m_grid->setColumnWidth(3, 18);
    m_grid->setColumnWidth(4, 72);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The program moves the on-air row itself: the grid takes no clicks.
    m_grid->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_grid->setStyleSheet(QStringLiteral(
        "QTableWidget { background: #101010; color: #E0E0E0; gridline-color: #303030; }"
        "QHeaderView::section { background: #202020; color: #C0C0C0; }"));

    auto* heading = new QLabel(QStringLiteral("A-TIME"), this);
    heading->setObjectName(QStringLiteral("PanelAtTime"));
    heading->setGeometry(676, 130, 116, 22);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("background: #202020; color: #C0C0C0;"));
    // One air-time label per grid row. The first starts at y 152, which is the grid's 130 plus its
    // 22 px header, and each later one steps by the 25 px row height so they line up with the
    // rows.
    for (int i = 0; i < 7; ++i) {
        m_panelTimes[std::size_t(i)] =
            ledText(QStringLiteral("PanelTime%1").arg(i + 1), QStringLiteral("00:00:00"),
                    {676, 152 + i * 25, 116, 24}, 11);
    }
}

void TLyoMainform::buildButtons()
{
    m_start = button("VrDemoButtonStart", QStringLiteral("START"), {8, 342, 104, 44});
    m_stop = button("VrDemoButtonStop", QStringLiteral("STOP"), {118, 342, 104, 44});
    m_prior = button("VrDemoButtonPrior", QStringLiteral("Prior (F4)"), {228, 342, 90, 44});
    m_next = button("VrDemoButtonNext", QStringLiteral("Next (F9)"), {324, 342, 90, 44});
    auto* load = button("VrDemoButtonLoad", QStringLiteral("Load Playlist"), {420, 342, 106, 44});
    // Each forwarded click calls the engine's handler, then redraws at once.
    const auto forward = [this](QPushButton* b, void (OnAirEngine::*click)()) {
        connect(b, &QPushButton::clicked, this, [this, click] {
            (m_engine.*click)();
            refresh();
        });
    };
    forward(m_start, &OnAirEngine::VrDemoButtonStartClick);
    forward(m_stop, &OnAirEngine::VrDemoButtonStopClick);
    // The filter is parented to the button, so it is deleted with it.
    m_stop->installEventFilter(new StopButtonFilter(m_engine, *this, m_stop));
    forward(m_prior, &OnAirEngine::VrDemoButtonPriorClick);
    forward(m_next, &OnAirEngine::VrDemoButtonNextClick);
    connect(load, &QPushButton::clicked, this, &TLyoMainform::VrDemoButtonLoadClick);

    const auto dropPanel = [&](const char* name, const char* ledName, const QString& text,
                               QRect place, void (OnAirEngine::*click)()) {
        // Each drop panel is a button with a lamp inside it. The lamp is centred vertically: (44 -
        // 14) / 2 = 15 px from the top.
        auto* panel = button(name, text, place);
        // The lamp sits left of the caption, never over it.
        panel->setStyleSheet(
            QStringLiteral("QPushButton { background: black; color: silver; border: 1px solid "
                           "#303030; padding-left: 24px; padding-right: 4px; }"));
        auto* led = new LedLamp(QColor(0xFF0000), panel);
        led->setObjectName(QString::fromLatin1(ledName));
        led->setGeometry(6, (place.height() - 14) / 2, 14, 14);
        forward(panel, click);
        return led;
    };
    m_dropNowLed = dropPanel("PanelDropNow", "VrLedDrop2", QStringLiteral("Drop Now (F10)"),
                             {532, 342, 127, 44}, &OnAirEngine::PanelDropNowClick);
    m_dropNextLed = dropPanel("PanelDropNext", "VrLedDrop", QStringLiteral("Drop Next (F5)"),
                              {665, 342, 127, 44}, &OnAirEngine::PanelDropNextClick);
}

void TLyoMainform::buildSetupButtons()
{
    auto* setup =
        button("VrDemoButtonOnAirSetup", QStringLiteral("On Air Setup"), {8, 530, 100, 34});
    connect(setup, &QPushButton::clicked, this, &TLyoMainform::VrDemoButtonOnAirSetupClick);
    auto* about = button("VrDemoButtonHelp", QStringLiteral("About"), {111, 530, 60, 34});
    connect(about, &QPushButton::clicked, this, [this] {
        TFormHelp help(TFormHelp::Variant::Reduced, this);
        help.exec();
    });
    auto* plugins =
        button("VrDemoButtonAudioP", QStringLiteral("Plugins Setup"), {174, 530, 106, 34});
    connect(plugins, &QPushButton::clicked, this, [this] { m_pluginsForm->show(); });
    buildShuffle();
    auto* editor =
        button("VrDemoButtonEditor", QStringLiteral("On Air Editor (F6)"), {521, 530, 128, 34});
    connect(editor, &QPushButton::clicked, this, &TLyoMainform::VrDemoButtonEditorClick);
    auto* exit = button("VrDemoButtonExit", QStringLiteral("Exit"), {745, 530, 47, 34});
    connect(exit, &QPushButton::clicked, this, [this] {
        // The engine decides whether the program ends. Marking the window as closing first makes
        // previewKey ignore keys and FormActivate do nothing from then on.
        if (m_engine.VrDemoButtonExitClick()) {
            setClosing();
            close();
        }
    });
}

void TLyoMainform::buildShuffle()
{
    auto* manager =
        button("VrDemoButtonShuffle", QStringLiteral("Shuffle Manager"), {283, 530, 122, 34});
    connect(manager, &QPushButton::clicked, this, &TLyoMainform::VrDemoButtonShuffleClick);
    auto* onOff =
        button("VrDemoButtonShuffleNow", QStringLiteral("Shuffle On/Off"), {408, 530, 110, 34});
    connect(onOff, &QPushButton::clicked, this, [this] {
        m_engine.VrDemoButtonShuffleNowClick();
        refresh();
    });
    m_shufflePanel = new QLabel(this);
    m_shufflePanel->setObjectName(QStringLiteral("PanelShufflePlay"));
    m_shufflePanel->setGeometry(652, 530, 90, 34);
    m_shufflePanel->setAlignment(Qt::AlignCenter);
    m_shufflePanel->setStyleSheet(
        QStringLiteral("background: %1; color: white;").arg(kTeal.name()));
    // Seven steps, from 0 to 7.
    m_shuffleProgress = new QProgressBar(m_shufflePanel);
    m_shuffleProgress->setObjectName(QStringLiteral("VrProgressBar1"));
    m_shuffleProgress->setGeometry(4, 24, 82, 8);
    m_shuffleProgress->setRange(0, 7);
    m_shuffleProgress->setTextVisible(false);
    m_shuffleProgress->hide();
    // A negative value hides the bar; any other value shows it at that step. repaint draws at once
    // rather than waiting for the event loop.
    m_engine.setShuffleProgressObserver([this](int value) {
        m_shuffleProgress->setVisible(value >= 0);
        m_shuffleProgress->setValue(std::max(value, 0));
        m_shuffleProgress->repaint();
    });
    // Built once and reused on each open. The folders are passed as callbacks, so the dialog reads
    // the engine's current folders each time.
    m_eventForm = new TEventForm(
        m_engine.shuffleRotation(), [this] { return m_engine.dataFolder(); },
        [this] { return m_engine.playlistFolder(); }, this);
}

void TLyoMainform::VrDemoButtonShuffleClick()
{
    const int result = m_eventForm->exec();
    // Only "Shuffle Now" counts as true; Cancel or any other way of closing passes false.
    m_engine.shuffleManagerClosed(result == TEventForm::kShuffleNow);
    refresh();
}

DemoButton* TLyoMainform::button(const char* name, const QString& text, QRect place)
{
    auto* b = new DemoButton(QString::fromLatin1(name), text, this);
    b->setGeometry(place);
    return b;
}

void TLyoMainform::buildDecks()
{
    for (int i = 0; i < 3; ++i) {
        // Decks are 264 px apart, at x 8, 272 and 536. Engine decks are numbered 1 to 3, so deck i
        // is engine deck i + 1.
        const int x = 8 + i * 264;
        caption(QStringLiteral("PLAYER %1").arg(i + 1), {x, 394, 80, 14});
        auto* slider = new LedSlider(QStringLiteral("VrScrollBarPlayer%1").arg(i + 1),
                                     Qt::Horizontal, 0, 1000, 0, this);
        slider->setGeometry(x, 410, 170, 22);
        connect(slider, &QSlider::valueChanged, this, [this, i](int value) {
            // A change the engine already holds is not sent back. This stops the value set in
            // showState from being echoed to the engine.
            if (value != m_engine.slider(i + 1))
                m_engine.setDeckSlider(i + 1, value);
        });
        m_sliders[std::size_t(i)] = slider;
        auto* volume = new LedNumber(3, 0, 100, 0, this);
        volume->setObjectName(QStringLiteral("VrNum%1").arg(i + 1));
        volume->setGeometry(x + 176, 404, 48, 32);
        m_volumes[std::size_t(i)] = volume;
        caption(QStringLiteral("VOL%"), {x + 176, 436, 48, 14});
        auto* speaker = new QLabel(QStringLiteral("\u266B"), this);
        speaker->setObjectName(QStringLiteral("SpeakerOn%1").arg(i + 1));
        speaker->setGeometry(x + 228, 404, 28, 32);
        speaker->setStyleSheet(QStringLiteral("color: #00FF00; font-size: 18pt;"));
        m_speakers[std::size_t(i)] = speaker;
    }
}

void TLyoMainform::buildCarts()
{
    for (int n = 1; n <= 3; ++n)
        buildCart(n);
    // Tells the search form which cart to fill: "CW1" to "CW3", "x" for none.
    m_cartMark = new QLabel(this);
    m_cartMark->setObjectName(QStringLiteral("PanelCart"));
    m_cartMark->hide();
    // Skipped items and other news for the operator: a line, never a box
    // that would wait on air.
    // It takes the whole room between the carts and the buttons below.
    m_message = new MessageLine(this);
    m_message->setObjectName(QStringLiteral("PanelMessage"));
    m_message->setGeometry(8, 501, 784, 28);
    m_message->setStyleSheet(QStringLiteral("background: #101010; color: #FFB000;"));
    // Key preview: the window sees every key first, whichever control has the focus.
    previewKeys();
}

void TLyoMainform::buildCart(int n)
{
    // Cart n is stored at index n - 1 of every cart array.
    const std::size_t i = std::size_t(n - 1);
    const int x = 8 + (n - 1) * 264;
    auto* panel =
        new ClickPanel(QStringLiteral("PanelCart%1").arg(n), CartBank::emptyCaption(n), this);
    panel->setGeometry(x, 456, 222, 44);
    QFont font = panel->font();
    font.setBold(true);
    panel->setFont(font);
    panel->setCursor(Qt::PointingHandCursor);
    panel->setColours(cartcolour::kEmpty, cartcolour::kBlackText);
    panel->setCaptionMargins(QMargins(34, 2, 18, 2));
    auto* key = new QLabel(QStringLiteral("(F%1)").arg(n), panel);
    key->setGeometry(4, 2, 32, 13);
    key->setStyleSheet(QStringLiteral("font: 10px;"));
    // Mouse presses on the key hint pass through to the cart panel below.
    key->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* led = new LedLamp(QColor(0xFF0000), panel);
    led->setObjectName(QStringLiteral("VrLedCart%1").arg(n));
    // The lamp sits 16 px in from the panel's right edge, at x 206 of 222.
    led->setGeometry(222 - 16, 4, 12, 12);
    connect(panel, &ClickPanel::pressed, this,
            [this, n](Qt::MouseButton button) { PanelCartMouseDown(n, button); });
    auto* slider = new LedSlider(QStringLiteral("VrScrollBarCart%1").arg(n), Qt::Vertical, 0,
                                 CartBank::kFullVolume, CartBank::kFullVolume, this);
    slider->setGeometry(x + 228, 456, 28, 44);
    connect(slider, &QSlider::valueChanged, this,
            [this, n](int value) { m_engine.VrScrollBarCartChange(n, value); });
    // The item data the search form wrote: the file and the title as shown.
    m_cartFiles.at(i) = new QLabel(this);
    m_cartFiles.at(i)->setObjectName(QStringLiteral("PanelJ%1").arg(n));
    m_cartFiles.at(i)->hide();
    m_cartTitles.at(i) = new QLabel(this);
    m_cartTitles.at(i)->setObjectName(QStringLiteral("EditCartTitle%1").arg(n));
    m_cartTitles.at(i)->hide();
    m_cartPanels.at(i) = panel;
    m_cartLeds.at(i) = led;
    m_cartSliders.at(i) = slider;
}

void TLyoMainform::PanelCartMouseDown(int n, Qt::MouseButton button)
{
    // The engine returns true when the press calls for choosing an item for the cart.
    if (m_engine.PanelCartMouseDown(n, button))
        showSearchForm();
    refresh();
}

void TLyoMainform::showSearchForm()
{
    // Refreshes first so the hidden cart labels the form reads are current, and again afterwards
    // to show what the form wrote. It opens nothing when there is no search form or it is already
    // open.
    refresh();
    if (m_searchForm && !m_searchForm->isVisible())
        m_searchForm->exec();
    refresh();
}

bool TLyoMainform::previewKey(QKeyEvent* key)
{
    // While closing, keys reach neither engine handler.
    if (!closing()) {
        FormKeyDown(key);
        FormKeyPress(key);
    }
    // The key goes on to its control.
    return false;
}

void TLyoMainform::FormKeyDown(QKeyEvent* key)
{
    // A dialog opened while the key is still on its way to the parents
    // moves the focus, and the window would take the same key again: the
    // dialogs open once the key has been delivered.
    switch (m_engine.FormKeyDown(key->key(), key->modifiers())) {
    case OnAirEngine::KeyOutcome::ChooseCartItem:
        QTimer::singleShot(0, this, &TLyoMainform::showSearchForm);
        break;
    case OnAirEngine::KeyOutcome::OpenEditor:
        QTimer::singleShot(0, this, [this] {
            // As the button: nothing while the button is disabled.
            if (auto* editor = findChild<QPushButton*>(QStringLiteral("VrDemoButtonEditor")))
                editor->click();
        });
        break;
    case OnAirEngine::KeyOutcome::None:
        break;
    }
    refresh();
}

void TLyoMainform::FormKeyPress(QKeyEvent* key)
{
    // Passes the key's text, so the engine also sees character input.
    m_engine.FormKeyPress(key->text(), key->modifiers());
    refresh();
}

void TLyoMainform::showCarts()
{
    const CartBank& carts = m_engine.carts();
    for (int n = 1; n <= CartBank::kCarts; ++n) {
        const std::size_t i = std::size_t(n - 1);
        const CartBank::Cart& cart = carts.cart(n);
        showText(m_cartPanels.at(i), cart.caption);
        m_cartPanels.at(i)->setColours(cart.colour, cart.textColour);
        m_cartLeds.at(i)->setLit(cart.led);
        showText(m_cartFiles.at(i), cart.file);
        showText(m_cartTitles.at(i), cart.title);
        // The slider is set only when it differs, and its signals are blocked meanwhile so
        // VrScrollBarCartChange is not called back.
        if (m_cartSliders.at(i)->value() != cart.slider) {
            const QSignalBlocker block(m_cartSliders.at(i));
            m_cartSliders.at(i)->setValue(cart.slider);
        }
    }
    showText(m_cartMark, carts.cartMark());
}

void TLyoMainform::FormActivate()
{
    // Activation runs only once: a started engine or a closing window skips it.
    if (m_engine.started() || closing())
        return;
    // If the engine's activation result ends the program, the defaults form is not prepared.
    if (endsProgram(m_engine.FormActivate()))
        return;
    // The defaults form is given the data folder only once the engine has one.
    m_defaultsForm->setDataFolder(m_engine.dataFolder());
    refresh();
}

bool TLyoMainform::mayClose()
{
    // Exit has asked and written already; a close from the window system
    // (a close button, Alt+F4) goes the same way here; a logout or a signal
    // writes the same without asking (keepWithoutAsking).
    if (m_asking)
        return false;
    // m_asking guards against re-entry: a second close request arriving while the engine is still
    // asking is refused.
    m_asking = true;
    const bool close = m_engine.closeRequested();
    m_asking = false;
    return close;
}

void TLyoMainform::keepWithoutAsking()
{
    m_engine.closeWithoutAsking();
}

void TLyoMainform::closeDown()
{
    m_engine.FormClose();
}

void TLyoMainform::VrDemoButtonLoadClick()
{
    QFileDialog dialog(this, QStringLiteral("Load Kelvo Playlist"), m_engine.playlistFolder(),
                       QStringLiteral("*.dbf"));
    dialog.setObjectName(QStringLiteral("OpenDialogOA"));
    dialog.setDefaultSuffix(QStringLiteral("dbf"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A cancelled dialog, or one that returns no file, leaves the playlist as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_engine.loadPlaylist(dialog.selectedFiles().first());
    refresh();
}

void TLyoMainform::VrDemoButtonOnAirSetupClick()
{
    const OnAirSettings& held = m_engine.settings();
    // The form opens showing the engine's current fade values.
    m_defaultsForm->showValues({held.manFadeSecs, held.dropFadeSecs, held.dropPercent});
    m_defaultsForm->exec();
    // The values are read back and applied whatever exec returned.
    const FadeDefaults values = m_defaultsForm->values();
    m_engine.applyFadeDefaults(values.manFade, values.dropFade, values.drop);
}

void TLyoMainform::VrDemoButtonEditorClick()
{
    // The editor opens only after the engine has started.
    if (!m_engine.started())
        return;
    // Declared before the form, so the editor is destroyed after the form that uses it.
    const std::unique_ptr<OnAirEditor> editor = m_engine.makeEditor(m_chooseItem);
    TPlaylistForm form(*editor, this);
    form.exec();
    refresh();
}

void TLyoMainform::showClock()
{
    // The clock's face changes once a second, or when its mode changes.
    const int mode = m_engine.settings().clockMode;
    const QDateTime now = m_clock.wallTime();
    const qint64 second = now.toSecsSinceEpoch();
    // Called on every refresh, but returns at once unless the second or the mode has changed.
    if (mode == m_shownClockMode && second == m_shownSecond)
        return;
    if (mode != m_shownClockMode) {
        for (int i = 0; i < 3; ++i)
            m_clockLeds[std::size_t(i)]->setLit(mode == i + 1);
        m_panelClock24->setVisible(mode != 3);
        m_analogClock->parentWidget()->setVisible(mode == 3);
        m_rxClock1->setStyleSheet(
            QStringLiteral("color: #00FF00; background: #001000; font-family: monospace;"
                           "font-weight: bold; font-size: %1pt;")
                .arg(mode == 2 ? 26 : 28));
    }
    m_shownClockMode = mode;
    m_shownSecond = second;
    const QTime time = now.time();
    // Mode 2 uses the C locale so AM/PM stays in English; the other modes show 24-hour time.
    showText(m_rxClock1, mode == 2 ? QLocale::c().toString(time, QStringLiteral("h:mm:ss AP"))
                                   : time.toString(QStringLiteral("hh:mm:ss")));
    if (mode == 3)
        m_analogClock->update();
    const QDate today = now.date();
    // Day, day of month and month are rewritten only when the date changes.
    if (today != m_shownDate) {
        m_shownDate = today;
        const QLocale english(QLocale::English);
        m_panelDate->setText(english.toString(today, QStringLiteral("dddd")));
        m_panelDate2->setText(english.toString(today, QStringLiteral("dd")));
        m_panelDate3->setText(english.toString(today, QStringLiteral("MMMM")));
    }
}

void TLyoMainform::showGrid()
{
    const QColor cursorColour(0x000080);
    const QColor rowColour(0x101010);
    const auto lines = m_engine.gridLines();
    const auto times = m_engine.airTimeTexts();
    const int cursorLine = m_engine.cursorLine();
    // The engine supplies seven lines and seven times, one per row.
    for (int row = 0; row < 7; ++row) {
        const auto& line = lines.at(std::size_t(row));
        // Lines past the list's end hold no row: none is drawn there.
        if (m_grid->isRowHidden(row) != (line.recNo == 0))
            m_grid->setRowHidden(row, line.recNo == 0);
        const std::array<const QString*, 5> texts = {&line.artist, &line.title, &line.cue,
                                                     &line.endType, &line.intro};
        // cursorLine counts from 1, so row 0 is highlighted when it is 1.
        const QColor& background = row + 1 == cursorLine ? cursorColour : rowColour;
        for (int column = 0; column < 5; ++column) {
            auto* item = m_grid->item(row, column);
            // Cells are created on first use.
            if (!item) {
                item = new QTableWidgetItem;
                m_grid->setItem(row, column, item);
            }
            // Text and background are set only when they differ, so unchanged cells are not
            // repainted.
            if (item->text() != *texts.at(std::size_t(column)))
                item->setText(*texts.at(std::size_t(column)));
            if (item->background().color() != background)
                item->setBackground(background);
        }
        showText(m_panelTimes[std::size_t(row)], times.at(std::size_t(row)));
    }
}

void TLyoMainform::refreshSoon()
{
    // The three timers fall due together: the window is shown once after
    // the last of them, before anything is painted.
    if (m_refreshPending)
        return;
    // The queued call runs after the current timer events have been handled. The flag is cleared
    // just before refresh, so a tick during that refresh asks for one more.
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshPending = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void TLyoMainform::refresh()
{
    // The row and the grid are read from the playlist, which another program
    // may change at any time: a failure there is told on the message line,
    // shown below, and the rest of the window is shown all the same.
    m_engine.runForWindow([this] { showRow(); });
    m_engine.runForWindow([this] { showGrid(); });
    // Runs outside runForWindow, so the state is shown even if reading the playlist failed.
    showState();
}

void TLyoMainform::showRow()
{
    showText(m_fullTime, m_engine.field("TIME"));
    showText(m_artist, m_engine.field("ARTIST"));
    showText(m_title, m_engine.field("TITLE"));
    showText(m_memo, m_engine.field("INFORMAT"));
}

void TLyoMainform::showState()
{
    showClock();
    showText(m_tracker, m_engine.tracker());
    showText(m_toCue, m_engine.toCue());
    showText(m_intro, m_engine.intro());
    m_indicator->setValue(m_engine.indicator());
    m_dynamicLed->setLit(m_engine.dynamicLed());
    m_dropNowLed->setLit(m_engine.dropNowLed());
    m_dropNextLed->setLit(m_engine.dropNextLed());
    showText(m_shufflePanel, m_engine.shufflePanelCaption());
    m_message->setMessage(m_engine.message());
    // The tooltip, all messages one per line, is rebuilt only when the list changes.
    if (m_engine.messages() != m_shownMessages) {
        m_shownMessages = m_engine.messages();
        m_message->setToolTip(m_shownMessages.join(QLatin1Char('\n')));
    }
    showEnabled(m_prior, m_engine.priorNextEnabled());
    showEnabled(m_next, m_engine.priorNextEnabled());
    // START and STOP are red or green as the engine says.
    showStyleSheet(m_start, buttonStyle(m_engine.startRed() ? kRed : kGreen));
    showStyleSheet(m_stop, buttonStyle(m_engine.stopRed() ? kRed : kGreen));
    for (int n = 1; n <= 3; ++n) {
        auto* slider = m_sliders[std::size_t(n - 1)];
        if (slider->value() != m_engine.slider(n)) {
            // Signals are blocked so the deck slider's handler does not send this value back to
            // the engine.
            const QSignalBlocker block(slider);
            slider->setValue(m_engine.slider(n));
        }
        m_volumes[std::size_t(n - 1)]->setValue(m_engine.volumeDisplay(n));
        showVisible(m_speakers[std::size_t(n - 1)], m_engine.speakerOn(n));
    }
    showCarts();
}

} // namespace kelvo::tessaly
