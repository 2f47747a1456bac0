/*
 * Drives the level meter from an encoder list's VU meter on a heartbeat. Init() registers the
 * refresh, and both Done() and the destructor remove it.
 */
#include "broadcaster/shell/ui/TfrmVUMeterEncoders.h"

#include "broadcaster/engine/TEncoderList.h"
#include "broadcaster/shell/THeartBeat.h"

namespace kelvo {

TfrmVUMeterEncoders::TfrmVUMeterEncoders(QWidget* parent) : TfrmVUMeterBase(parent)
{
    setObjectName(QStringLiteral("frmVUMeter1"));
}

TfrmVUMeterEncoders::~TfrmVUMeterEncoders()
{
    // Unregistering here stops the heartbeat from calling RefreshLevels() on a destroyed widget.
    Done();
}

void TfrmVUMeterEncoders::Init(TEncoderList& encoders, THeartBeat& heartBeat)
{
    // A second Init() first drops the earlier registration, so the widget is never registered
    // twice.
    Done();
    m_encoders = &encoders;
    m_heartBeat = &heartBeat;
    m_heartBeat->Add(kRefreshMs, this, [this] { RefreshLevels(); });
}

void TfrmVUMeterEncoders::Done()
{
    if (m_heartBeat)
        m_heartBeat->Remove(this);
    m_heartBeat = nullptr;
    m_encoders = nullptr;
}

void TfrmVUMeterEncoders::RefreshLevels()
{
    // Before Init() or after Done() there is no list to read, so nothing is shown.
    if (!m_encoders)
        return;
    double left = 0;
    double right = 0;
    m_encoders->VUMeter().GetLevels(left, right);
    SetLevels(left, right, 1);
}

} // namespace kelvo
