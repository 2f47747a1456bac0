#pragma once

#include <QFrame>
#include <array>

class QLabel;

namespace kelvo {

class LevelBar;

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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FrameResize();

    LevelBar* m_ePeakL;
    LevelBar* m_ePeakR;
    QLabel* m_lbL;
    QLabel* m_lbR;
    QLabel* m_lbDeciBells;
    std::array<QLabel*, 10> m_scale{};
};

} // namespace kelvo
