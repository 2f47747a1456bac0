/*
 * Shows a black statistics frame with a stream clock, a time-of-day clock and current and peak
 * listener counters. StartStreamClock records the start time and ticks at once. Each tick rearms a
 * single-shot timer for just past the next whole second and redraws the elapsed time, refreshing
 * the counters from the relay list only when that text changes. Hiding stops the timer and showing
 * ticks again, so nothing runs while hidden; StopStreamClock clears the start time, after which
 * ticks do nothing.
 */
#include "broadcaster/shell/ui/statistics/TfrmStatsWox.h"

#include "broadcaster/streaming/relays/TRelayList.h"
#include "platform/core/Clock.h"
#include "platform/ui/DarkStyle.h"
#include "platform/ui/LedClock.h"

#include <QGridLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// The listener counts read from the left, as the clocks above them do.
void showCount(QLCDNumber* display, int count)
{
    // Pads with spaces on the right to the display's digit count, so on a five-digit display 42
    // shows as "42   " instead of being pushed to the right edge.
    display->display(QString::number(count).leftJustified(display->digitCount()));
}

QLCDNumber* counter(const char* name, QWidget* parent)
{
    auto* display = new QLCDNumber(5, parent);
    display->setObjectName(QLatin1String(name));
    applyLedStyle(display);
    display->setFrameShape(QFrame::NoFrame);
    display->setMode(QLCDNumber::Dec);
    showCount(display, 0);
    return display;
}

} // namespace

TfrmStatsWox::TfrmStatsWox(const Clock& clock, QWidget* parent)
    : QFrame(parent), m_clock(clock), m_streamText(QStringLiteral("00:00:00"))
{
    setObjectName(QStringLiteral("frmStatsWox1"));
    setFixedSize(172, 86);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);

    m_eEncodeTime = new QLCDNumber(8, this);
    m_eEncodeTime->setObjectName(QStringLiteral("eEncodeTime"));
    applyLedStyle(m_eEncodeTime);
    m_eEncodeTime->setFrameShape(QFrame::NoFrame);
    // The starting text equals what a tick at zero seconds produces, so on a first start the
    // counters are not refreshed until the display reaches 00:00:01.
    m_eEncodeTime->display(m_streamText);
    m_eCurTime = new LedClock(clock, this);
    m_eCurTime->setObjectName(QStringLiteral("eCurTime"));
    m_eViewers = counter("eViewers", this);
    m_eViewersHigh = counter("eViewers_High", this);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setSpacing(1);
    grid->addWidget(captioned(QStringLiteral("Stream Time"), m_eEncodeTime), 0, 0);
    grid->addWidget(captioned(QStringLiteral("Current Time"), m_eCurTime), 0, 1);
    grid->addWidget(captioned(QStringLiteral("Current listeners"), m_eViewers), 1, 0);
    grid->addWidget(captioned(QStringLiteral("Peak listeners"), m_eViewersHigh), 1, 1);

    // Single-shot because each tick computes its own delay to the next second; a precise timer
    // keeps the wake-up close to that target.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TfrmStatsWox::tickClocks);
}

QWidget* TfrmStatsWox::captioned(const QString& caption, QWidget* display)
{
    auto* box = new QWidget(this);
    auto* label = new QLabel(caption, box);
    label->setStyleSheet(QStringLiteral("color: aqua; font-size: 9px;"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(label);
    column->addWidget(display);
    return box;
}

void TfrmStatsWox::StartStreamClock()
{
    m_streamStartMs = m_clock.nowMs();
    tickClocks();
}

void TfrmStatsWox::StopStreamClock()
{
    // A negative start marks the clock as stopped; the shown stream time and counters keep their
    // last values.
    m_streamStartMs = -1;
    m_timer.stop();
}

bool TfrmStatsWox::streamClockTicking() const
{
    return m_timer.isActive();
}

void TfrmStatsWox::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    tickClocks();
}

void TfrmStatsWox::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    m_timer.stop();
}

void TfrmStatsWox::tickClocks()
{
    // The time of day keeps its own clock.
    if (!streamClockActive())
        return;
    const std::int64_t runMs = m_clock.nowMs() - m_streamStartMs;
    // The stream time shows whole seconds: one wake-up just after each, none
    // while hidden.
    if (isVisible())
        m_timer.start(int(1000 - runMs % 1000) + kTickMarginMs);
    const std::int64_t seconds = runMs / 1000;
    // Hours are not wrapped, so beyond 99 hours that field simply grows past two digits.
    const QString text = QStringLiteral("%1:%2:%3")
                             .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                             .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (text == m_streamText)
        return;
    m_streamText = text;
    m_eEncodeTime->display(text);
    Timer1Timer();
}

void TfrmStatsWox::Timer1Timer()
{
    if (!m_relays)
        return;
    showCount(m_eViewers, m_relays->GetViewers());
    showCount(m_eViewersHigh, m_relays->GetViewersHigh());
}

int TfrmStatsWox::shownViewers() const
{
    return m_eViewers->intValue();
}

int TfrmStatsWox::shownViewersHigh() const
{
    return m_eViewersHigh->intValue();
}

} // namespace kelvo
