#pragma once

#include <QFrame>
#include <array>
#include <functional>
#include <memory>

class QLabel;

namespace kelvo {

class LevelBar;
class TVUMeter;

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

    // Calls refresh as the meter is fed, while the frame is shown: the bars
    // move with the audio, and a hidden or minimised window neither
    // repaints nor wakes. The meter outlives the following, which lasts
    // until StopFollowing.
    void FollowMeter(TVUMeter& meter, std::function<void()> refresh);
    void StopFollowing();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FrameResize();
    void Subscribe();
    void Unsubscribe();

    TVUMeter* m_meter = nullptr;
    std::function<void()> m_refresh;
    std::shared_ptr<void> m_following;

    LevelBar* m_ePeakL;
    LevelBar* m_ePeakR;
    QLabel* m_lbL;
    QLabel* m_lbR;
    QLabel* m_lbDeciBells;
    std::array<QLabel*, 10> m_scale{};
};

} // namespace kelvo
