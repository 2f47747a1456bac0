/*
 * Builds the cart machine's frameless window from fixed pixel geometry and keeps it in step with a
 * CartEngine that supplies every slot's caption, colours and lamp. Input arrives from slot
 * presses, from F1 to F10 through the key preview, from the fade radios and spinner, and from six
 * buttons. Most handlers call the engine and then refresh(), which repaints the slots, fade
 * controls, file buttons and skipped-cart label from engine state. FormActivate must run after
 * show() to activate the engine, and only a successful activation calls ready(). Closing goes
 * through the StudioWindow overrides, which ask the engine and then shut it down.
 */
#include "cart_machine/ui/TCartForm.h"

#include "cart_machine/engine/CartEngine.h"
#include "library_search/engine/SearchEngine.h"
#include "library_search/engine/SearchSettings.h"
#include "library_search/ui/TGrpListForm.h"
#include "library_search/ui/TSearchEngineForm.h"
#include "platform/core/Clock.h"
#include "platform/ui/DarkStyle.h"
#include "platform/ui/DemoButton.h"
#include "platform/ui/LedLamp.h"
#include "platform/ui/LedNumber.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/WindowDrag.h"
#include "studio_common/IBroadcasterLink.h"
#include "studio_common/Notifier.h"
#include "studio_common/TMP3Data.h"
#include "studio_common/ui/CaptionLabel.h"
#include "studio_common/ui/ClickPanel.h"
#include "studio_common/ui/KelvoLogo.h"
#include "studio_common/ui/TPluginsForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <utility>

namespace kelvo::pomwall {
namespace {

// The client area is 800 by 572. Slots are 252 by 45, placed 48 pixels apart down each of three
// columns that start at x 20, 275 and 530.
constexpr int kClientWidth = 800;
constexpr int kClientHeight = 572;
constexpr int kSlotWidth = 252;
constexpr int kSlotHeight = 45;
constexpr int kSlotTop = 39;
constexpr int kSlotPitch = 48;
constexpr int kColumnX[] = {20, 275, 530};
const QString kCartSetSuffix = QStringLiteral("dat");

// n must be 1 to 30. Slot 11 gives column 1, row 0, so {275, 39}; slot 30 gives column 2, row 9,
// so y = 39 + 9 × 48 = 471.
QRect slotGeometry(int n)
{
    const int column = (n - 1) / 10;
    const int row = (n - 1) % 10;
    return {kColumnX[column], kSlotTop + row * kSlotPitch, kSlotWidth, kSlotHeight};
}

} // namespace

// refresh() comes last because it writes to every widget the build steps create.
TCartForm::TCartForm(Parts parts)
    : StudioWindow(nullptr, Qt::FramelessWindowHint, Activation::AtOnce), m_parts(parts)
{
    dress(QStringLiteral("CartForm"), QStringLiteral("Kelvo - Pomwall Machine Version 2.2"),
          QSize(kClientWidth, kClientHeight));

    // The timer is registered with TimerStart::WhenReady. ready() is called only at the end of a
    // successful FormActivate.
    addTimer(QStringLiteral("Fade"), CartEngine::kTickMs, TimerStart::WhenReady,
             [this] { FadeTimer(); });

    buildHeader();
    buildFadeControls();
    buildSlots();
    buildButtons();
    buildSearchForm();
    m_pluginsForm = new TPluginsForm(this);
    // The broadcaster request does nothing when the engine has no link.
    connect(m_pluginsForm, &TPluginsForm::broadcasterWindowRequested, this, [this] {
        if (m_parts.engine.link())
            m_parts.engine.link()->showBroadcaster();
    });
    // The default chooser, which setFileChooser can replace, is a modal *.dat dialog. It returns
    // the first selected file, or an empty string when cancelled.
    m_chooseFile = [this](const QString& title, const QString& folder, bool saving) {
        QFileDialog dialog(this, title, folder, QStringLiteral("*.dat"));
        dialog.setOption(QFileDialog::ReadOnly);
        // Names typed without an extension get ".dat", before the dialog
        // asks about overwriting.
        dialog.setDefaultSuffix(kCartSetSuffix);
        // Saving uses save mode; loading accepts only an existing file.
        if (saving)
            dialog.setAcceptMode(QFileDialog::AcceptSave);
        else
            dialog.setFileMode(QFileDialog::ExistingFile);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    WindowDrag::enable(this);
    previewKeys();
    keepPosition(QStringLiteral("Pomwall211"), m_parts.positions, &m_parts.notifier);
    refresh();
}

TCartForm::~TCartForm() = default;

void TCartForm::buildHeader()
{
    auto* brand = makeBrandHeader(this);
    brand->setGeometry(20, 0, 260, 36);
    // Starts empty; FormActivate sets it to Professional or Standard.
    m_stdPro = captionLabel(this, "LabelStdPro", QString(), {660, 4, 120, 28});
    m_stdPro->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_stdPro->setStyleSheet(QStringLiteral("color: #00FF00; font: bold 14px;"));
    captionLabel(this, "LabelBuild", "Version 2.2", {700, 552, 80, 16})
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TCartForm::buildFadeControls()
{
    m_autoFade = new QRadioButton(QStringLiteral("Automatic Fade"), this);
    m_autoFade->setObjectName(QStringLiteral("AutoFade"));
    m_autoFade->setGeometry(300, 2, 130, 17);
    m_noFade = new QRadioButton(QStringLiteral("Manual Fade"), this);
    m_noFade->setObjectName(QStringLiteral("NoFade"));
    m_noFade->setGeometry(300, 19, 130, 17);
    // The radios take no focus, so keys stay with the slots.
    for (QRadioButton* radio : {m_autoFade, m_noFade})
        radio->setFocusPolicy(Qt::NoFocus);
    m_autoFade->setChecked(true);
    auto* fades = new QButtonGroup(this);
    fades->addButton(m_autoFade);
    fades->addButton(m_noFade);
    // Both radios share an exclusive group, so checking either one toggles m_autoFade. This single
    // connection therefore covers both.
    connect(m_autoFade, &QRadioButton::toggled, this,
            [this](bool on) { m_parts.engine.setAutoFade(on); });

    captionLabel(this, "LabelFade", "Fade", {450, 3, 44, 15});
    captionLabel(this, "LabelSpeed", "Speed", {450, 18, 44, 15});
    m_fadeSpeed = new LedNumber(2, kFadeSpeedMin, kFadeSpeedMax, kFadeSpeedDefault, this);
    m_fadeSpeed->setObjectName(QStringLiteral("VrNumOut"));
    m_fadeSpeed->setGeometry(496, 4, 44, 28);
    auto* spinner = new Spinner(QStringLiteral("VrSpinnerOut"), this);
    spinner->setGeometry(546, 9, 40, 18);
    // Keys are for the slots: the arrows take no focus.
    for (QWidget* arrow : {spinner->upButton(), spinner->downButton()})
        arrow->setFocusPolicy(Qt::NoFocus);
    // The up arrow lowers the fade speed and the down arrow raises it, each followed by a repaint
    // so the LED shows the engine's new value.
    connect(spinner, &Spinner::upClick, this, [this] {
        m_parts.engine.lowerFadeSpeed();
        refresh();
    });
    connect(spinner, &Spinner::downClick, this, [this] {
        m_parts.engine.raiseFadeSpeed();
        refresh();
    });
}

void TCartForm::buildSlots()
{
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(13);
    for (int n = 1; n <= kCartSlotCount; ++n) {
        auto* panel =
            new ClickPanel(QStringLiteral("PanelCart%1").arg(n), emptyCartCaption(n), this);
        panel->setGeometry(slotGeometry(n));
        panel->setFont(font);
        panel->setCursor(Qt::PointingHandCursor);
        // Each slot gets a red lamp in its top-right corner. Slots 1 to 10 also get an (Fn) label
        // at the left. The margins keep the caption clear of both: 18 pixels on the right, and 34
        // on the left when labelled, otherwise 4.
        auto* led = new LedLamp(QColor(0xFF0000), panel);
        led->setObjectName(QStringLiteral("VrLed%1").arg(n));
        led->setGeometry(kSlotWidth - 16, 4, 12, 12);
        QMargins margins(4, 2, 18, 2);
        if (n <= kKeyedSlots) {
            auto* key = new QLabel(QStringLiteral("(F%1)").arg(n), panel);
            key->setObjectName(QStringLiteral("LabelF%1").arg(n));
            key->setGeometry(4, 2, 32, 13);
            key->setStyleSheet(QStringLiteral("font: 10px;"));
            // Mouse presses pass through the key label to the panel beneath it.
            key->setAttribute(Qt::WA_TransparentForMouseEvents);
            margins.setLeft(34);
        }
        panel->setCaptionMargins(margins);
        // n is captured by value, so each panel reports its own slot number.
        connect(panel, &ClickPanel::pressed, this,
                [this, n](Qt::MouseButton button) { PanelCartMouseDown(n, button); });
        m_panels[std::size_t(n - 1)] = panel;
        m_leds[std::size_t(n - 1)] = led;
    }
}

void TCartForm::buildButtons()
{
    struct Button
    {
        const char* name;
        const char* caption;
    };
    const Button buttons[] = {
        {"VrDemoButtonLoad", "Load Cart"},    {"VrDemoButtonSave", "Save Cart"},
        {"VrDemoButtonUnmark", "Unmark All"}, {"VrDemoButtonRemove", "Remove All"},
        {"VrDemoButtonAudioP", "Plugins"},    {"VrDemoButtonExit", "Exit"}};
    int column = 0;
    // The buttons sit in one row 128 pixels apart from x 20, putting Exit at 660. The first four
    // go into m_fileButtons for refresh to enable; Plugins and Exit are looked up by name
    // afterwards.
    for (const Button& entry : buttons) {
        auto* button = new DemoButton(QString::fromLatin1(entry.name),
                                      QString::fromLatin1(entry.caption), this);
        button->setGeometry(20 + column * 128, 524, 120, 24);
        button->setFocusPolicy(Qt::NoFocus);
        if (column < int(m_fileButtons.size()))
            m_fileButtons[std::size_t(column)] = button;
        ++column;
    }
    connect(m_fileButtons[0], &QPushButton::clicked, this, &TCartForm::VrDemoButtonLoadClick);
    connect(m_fileButtons[1], &QPushButton::clicked, this, &TCartForm::VrDemoButtonSaveClick);
    connect(m_fileButtons[2], &QPushButton::clicked, this, [this] {
        m_parts.engine.unmarkAll();
        refresh();
    });
    connect(m_fileButtons[3], &QPushButton::clicked, this, [this] {
        m_parts.engine.removeAll();
        refresh();
    });
    connect(findChild<DemoButton*>(QStringLiteral("VrDemoButtonAudioP")), &QPushButton::clicked,
            this, &TCartForm::VrDemoButtonAudioPClick);
    connect(findChild<DemoButton*>(QStringLiteral("VrDemoButtonExit")), &QPushButton::clicked, this,
            &TCartForm::VrDemoButtonExitClick);

    // Carts that could not be played, newest first; older ones in the tool tip.
    m_skipped = captionLabel(this, "LabelSkipped", QString(), {20, 552, 676, 16});
    m_skipped->setStyleSheet(QStringLiteral("color: #FF9040; font: 11px;"));
}

void TCartForm::buildSearchForm()
{
    CartEngine& engine = m_parts.engine;
    m_searchEngine = std::make_unique<SearchEngine>(
        searchSettings(StudioProgram::Pomwall), *m_parts.data.MPDATA(),
        [&engine] { return engine.dataFolder(); }, &engine);
    m_printedList = std::make_unique<TGrpListForm>(m_parts.session, m_parts.clock);
    m_searchForm =
        new TSearchEngineForm(*m_searchEngine, m_printedList.get(), m_parts.notifier, this);
}

void TCartForm::FormActivate()
{
    // Told to end before its first activation: nothing starts after the close.
    if (m_parts.engine.activated() || closing())
        return;
    // Any outcome other than Ready returns early, skipping ready() and the repaint.
    const auto outcome = m_parts.engine.activate(m_parts.startup, m_parts.data.AnaTable());
    if (endsProgram(outcome) || outcome != StudioStartup::Outcome::Ready)
        return;
    // Shows Professional when the engine's play log is on, Standard otherwise.
    m_stdPro->setText(m_parts.engine.playLogEnabled() ? QStringLiteral("Professional")
                                                      : QStringLiteral("Standard"));
    ready();
    refresh();
}

// Runs one engine step and repaints. Public, so the tests can drive it without the timer.
void TCartForm::FadeTimer()
{
    m_parts.engine.tick();
    refresh();
}

void TCartForm::refresh()
{
    const CartEngine& engine = m_parts.engine;
    for (int n = 1; n <= kCartSlotCount; ++n) {
        const CartEngine::Slot& slot = engine.slot(n);
        ClickPanel* panel = m_panels[std::size_t(n - 1)];
        // Captions are set only when they change, since every tick repaints all thirty panels.
        if (panel->text() != slot.texts.caption)
            panel->setText(slot.texts.caption);
        panel->setColours(slot.colour, slot.fontColour);
        m_leds[std::size_t(n - 1)]->setLit(slot.led);
    }
    // display() then overrides the digits shown, so speed 5 reads "05".
    m_fadeSpeed->setValue(engine.fadeSpeed());
    // Two digits with a leading zero, as the display showed it.
    m_fadeSpeed->display(QStringLiteral("%1").arg(engine.fadeSpeed(), 2, 10, QLatin1Char('0')));
    {
        // Blocking signals stops the radio that mirrors the engine from firing toggled and calling
        // setAutoFade back into it.
        const QSignalBlocker autoBlocker(m_autoFade);
        const QSignalBlocker manualBlocker(m_noFade);
        (engine.autoFade() ? m_autoFade : m_noFade)->setChecked(true);
    }
    for (DemoButton* button : m_fileButtons)
        button->setEnabled(engine.fileButtonsEnabled());
    // The list is newest first. The label shows the first entry, or is empty when there is none,
    // and the tool tip lists all entries one per line. Both are rewritten only when the newest
    // entry changes.
    const QStringList& skipped = engine.skipped();
    const QString newest = skipped.value(0);
    if (m_skipped->text() != newest) {
        m_skipped->setText(newest);
        m_skipped->setToolTip(skipped.join(QLatin1Char('\n')));
    }
}

// A right press goes to rightPress and a left press to leftPress. When the engine answers
// ChooseItem, the slot is repainted before the search form runs modally. Other buttons only
// repaint. Every path ends in refresh, so the result of the press, or of the choice made in the
// search form, is shown.
void TCartForm::PanelCartMouseDown(int n, Qt::MouseButton button)
{
    if (button == Qt::RightButton) {
        m_parts.engine.rightPress(n);
    } else if (button == Qt::LeftButton &&
               m_parts.engine.leftPress(n) == CartEngine::Press::ChooseItem) {
        refresh();
        m_searchForm->exec();
    }
    refresh();
}

bool TCartForm::previewKey(QKeyEvent* key)
{
    // Modifiers are not looked at; the key goes on to its control afterwards.
    const int code = key->key();
    // F1 to F10 map to slots 1 to 10; for F5, code − F1 + 1 = 5. Returning false lets the key go
    // on.
    if (code >= Qt::Key_F1 && code < Qt::Key_F1 + kKeyedSlots)
        PanelCartMouseDown(code - Qt::Key_F1 + 1, Qt::LeftButton);
    return false;
}

void TCartForm::VrDemoButtonLoadClick()
{
    // Load and Save do nothing while any player is busy. An empty path from a cancelled chooser
    // leaves the slots unchanged.
    if (m_parts.engine.anyPlayerBusy())
        return;
    const QString path = m_chooseFile(QStringLiteral("Load Kelvo Cart Slots"),
                                      m_parts.engine.paths().playlistFolder, false);
    if (!path.isEmpty())
        m_parts.engine.loadCartSet(path);
    refresh();
}

void TCartForm::VrDemoButtonSaveClick()
{
    if (m_parts.engine.anyPlayerBusy())
        return;
    const QString path = m_chooseFile(QStringLiteral("Save Kelvo Cart Slots"),
                                      m_parts.engine.paths().playlistFolder, true);
    if (!path.isEmpty())
        m_parts.engine.saveCartSet(path);
}

void TCartForm::VrDemoButtonAudioPClick()
{
    // Broadcaster availability is read from the engine each time the plugins window is shown.
    m_pluginsForm->setBroadcasterAvailable(m_parts.engine.broadcasterLinkOn());
    m_pluginsForm->show();
}

void TCartForm::VrDemoButtonExitClick()
{
    // The window closes only when the engine's exit() returns true. The tests show it asking for
    // confirmation.
    if (m_parts.engine.exit())
        close();
}

bool TCartForm::mayClose()
{
    // The tests show a declined confirmation here making QWindow::close return false.
    return m_parts.engine.closeRequested();
}

void TCartForm::keepWithoutAsking()
{
    m_parts.engine.closeWithoutAsking();
}

void TCartForm::closeDown()
{
    // Waits 100 ms on the injected clock before the engine closes.
    m_parts.clock.sleepFor(100);
    m_parts.engine.close();
}

} // namespace kelvo::pomwall
