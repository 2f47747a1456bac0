/*
 * Builds two vertical level bars with L, R and dB labels and a column of decibel marks, and lays
 * them out again on each resize so the bars fill the height above the labels. Levels in dB become
 * bar percentages through DBToPercent. Following a meter is tied to visibility: FollowMeter stores
 * the meter and callback, a show subscribes, and a hide resets the handle returned by the meter's
 * Follow.
 */
#include "broadcaster/shell/ui/common/TfrmVUMeterBase.h"

#include "broadcaster/engine/pcm/TVUMeter.h"
#include "broadcaster/engine/pcm/dButils.h"
#include "platform/ui/LevelBar.h"

#include <QLabel>
#include <cmath>
#include <cstdlib>

namespace kelvo {
namespace {

// Ten marks, one for each m_scale label, ordered from the lowest up to 0 dB.
constexpr int kScaleValues[] = {-30, -20, -15, -10, -7, -5, -3, -2, -1, 0};
constexpr int kBarTop = 8;

} // namespace

TfrmVUMeterBase::TfrmVUMeterBase(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frmVUMeterBase1"));
    setMinimumWidth(60);
    resize(115, 169);
    setStyleSheet(QStringLiteral("QLabel { color: #d0d0d0; font-size: 8pt; }"));
    m_ePeakL = new LevelBar(Qt::Vertical, 100, this);
    m_ePeakL->setObjectName(QStringLiteral("ePeakL"));
    m_ePeakR = new LevelBar(Qt::Vertical, 100, this);
    m_ePeakR->setObjectName(QStringLiteral("ePeakR"));
    m_ePeakL->setGeometry(7, kBarTop, 7, 100);
    m_ePeakR->setGeometry(17, kBarTop, 7, 100);
    // Green up to -6 dB, red from about -2 dB.
    const int yellowFrom = int(std::lround(DBToPercent(-6)));
    // The red zone starts above the yellow start by the same rounded distance that lies between -6
    // dB and -2 dB.
    const int redFrom = yellowFrom + int(std::lround(DBToPercent(-2) - DBToPercent(-6)));
    for (LevelBar* bar : {m_ePeakL, m_ePeakR})
        bar->setZones(yellowFrom, redFrom);
    const auto label = [this](const char* name, const QString& caption) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QLatin1String(name));
        l->adjustSize();
        return l;
    };
    m_lbL = label("lbL", QStringLiteral("L"));
    m_lbR = label("lbR", QStringLiteral("R"));
    m_lbDeciBells = label("lbDeciBells", QStringLiteral("dB"));
    for (std::size_t i = 0; i < m_scale.size(); ++i) {
        // The name and text use the magnitude, so -30 gives lb30 with the text -30.
        const int value = std::abs(kScaleValues[i]);
        m_scale[i] =
            label(qPrintable(QStringLiteral("lb%1").arg(value)), QStringLiteral("-%1").arg(value));
    }
    FrameResize();
}

void TfrmVUMeterBase::SetLevels(double left, double right, double scale)
{
    // The dB value is converted to a percentage, multiplied by scale, then rounded to a whole bar
    // value.
    m_ePeakL->setValue(int(std::lround(DBToPercent(left) * scale)));
    m_ePeakR->setValue(int(std::lround(DBToPercent(right) * scale)));
}

int TfrmVUMeterBase::leftPosition() const
{
    return m_ePeakL->value();
}

int TfrmVUMeterBase::rightPosition() const
{
    return m_ePeakR->value();
}

void TfrmVUMeterBase::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FrameResize();
}

void TfrmVUMeterBase::FollowMeter(TVUMeter& meter, std::function<void()> refresh)
{
    StopFollowing();
    m_meter = &meter;
    m_refresh = std::move(refresh);
    // Subscribes now only if already shown; otherwise showEvent does it.
    if (isVisible())
        Subscribe();
}

void TfrmVUMeterBase::StopFollowing()
{
    Unsubscribe();
    m_meter = nullptr;
    m_refresh = nullptr;
}

void TfrmVUMeterBase::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    Subscribe();
}

void TfrmVUMeterBase::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    Unsubscribe();
}

void TfrmVUMeterBase::Subscribe()
{
    // A second show while subscribed keeps the single existing subscription.
    if (!m_meter || m_following)
        return;
    m_following = m_meter->Follow([this] {
        if (m_refresh)
            m_refresh();
    });
}

void TfrmVUMeterBase::Unsubscribe()
{
    m_following.reset();
}

void TfrmVUMeterBase::FrameResize()
{
    const int labelTop = height() - m_lbL->height() - 4;
    m_lbL->move(7, labelTop);
    m_lbR->move(17, labelTop);
    m_lbDeciBells->move(27, labelTop);
    // At least 1 px, so a frame shorter than its labels still gives the bars a positive height.
    const int barHeight = std::max(1, labelTop - kBarTop - 4);
    m_ePeakL->resize(7, barHeight);
    m_ePeakR->resize(7, barHeight);
    QLabel* previous = nullptr;
    for (std::size_t i = 0; i < m_scale.size(); ++i) {
        QLabel* l = m_scale[i];
        // Centres each mark on the height its dB value reaches. With barHeight 100, a value at 50
        // percent and a label 12 px tall, the label goes to 8 + 100 + 1 - 50 - 6 = 53.
        const int top = kBarTop + barHeight + 1 -
                        int(std::lround(DBToPercent(kScaleValues[i]) * barHeight / 100)) -
                        l->height() / 2;
        l->move(27, top);
        // Marks run from the bottom up. A mark that would overlap the mark just below it is
        // hidden, but only when that lower mark is shown, so crowded marks thin out on a short
        // frame.
        l->setHidden(previous && !previous->isHidden() && top + l->height() > previous->y());
        previous = l;
    }
}

} // namespace kelvo
