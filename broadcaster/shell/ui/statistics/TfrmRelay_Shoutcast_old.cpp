/*
 * Builds the old Shoutcast statistics page from the shared host page, with the same captions as
 * the current Shoutcast page but a smaller size and no password field.
 */
#include "broadcaster/shell/ui/statistics/TfrmRelay_Shoutcast_old.h"

namespace kelvo {

TfrmRelay_Shoutcast_old::TfrmRelay_Shoutcast_old(const RelayServices&, QWidget* parent)
    : TfrmRelayHostPage({QStringLiteral("Shoutcast Statistic relay configuration"),
                         {212, 180},
                         QStringLiteral("Shoutcast server details"),
                         QStringLiteral("Shoutcast"),
                         /*password=*/false,
                         /*privateByDefault=*/false},
                        parent)
{
}

} // namespace kelvo
