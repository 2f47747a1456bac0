/*
 * Feeds the base level frame from an encoder list's meter. Init follows the list's meter with
 * RefreshLevels as the callback, which reads the left and right levels and shows them unscaled.
 * Done, also run by the destructor, stops the following and forgets the list.
 */
#include "broadcaster/shell/ui/common/TfrmVUMeterEncoders.h"

#include "broadcaster/engine/TEncoderList.h"

namespace kelvo {

TfrmVUMeterEncoders::TfrmVUMeterEncoders(QWidget* parent) : TfrmVUMeterBase(parent)
{
    setObjectName(QStringLiteral("frmVUMeter1"));
}

TfrmVUMeterEncoders::~TfrmVUMeterEncoders()
{
    Done();
}

void TfrmVUMeterEncoders::Init(TEncoderList& encoders)
{
    Done();
    m_encoders = &encoders;
    FollowMeter(encoders.VUMeter(), [this] { RefreshLevels(); });
}

void TfrmVUMeterEncoders::Done()
{
    StopFollowing();
    m_encoders = nullptr;
}

void TfrmVUMeterEncoders::RefreshLevels()
{
    // Without a list, as after Done, nothing is read or shown.
    if (!m_encoders)
        return;
    double left = 0;
    double right = 0;
    m_encoders->VUMeter().GetLevels(left, right);
    SetLevels(left, right, 1);
}

} // namespace kelvo
