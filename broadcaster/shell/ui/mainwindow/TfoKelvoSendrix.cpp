/*
 * Builds the broadcaster's main window and ties it to a SendrixShell. The window holds start/stop,
 * side-window, config, about, help and hide/exit controls, a display with the song, the encoder
 * states and three lamps, a VU meter, a statistics frame and a tray menu. The constructor creates
 * the side windows, then the widgets and actions, then subscribes to the shell's callbacks and
 * reopens the side windows the shell remembers as visible. A single-shot timer, re-armed by every
 * UpdateIndicators call, refreshes the buttons, display and lamps once a second. Shutting down
 * goes through finish, from closeEvent or terminate, which detaches the views from the core before
 * calling ShutDown.
 */
#include "broadcaster/shell/ui/mainwindow/TfoKelvoSendrix.h"

#include "broadcaster/engine/TEncoderList.h"
#include "broadcaster/model/ServiceAddresses.h"
#include "broadcaster/model/TimeUtils.h"
#include "broadcaster/shell/core/RunConfiguration.h"
#include "broadcaster/shell/ui/common/ReportErrors.h"
#include "broadcaster/shell/ui/common/SkinButton.h"
#include "broadcaster/shell/ui/common/TfrmVUMeterBase.h"
#include "broadcaster/shell/ui/configuration/TBaseConfig.h"
#include "broadcaster/shell/ui/encoders/EncodersWindowHost.h"
#include "broadcaster/shell/ui/encoders/TfoKelvoEncoders.h"
#include "broadcaster/shell/ui/mainwindow/SendrixSites.h"
#include "broadcaster/shell/ui/mainwindow/TfoKelvoAbout.h"
#include "broadcaster/shell/ui/mainwindow/TfoKelvoHelp.h"
#include "broadcaster/shell/ui/statistics/RelaysWindow.h"
#include "broadcaster/shell/ui/statistics/TfoKelvoRelays.h"
#include "broadcaster/shell/ui/statistics/TfrmStatsWox.h"
#include "broadcaster/streaming/relays/TRelayList.h"
#include "platform/core/Error.h"
#include "platform/core/SuiteRoot.h"
#include "platform/ui/LedClock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

namespace kelvo {
namespace {

// The unlit lamps use the display's own colour, so only the lit lamp stands out.
const QColor kDisplayColour(0x85, 0x98, 0x7C); // the display's background
const QColor kLitDotColour(0x45, 0x51, 0x40);
const QString kStillConnected = QStringLiteral(
    "There is at least one module still connected to the Broadcaster. You must close all "
    "connected modules before you can close the broadcaster.");
const QString kNotYet = QStringLiteral("Not available in this version of Sendrix yet");

// A link written bottom to top along the window's left edge.
class VerticalLink final : public QAbstractButton
{
public:
    VerticalLink(const QString& name, const QString& text, QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(name);
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFixedWidth(18);
        // The text runs vertically, so the minimum height is the text's width plus 8.
        setMinimumHeight(fontMetrics().horizontalAdvance(text) + 8);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override { return {18, minimumHeight()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QColor(0x9a, 0xb0, 0x90));
        // Translating to the bottom edge and rotating by -90 degrees makes x point upward; the
        // rectangle of height() by width() then covers the whole widget in the rotated
        // coordinates, so the text reads bottom to top.
        p.translate(0, height());
        p.rotate(-90);
        p.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, text());
    }
};

QPixmap broadcasterIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale with the size. At 64 the outline is 4 pixels and the arcs are 6.4, with
    // radii of 7.68, 15.36 and 23.04. Angles are in sixteenths of a degree, so each arc runs from
    // 45 to 135 degrees, across the top.
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), size / 16.0));
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    p.setPen(QPen(kDisplayColour, size / 10.0));
    for (int i = 1; i <= 3; ++i) {
        const double r = size * 0.12 * i;
        p.drawArc(QRectF(size / 2.0 - r, size / 2.0 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
    return pixmap;
}

} // namespace

TfoKelvoSendrix::TfoKelvoSendrix(SendrixShell& shell, const QString& guiIniPath,
                                 TfrmRelayEdit::ConfigPages relayPages, StartFocus startFocus,
                                 QWidget* parent)
    : TfoBaseKelvoSkin(QStringLiteral("foKelvoSendrix"), guiIniPath, parent), m_shell(shell),
      m_relaysWindow(
          std::make_unique<RelaysWindow>(shell.clock(), guiIniPath, std::move(relayPages)))
{
    setWindowTitle(QString::fromLatin1(kTitle));
    setWindowIcon(QIcon(broadcasterIcon(64)));
    resize(560, 270);
    // The side windows shown below copy it when they are made.
    setAttribute(Qt::WA_ShowWithoutActivating, startFocus == StartFocus::Leave);

    // The order matters. followShell uses the buttons, actions and VU meter that buildWindow
    // creates, and its UpdateIndicators call asks both side windows whether they are visible, so
    // they must already exist.
    buildSideWindows(guiIniPath);
    buildWindow();
    followShell();

    // Showing the encoders window goes through ReportErrors because it throws when there is no
    // encoder list. The relays window needs no wrapper, since it just hides when there is no relay
    // side.
    RestorePosition();
    if (m_shell.EncodersVisible())
        ReportErrors(this, [this] { setEncodersWindowVisible(true); });
    if (m_shell.RelaysVisible())
        setRelaysWindowVisible(true);
}

void TfoKelvoSendrix::buildSideWindows(const QString& guiIniPath)
{
    m_encodersWindow = std::make_unique<EncodersWindowHost>(
        EncodersFrameServices{m_shell.config(), programFolder() + QStringLiteral("/plugins"),
                              programFolder()},
        guiIniPath);
    // A change in the encoders window's visibility also relights its button and records the new
    // state in the shell.
    m_encodersWindow->OnVisibilityChanged = [this](bool visible) {
        UpdateIndicators();
        sideWindowShown(&SendrixShell::SetEncodersVisible, visible);
    };
    m_relaysWindow->OnVisibilityChanged = [this](bool visible) {
        sideWindowShown(&SendrixShell::SetRelaysVisible, visible);
    };
    // What staff change in these windows must survive a crash.
    m_encodersWindow->OnSettingsChanged = [this] { m_shell.SaveChanges(); };
    m_relaysWindow->OnSettingsChanged = [this] { m_shell.SaveChanges(); };
    m_encodersWindow->setOwner(this);
    m_relaysWindow->setOwner(this);
}

void TfoKelvoSendrix::buildWindow()
{
    buildActions();
    QGridLayout* buttons = buildButtons();
    QFrame* display = buildDisplay();
    auto* lbMerrow =
        new VerticalLink(QStringLiteral("lbMerrow"), QStringLiteral("MerrowAudio"), this);
    // The lambda captures nothing, and the window serves as its context.
    connect(lbMerrow, &QAbstractButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(kMakerSite)); });
    QHBoxLayout* brand = buildBrand();

    m_frmStatsWox1 = new TfrmStatsWox(m_shell.clock(), this);
    // The statistics frame gets the relay list only when the core has a relay side.
    if (IRelaySide* relays = m_shell.core().relays())
        m_frmStatsWox1->SetRelays(&relays->Relays());

    auto* top = new QHBoxLayout;
    top->addWidget(m_frmStatsWox1);
    top->addWidget(display, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->addLayout(top);
    right->addLayout(buttons);
    right->addLayout(brand);

    m_frmVUMeterBase1 = new TfrmVUMeterBase(this);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(14, kTitleBarHeight + 8, 16, 16);
    outer->addWidget(lbMerrow);
    outer->addWidget(m_frmVUMeterBase1);
    outer->addLayout(right);
}

void TfoKelvoSendrix::followShell()
{
    // The core and the shell call back into this window; the destructor clears these callbacks
    // again while the shell is still running.
    m_shell.core().OnStateChange = [this] { CoreStateChanged(); };
    m_shell.OnClientsChanged = [this] { ClientsChanged(); };

    buildTray();
    m_btStart->setLit(m_shell.core().Active());
    // Both handlers run once here, so the texts and buttons match the current state before any
    // callback arrives.
    CoreStateChanged();
    ClientsChanged();

    // Ticks just after each second of the wall clock, with the time of day,
    // so the two share one wake-up.
    m_secondsTimer.setSingleShot(true);
    // The timer is single-shot and re-armed with a fresh delay each time; the precise timer type
    // keeps that delay to the millisecond.
    m_secondsTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_secondsTimer, &QTimer::timeout, this, &TfoKelvoSendrix::UpdateIndicators);
    UpdateIndicators();

    IEncoderSide* side = m_shell.core().encoders();
    // The VU meter follows the encoders' meter only when there is an encoder list, and it reads
    // the levels through RefreshLevels.
    if (TEncoderList* encoders = side ? side->EncoderList() : nullptr)
        m_frmVUMeterBase1->FollowMeter(encoders->VUMeter(), [this] { RefreshLevels(); });
}

void TfoKelvoSendrix::buildActions()
{
    m_alExit = makeAction("alExit", QStringLiteral("Exit"));
    m_alHideShow = makeAction("alHideShow", QStringLiteral("Hide"));
    m_alConfig = makeAction("alConfig", QStringLiteral("Config"));
    m_alEncoders = makeAction("alEncoders", QStringLiteral("Encoders"));
    m_alRelays = makeAction("alRelays", QStringLiteral("Relays"));
    m_alStartStop = makeAction("alStartStop", QStringLiteral("Start"));
    m_alAbout = makeAction("alAbout", QStringLiteral("About"));
    // The windows these open arrive with later versions.
    // Until the configuration pages are given.
    m_alConfig->setEnabled(false);
    m_alConfig->setToolTip(kNotYet);
    connect(m_alConfig, &QAction::triggered, this, &TfoKelvoSendrix::configure);
    // Relays can be opened only when the core has a relay side; setRelaysWindowVisible checks
    // again when it is called.
    m_alRelays->setEnabled(m_shell.core().relays() != nullptr);
    connect(m_alRelays, &QAction::triggered, this,
            [this] { setRelaysWindowVisible(!relaysWindowVisible()); });
    connect(m_alAbout, &QAction::triggered, this,
            [this, guiIni = guiIniPath()] { ShowAboutWindow(guiIni, this); });
    connect(m_alExit, &QAction::triggered, this, &QWidget::close);
    connect(m_alHideShow, &QAction::triggered, this, &TfoKelvoSendrix::hideShow);
    connect(m_alStartStop, &QAction::triggered, this, &TfoKelvoSendrix::startStop);
    connect(m_alEncoders, &QAction::triggered, this, &TfoKelvoSendrix::alEncodersExecute);
}

QGridLayout* TfoKelvoSendrix::buildButtons()
{
    m_btStart = new SkinButton(QStringLiteral("btStart"), QStringLiteral("Start"), true, this);
    m_btEncoders =
        new SkinButton(QStringLiteral("btEncoders"), QStringLiteral("Encoders"), true, this);
    m_btRelays =
        new SkinButton(QStringLiteral("btRelays"), QStringLiteral("Statistics"), true, this);
    auto* btConfig =
        new SkinButton(QStringLiteral("btConfig"), QStringLiteral("Config"), false, this);
    auto* btAbout = new SkinButton(QStringLiteral("btAbout"), QStringLiteral("About"), false, this);
    auto* btHelp = new SkinButton(QStringLiteral("btHelp"), QStringLiteral("Help"), false, this);
    m_btHideExit =
        new SkinButton(QStringLiteral("btHideExit"), QStringLiteral("Exit"), false, this);

    // The Start button triggers the same action as the tray menu's entry, so both run startStop.
    connect(m_btStart, &QPushButton::clicked, m_alStartStop, &QAction::trigger);
    // Each of these buttons mirrors its action's enabled state and tooltip, once here and again on
    // every QAction::changed. That is how setConfigPages enabling m_alConfig also enables
    // btConfig.
    for (auto [button, action] : {std::pair{m_btEncoders, m_alEncoders},
                                  {m_btRelays, m_alRelays},
                                  {btConfig, m_alConfig},
                                  {btAbout, m_alAbout}}) {
        button->setEnabled(action->isEnabled());
        button->setToolTip(action->toolTip());
        connect(action, &QAction::changed, button, [button, action] {
            button->setEnabled(action->isEnabled());
            button->setToolTip(action->toolTip());
        });
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
    }
    // While clients are connected this button hides the window rather than exiting, which matches
    // the text that ClientsChanged puts on it.
    connect(m_btHideExit, &QPushButton::clicked, this,
            [this] { (m_shell.ConnectedClients() != 0 ? m_alHideShow : m_alExit)->trigger(); });
    const QString helpFile = programFolder() + QStringLiteral("/kelvoibman.html");
    // Help is enabled only if the file exists when the window is built. The help window is made on
    // the first click, kept in m_help, and then shown and raised on every later click.
    btHelp->setEnabled(QFileInfo::exists(helpFile));
    connect(btHelp, &QPushButton::clicked, this, [this, helpFile] {
        if (!m_help)
            m_help = std::make_unique<TfoKelvoHelp>(helpFile, guiIniPath());
        m_help->show();
        m_help->raise();
    });

    auto* buttons = new QGridLayout;
    buttons->setSpacing(6);
    buttons->addWidget(m_btStart, 0, 0);
    buttons->addWidget(m_btEncoders, 0, 1);
    buttons->addWidget(m_btRelays, 0, 2);
    buttons->addWidget(btConfig, 1, 0);
    buttons->addWidget(btAbout, 1, 1);
    buttons->addWidget(btHelp, 1, 2);
    buttons->addWidget(m_btHideExit, 1, 3);
    return buttons;
}

QFrame* TfoKelvoSendrix::buildDisplay()
{
    auto* display = new QFrame(this);
    display->setObjectName(QStringLiteral("VrDisplay1"));
    // The height is fixed, and showNotice grows it when the notice line first appears.
    display->setFixedHeight(58);
    display->setStyleSheet(
        QStringLiteral("#VrDisplay1 { background: %1; border: 2px inset #5a6a55; }")
            .arg(kDisplayColour.name()));
    const auto line = [display](const char* name) {
        auto* label = new QLabel(display);
        label->setObjectName(QLatin1String(name));
        label->setStyleSheet(QStringLiteral("color: #1e261b; font-size: 8pt;"));
        label->setMinimumWidth(150);
        return label;
    };
    m_lbSong = line("lbSong");
    m_lbEncoderStates = line("lbEncoderStates");
    m_lbNotice = line("lbNotice");
    // The notice line stays hidden until showNotice is called.
    m_lbNotice->hide();
    auto* rows = new QVBoxLayout(display);
    rows->setContentsMargins(6, 2, 6, 2);
    rows->setSpacing(0);
    rows->addWidget(m_lbSong);
    rows->addWidget(m_lbEncoderStates);
    rows->addWidget(m_lbNotice);
    auto* dots = new QHBoxLayout;
    rows->addLayout(dots);
    dots->addStretch();
    for (int i = 0; i < 3; ++i) {
        m_indicators[i] = new QFrame(display);
        // The lamps are named C1 to C3.
        m_indicators[i]->setObjectName(QStringLiteral("C%1").arg(i + 1));
        m_indicators[i]->setFixedSize(12, 12);
        dots->addWidget(m_indicators[i]);
    }
    dots->addStretch();
    return display;
}

QHBoxLayout* TfoKelvoSendrix::buildBrand()
{
    auto* imZorvelLogo = new QPushButton(QIcon(broadcasterIcon(32)), QString(), this);
    imZorvelLogo->setObjectName(QStringLiteral("imZorvelLogo"));
    imZorvelLogo->setFlat(true);
    imZorvelLogo->setFocusPolicy(Qt::NoFocus);
    imZorvelLogo->setToolTip(kDirectoryAddress);
    auto* label3 = new QPushButton(QStringLiteral("Tunefold"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->setFlat(true);
    label3->setFocusPolicy(Qt::NoFocus);
    label3->setToolTip(kDirectoryAddress);
    label3->setStyleSheet(QStringLiteral("color: #9ab090; font-weight: bold; border: none;"));
    // The logo and the name both open the directory address, which is also their tooltip.
    for (QPushButton* link : {imZorvelLogo, label3})
        connect(link, &QPushButton::clicked, this,
                [] { QDesktopServices::openUrl(QUrl(kDirectoryAddress)); });

    auto* brand = new QHBoxLayout;
    brand->addWidget(imZorvelLogo);
    brand->addWidget(label3);
    brand->addStretch();
    return brand;
}

void TfoKelvoSendrix::setConfigPages(ConfigPageServices services)
{
    // Enabling the action fires QAction::changed, which enables btConfig and clears its tooltip.
    m_configPages = std::move(services);
    m_alConfig->setEnabled(true);
    m_alConfig->setToolTip(QString());
}

void TfoKelvoSendrix::configure()
{
    // An automation call may arrive while the dialog is open; a second
    // dialog would save the live settings over the edits of the first.
    if (!m_configPages || m_shell.isShutDown() || m_configuring)
        return;
    // The flag is set around the configuration run; an empty m_configPages means setConfigPages
    // has not been called yet.
    m_configuring = true;
    ReportErrors(this, [this] {
        // A fresh tree is built from the pages for each run.
        TBaseConfig tree(*m_configPages);
        RunConfiguration(m_shell, tree);
    });
    m_configuring = false;
}

void TfoKelvoSendrix::RefreshLevels()
{
    // The levels start at zero, so a core that writes neither value shows silence.
    double left = 0, right = 0;
    m_shell.core().GetLevels(left, right);
    m_frmVUMeterBase1->SetLevels(left, right, 1);
}

TfoKelvoSendrix::~TfoKelvoSendrix()
{
    // The callbacks are cleared only while the shell is running; after ShutDown the core is left
    // alone.
    if (!m_shell.isShutDown()) {
        m_shell.core().OnStateChange = nullptr;
        m_shell.OnClientsChanged = nullptr;
    }
}

QAction* TfoKelvoSendrix::makeAction(const char* name, const QString& caption)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    return action;
}

void TfoKelvoSendrix::buildTray()
{
    // Without a system tray there is no menu or icon, and m_trayIcon is not set; finish checks it
    // before hiding it.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("PopupMenu1"));
    m_trayMenu->addAction(m_alStartStop);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_alEncoders);
    m_trayMenu->addAction(m_alRelays);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_alConfig);
    m_trayMenu->addAction(m_alAbout);
    m_trayMenu->addAction(m_alHideShow);
    m_trayMenu->addAction(m_alExit);
    // The default action, Hide or Show, is also what a double-click on the icon triggers.
    m_trayMenu->setDefaultAction(m_alHideShow);

    m_trayIcon = new QSystemTrayIcon(windowIcon(), this);
    m_trayIcon->setObjectName(QStringLiteral("TrayIcon1"));
    m_trayIcon->setToolTip(QString::fromLatin1(kTitle));
    m_trayIcon->setContextMenu(m_trayMenu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    m_alHideShow->trigger();
            });
    m_trayIcon->show();
}

void TfoKelvoSendrix::startStop()
{
    try {
        // Toggles the core; when the core throws an Error, its text is shown in a message box.
        m_shell.core().SetActive(!m_shell.core().Active());
    } catch (const Error& e) {
        QMessageBox::critical(this, QString::fromLatin1(kTitle), e.text());
    }
}

void TfoKelvoSendrix::hideShow()
{
    setVisible(!isVisible());
    // The action's text follows the window's new visibility.
    m_alHideShow->setText(isVisible() ? QStringLiteral("Hide") : QStringLiteral("Show"));
}

void TfoKelvoSendrix::setBroadcasterVisible(bool visible)
{
    if (visible) {
        show();
        raise();
        activateWindow();
    } else {
        hide();
    }
    // The text is set from the actual visibility after the change.
    m_alHideShow->setText(isVisible() ? QStringLiteral("Hide") : QStringLiteral("Show"));
}

bool TfoKelvoSendrix::relaysWindowVisible() const
{
    return m_relaysWindow->Visible();
}

void TfoKelvoSendrix::setRelaysWindowVisible(bool visible)
{
    // After shutdown there is no relay side, so the window can only be hidden.
    IRelaySide* side = m_shell.isShutDown() ? nullptr : m_shell.core().relays();
    if (!visible || !side) {
        m_relaysWindow->Hide();
    } else {
        m_relaysWindow->Show(side->Relays(), side->RelayKinds(), m_shell.config());
    }
    // The button is lit from the window's actual state, not from the request.
    m_btRelays->setLit(relaysWindowVisible());
}

void TfoKelvoSendrix::CoreStateChanged()
{
    const bool active = m_shell.core().Active();
    // The stream clock starts only when it is not already running, so a repeated active notice
    // does not restart it.
    if (active && !m_frmStatsWox1->streamClockActive())
        m_frmStatsWox1->StartStreamClock();
    else if (!active)
        m_frmStatsWox1->StopStreamClock();
    m_alStartStop->setText(active ? QStringLiteral("Stop") : QStringLiteral("Start"));
    m_btStart->setLit(active);
    // The button takes its text from the action, Start or Stop.
    m_btStart->setText(m_alStartStop->text());
}

void TfoKelvoSendrix::ClientsChanged()
{
    const bool connected = m_shell.ConnectedClients() != 0;
    m_btHideExit->setText(connected ? QStringLiteral("Hide") : QStringLiteral("Exit"));
    // Exit is disabled while clients are connected, and closeEvent refuses the close in that case
    // too.
    m_alExit->setEnabled(!connected);
}

void TfoKelvoSendrix::UpdateIndicators()
{
    if (m_shell.isShutDown())
        return;
    // Re-arms the timer from the wall clock's milliseconds; at .700 past a second the delay is
    // roughly the remaining 300 ms.
    m_secondsTimer.start(LedClock::nextTickMs(m_shell.clock().wallTime().time().msec()));
    m_btEncoders->setLit(encodersWindowVisible());
    m_btRelays->setLit(relaysWindowVisible());
    UpdateDisplay();
    int lit = -1;
    if (m_shell.core().Active())
        lit = static_cast<int>((TickCount64(m_shell.clock()) / 2000) % 3);
    // A style sheet is costly to apply: only when the lit dot moves.
    if (lit == std::exchange(m_litIndicator, lit))
        return;
    for (int i = 0; i < 3; ++i) {
        m_indicators[i]->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 6px; border: 1px solid #6d7d66;")
                .arg((i == lit ? kLitDotColour : kDisplayColour).name()));
    }
}

bool TfoKelvoSendrix::encodersWindowVisible() const
{
    return m_encodersWindow->EncodersWindowVisible();
}

void TfoKelvoSendrix::setEncodersWindowVisible(bool visible)
{
    if (!visible) {
        m_encodersWindow->HideEncodersWindow();
    } else {
        IEncoderSide* side = m_shell.core().encoders();
        TEncoderList* encoders = side ? side->EncoderList() : nullptr;
        // Callers wrap this in ReportErrors, which gets the thrown Error.
        if (!encoders)
            throw Error(QStringLiteral("The encoders are not available in this version of the "
                                       "broadcaster"));
        m_encodersWindow->ShowEncodersWindow(*encoders);
    }
    // Relights the Encoders button and re-arms the timer.
    UpdateIndicators();
}

void TfoKelvoSendrix::alEncodersExecute()
{
    ReportErrors(this, [this] { setEncodersWindowVisible(!encodersWindowVisible()); });
}

// The display tells the song on air and how every encoder is doing.
void TfoKelvoSendrix::UpdateDisplay()
{
    const SongInfoPtr& song = m_shell.core().CurrentSong();
    // The song is shown by its "combine" value.
    m_lbSong->setText(song ? song->GetValue(QStringLiteral("combine"))
                           : QStringLiteral("No song yet"));
    IEncoderSide* side = m_shell.core().encoders();
    TEncoderList* encoders = side ? side->EncoderList() : nullptr;
    QStringList states;
    if (encoders) {
        // The list is locked across Count and every GetItem, so it cannot change between them;
        // encoders are numbered from 1.
        encoders->Lock();
        const int count = encoders->Count();
        for (int i = 0; i < count; ++i)
            states << QStringLiteral("%1: %2").arg(i + 1).arg(encoders->GetItem(i)->GetStatus());
        encoders->Unlock();
    }
    m_lbEncoderStates->setText(states.isEmpty() ? QStringLiteral("No encoders")
                                                : states.join(QStringLiteral("  ")));
}

void TfoKelvoSendrix::showAtStart()
{
    show();
    // Only the start leaves the focus where it is: a window staff open
    // later is one they want to use.
    for (QWidget* window :
         {static_cast<QWidget*>(this), static_cast<QWidget*>(m_encodersWindow->window()),
          static_cast<QWidget*>(m_relaysWindow->window())})
        if (window)
            window->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void TfoKelvoSendrix::sideWindowShown(void (SendrixShell::*keep)(bool), bool visible)
{
    // During finish nothing is recorded. finish stores the visibility itself, and the hiding it
    // causes would otherwise overwrite the stored value with false.
    if (m_finishing || m_shell.isShutDown())
        return;
    (m_shell.*keep)(visible);
    try {
        // A failed save is ignored here.
        m_shell.SaveChanges();
    } catch (const Error&) {
        // Logged; the close saves it again.
    }
}

void TfoKelvoSendrix::showNotice(const QString& text, const QString& details)
{
    if (m_lbNotice->isHidden()) {
        // The display grows by the line, so the lamps below keep their room.
        QWidget* display = m_lbNotice->parentWidget();
        // Only the first notice grows the display; later ones just replace the text and tooltip.
        display->setFixedHeight(display->height() + m_lbNotice->sizeHint().height());
    }
    m_lbNotice->setText(text);
    m_lbNotice->setToolTip(details);
    m_lbNotice->show();
}

void TfoKelvoSendrix::closeEvent(QCloseEvent* event)
{
    // Ended already (a termination signal): quitting closes every window, and
    // a studio's reference kept after its crash must not stop that.
    if (m_shell.isShutDown()) {
        event->accept();
        return;
    }
    // With clients connected the close is refused and a warning is shown.
    if (m_shell.ConnectedClients() != 0) {
        event->ignore();
        QMessageBox::warning(this, QString::fromLatin1(kTitle), kStillConnected);
        return;
    }
    event->accept();
    // An accepted close shuts everything down through finish.
    finish();
}

void TfoKelvoSendrix::terminate()
{
    // The shutdown is done without a close event, and the window is then hidden.
    finish();
    hide();
}

void TfoKelvoSendrix::finish()
{
    // Returns at once when the shell is already shut down, so a close after terminate does not
    // finish a second time.
    if (m_shell.isShutDown())
        return;
    // Stops sideWindowShown from recording the hiding that follows.
    m_finishing = true;
    m_secondsTimer.stop();
    // The visibility is recorded before the window is freed, so the next start can reopen it.
    m_shell.SetEncodersVisible(encodersWindowVisible());
    m_encodersWindow->FreeEncodersWindow();
    m_frmVUMeterBase1->StopFollowing();
    m_frmStatsWox1->StopStreamClock();
    // The statistics frame lets go of the relay list.
    m_frmStatsWox1->SetRelays(nullptr);
    // The window lets go of the relay list before the core frees it.
    m_shell.SetRelaysVisible(relaysWindowVisible());
    m_relaysWindow->Free();
    m_shell.ShutDown();
    StorePosition();
    if (m_trayIcon)
        m_trayIcon->hide();
    // shutDown is emitted last, after the shell has shut down and the tray icon is hidden.
    emit shutDown();
}

} // namespace kelvo
