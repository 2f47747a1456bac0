#pragma once

#include <QFrame>
#include <QTimer>
#include <cstdint>

class QLCDNumber;

namespace kelvo {

class Clock;
class LedClock;
class TRelayList;

// The main window's statistics frame: the stream clock, the time of day and
// the current and peak listener totals. The totals follow the relays only
// while the stream clock runs, on each of its new seconds.
class TfrmStatsWox final : public QFrame
{
    Q_OBJECT
public:
    TfrmStatsWox(const Clock& clock, QWidget* parent = nullptr);

    // None takes the list away; the counters keep their last values.
    void SetRelays(TRelayList* relays) { m_relays = relays; }
    void StartStreamClock();
    void StopStreamClock();
    bool streamClockActive() const { return m_streamStartMs >= 0; }

    // The stream clock's own tick, just after each of its new seconds while
    // shown: the stream time with the counters' refresh.
    void tickClocks();
    bool streamClockTicking() const;
    // The refresh of the two counters.
    void Timer1Timer();

    int shownViewers() const;
    int shownViewersHigh() const;
    QString shownStreamTime() const { return m_streamText; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr int kTickMarginMs = 5;

    QWidget* captioned(const QString& caption, QWidget* display);

    const Clock& m_clock;
    TRelayList* m_relays = nullptr;
    std::int64_t m_streamStartMs = -1;
    QString m_streamText;
    QLCDNumber* m_eEncodeTime;
    LedClock* m_eCurTime;
    QLCDNumber* m_eViewers;
    QLCDNumber* m_eViewersHigh;
    QTimer m_timer;
};

} // namespace kelvo
