/*
 * Builds the Shoutcast statistics page from the shared host page alone, with a password field, not
 * private by default; the services argument is ignored.
 */
#include "broadcaster/shell/ui/statistics/TfrmRelay_Shoutcast.h"

namespace kelvo {

TfrmRelay_Shoutcast::TfrmRelay_Shoutcast(const RelayServices&, QWidget* parent)
    : TfrmRelayHostPage({QStringLiteral("Shoutcast Statistic relay configuration"),
                         {218, 210},
                         QStringLiteral("Shoutcast server details"),
                         QStringLiteral("Shoutcast"),
                         /*password=*/true,
                         /*privateByDefault=*/false},
                        parent)
{
}

} // namespace kelvo
