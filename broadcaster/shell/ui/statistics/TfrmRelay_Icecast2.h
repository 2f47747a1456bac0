#pragma once

#include "broadcaster/shell/ui/statistics/TfrmRelayPage.h"
#include "broadcaster/streaming/relays/RelayServices.h"

namespace kelvo {

// The settings of an Icecast 2 server's statistics; its mounts come from
// the server's admin statistics.
class TfrmRelay_Icecast2 final : public TfrmRelayPage
{
public:
    explicit TfrmRelay_Icecast2(const RelayServices& services, QWidget* parent = nullptr);
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;

    // Asks the server for its mounts with the admin login and offers them.
    void FillMounts();

private:
    const RelayServices& m_services;
    QLineEdit* m_eHost;
    QLineEdit* m_ePort;
    QComboBox* m_eAlias;
    QLineEdit* m_eAdminUsername;
    QLineEdit* m_eAdminPassword;
};

} // namespace kelvo
