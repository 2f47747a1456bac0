/*
 * Builds the peer-to-peer streamer statistics page entirely from the shared host page, passing its
 * captions, size, a password field and private-by-default; the services argument is ignored.
 */
#include "broadcaster/shell/ui/statistics/TfrmRelay_P2PStreamer.h"

namespace kelvo {

TfrmRelay_P2PStreamer::TfrmRelay_P2PStreamer(const RelayServices&, QWidget* parent)
    : TfrmRelayHostPage({QStringLiteral("P2P Streamer stats"),
                         {218, 205},
                         QStringLiteral("P2P Streamer"),
                         QStringLiteral("P2PStreamer"),
                         /*password=*/true,
                         /*privateByDefault=*/true},
                        parent)
{
}

} // namespace kelvo
