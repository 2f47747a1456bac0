#pragma once

#include "broadcaster/shell/ui/TfrmRelayPage.h"
#include "broadcaster/streaming/RelayServices.h"

namespace kelvo {

// The settings of an old Shoutcast server's statistics (no password).
class TfrmRelay_Shoutcast_old final : public TfrmRelayPage
{
public:
    explicit TfrmRelay_Shoutcast_old(const RelayServices& services, QWidget* parent = nullptr);
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;

private:
    QLineEdit* m_eHost;
    QLineEdit* m_ePort;
};

} // namespace kelvo
