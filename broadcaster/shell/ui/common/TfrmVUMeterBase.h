#pragma once

#include <QFrame>
#include <array>
#include <functional>

class QLabel;

namespace kelvo {

class LevelBar;
class THeartBeat;

// The input level as two vertical bars with a decibel scale from -30 to
// 0 dB; the owner refreshes it.
class TfrmVUMeterBase : public QFrame
{
    Q_OBJECT
public:
    explicit TfrmVUMeterBase(QWidget* parent = nullptr);

    // Magnitudes below full scale as the level meter reads them (either sign).
    void SetLevels(double left, double right, double scale);
    int leftPosition() const;
    int rightPosition() const;

    // Calls refresh from the heart beat while the frame is shown: a hidden
    // or minimised window costs no wake-ups. The heart beat outlives the
    // subscription, which lasts until StopFollowing.
    void FollowHeartBeat(THeartBeat& heartBeat, int intervalMs, std::function<void()> refresh);
    void StopFollowing();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FrameResize();
    void Subscribe();
    void Unsubscribe();

    THeartBeat* m_heartBeat = nullptr;
    int m_intervalMs = 0;
    std::function<void()> m_refresh;
    bool m_subscribed = false;

    LevelBar* m_ePeakL;
    LevelBar* m_ePeakR;
    QLabel* m_lbL;
    QLabel* m_lbR;
    QLabel* m_lbDeciBells;
    std::array<QLabel*, 10> m_scale{};
};

} // namespace kelvo
