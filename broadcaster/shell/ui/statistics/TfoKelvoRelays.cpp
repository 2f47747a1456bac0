/*
 * Builds the statistics window: a vertical splitter with the graph above the relay edit frame, and
 * a Hide button above both. Init gives both frames the relay list and attaches them; Done stops
 * the timer, stores the graph height and detaches them. A one-second timer runs only while the
 * window is attached and shown: it refreshes the rows on every tick and the graph about once in
 * ten ticks. The graph height is kept in m_graphHeight, updated when the user moves the splitter,
 * and saved to and read from the GUI ini file under the window's object name.
 */
#include "broadcaster/shell/ui/statistics/TfoKelvoRelays.h"

#include "broadcaster/model/TimeUtils.h"
#include "broadcaster/shell/ui/common/SkinButton.h"
#include "broadcaster/shell/ui/statistics/TfrmRelayGraph.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

namespace kelvo {

TfoKelvoRelays::TfoKelvoRelays(Clock& clock, const QString& guiIniPath,
                               TfrmRelayEdit::ConfigPages pages, QWidget* parent)
    : TfoBaseKelvoSkinSize(QStringLiteral("foKelvoRelays"), guiIniPath, parent), m_clock(clock)
{
    setWindowTitle(QStringLiteral("Statistics"));
    resize(478, 384);

    auto* panel1 = new QFrame(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setStyleSheet(QStringLiteral("#Panel1 { background: #303030; }"));
    m_splitMain = new QSplitter(Qt::Vertical, panel1);
    m_splitMain->setObjectName(QStringLiteral("splitMain"));
    m_splitMain->setHandleWidth(4);
    m_splitMain->setChildrenCollapsible(false);
    m_frmRelayGraph1 = new TfrmRelayGraph(m_splitMain);
    m_frmRelayGraph1->setObjectName(QStringLiteral("frmRelayGraph1"));
    m_frmRelayEdit1 = new TfrmRelayEdit(std::move(pages), m_splitMain);
    m_splitMain->addWidget(m_frmRelayGraph1);
    m_splitMain->addWidget(m_frmRelayEdit1);
    // When the window is resized, the extra height goes to the relay list and the graph keeps its
    // height.
    m_splitMain->setStretchFactor(0, 0);
    m_splitMain->setStretchFactor(1, 1);
    // The graph is the splitter's first widget, so the handle position is the graph's height.
    connect(m_splitMain, &QSplitter::splitterMoved, this,
            [this](int position) { m_graphHeight = position; });
    auto* panelLayout = new QVBoxLayout(panel1);
    panelLayout->setContentsMargins(5, 5, 5, 5);
    panelLayout->addWidget(m_splitMain);

    m_btHide = new SkinButton(QStringLiteral("btHide"), QStringLiteral("Hide  "), true, this);
    m_btHide->setFixedHeight(18);
    m_btHide->setMinimumWidth(45);
    connect(m_btHide, &QPushButton::clicked, this, &QWidget::close);
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(m_btHide);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 14, 8, 8);
    outer->addLayout(top);
    // Adds the gap that, after the 14-pixel top margin and the 18-pixel button, puts the panel
    // kTitleBarHeight from the top.
    outer->addSpacing(kTitleBarHeight - 14 - 18);
    outer->addWidget(panel1, 1);

    m_timer1.setInterval(1000);
    connect(&m_timer1, &QTimer::timeout, this, &TfoKelvoRelays::Timer1Timer);
    RestorePosition();
}

void TfoKelvoRelays::Init(TRelayList& relays, IPluginList& relayKinds, IConfigDoc& config)
{
    m_frmRelayEdit1->SetConfig(&config);
    m_frmRelayGraph1->SetRelays(&relays);
    m_frmRelayEdit1->SetRelays(&relays, &relayKinds);
    m_frmRelayGraph1->Attach();
    m_frmRelayEdit1->Attach();
    m_attached = true;
    // Refreshes both frames once right away, so the window does not wait for the first tick.
    m_frmRelayGraph1->RefreshGraph(m_clock.wallTime());
    m_frmRelayEdit1->RefreshItems();
    RestoreGraphHeight();
    // A hidden window starts no timer; showEvent starts it once the window is shown.
    if (isVisible())
        m_timer1.start();
}

void TfoKelvoRelays::Done()
{
    m_timer1.stop();
    m_attached = false;
    // Saves the height here so a window made later can restore it.
    StoreGraphHeight();
    m_frmRelayGraph1->Detach();
    m_frmRelayEdit1->Detach();
}

int TfoKelvoRelays::graphHeight() const
{
    return m_graphHeight;
}

void TfoKelvoRelays::setGraphHeight(int height)
{
    // A negative height becomes zero.
    m_graphHeight = std::max(height, 0);
    const QList<int> sizes = m_splitMain->sizes();
    // Before layout the splitter's sizes may add up to zero; then only the member is set, and the
    // call deferred in showEvent applies it later. Example: a total of 300 with height 180 gives
    // sizes 180 and 120, and height 400 gives 400 and 1, so the list always keeps at least one
    // pixel.
    const int total = sizes.value(0) + sizes.value(1);
    if (total > 0)
        m_splitMain->setSizes({m_graphHeight, std::max(total - m_graphHeight, 1)});
}

void TfoKelvoRelays::RestoreGraphHeight()
{
    try {
        const IniFile ini(guiIniPath());
        // The current height is the default, so a missing key leaves the height as it is.
        setGraphHeight(
            ini.readInteger(objectName(), QLatin1String(kGraphHeightKey), graphHeight()));
    } catch (const Error&) {
        // An unreadable file leaves the height as it is.
    }
}

void TfoKelvoRelays::StoreGraphHeight()
{
    try {
        IniFile ini(guiIniPath());
        ini.writeInteger(objectName(), QLatin1String(kGraphHeightKey), graphHeight());
        ini.save();
    } catch (const Error&) {
    }
}

void TfoKelvoRelays::Timer1Timer()
{
    // With 1000 ms ticks, the graph is refreshed when the whole-second tick count is a multiple of
    // ten, which happens about once in ten ticks.
    if ((TickCount64(m_clock) / 1000) % 10 == 0)
        m_frmRelayGraph1->RefreshGraph(m_clock.wallTime());
    m_frmRelayEdit1->RefreshItems();
}

void TfoKelvoRelays::showEvent(QShowEvent* event)
{
    m_btHide->setLit(true);
    TfoBaseKelvoSkinSize::showEvent(event);
    // Refreshed only while shown: what changed meanwhile is shown at once.
    if (m_attached && !m_timer1.isActive()) {
        m_frmRelayGraph1->RefreshGraph(m_clock.wallTime());
        m_frmRelayEdit1->RefreshItems();
        m_timer1.start();
    }
    // Once laid out, the splitter can give the graph its height.
    QTimer::singleShot(0, this, [this] { setGraphHeight(m_graphHeight); });
    emit visibilityChanged(true);
}

void TfoKelvoRelays::hideEvent(QHideEvent* event)
{
    // Stopped so that nothing is refreshed while the window is hidden; showEvent refreshes at once
    // and restarts the timer.
    m_timer1.stop();
    TfoBaseKelvoSkinSize::hideEvent(event);
}

void TfoKelvoRelays::closeEvent(QCloseEvent* event)
{
    // Position and graph height are saved on every close, not only when the window is freed.
    StorePosition();
    StoreGraphHeight();
    TfoBaseKelvoSkinSize::closeEvent(event);
    emit visibilityChanged(false);
}

} // namespace kelvo
