#pragma once

#include "broadcaster/shell/ui/statistics/TfrmRelayPage.h"
#include "broadcaster/streaming/relays/RelayServices.h"

namespace kelvo {

// The settings of a Steamcast server's statistics; its mounts come from
// the server's admin status.
class TfrmRelay_Steamcast final : public TfrmRelayPage
{
public:
    explicit TfrmRelay_Steamcast(const RelayServices& services, QWidget* parent = nullptr);
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;

    // Asks the server for its mounts with the frame's login and offers them.
    void FillMounts();

private:
    const RelayServices& m_services;
    QLineEdit* m_eHost;
    QLineEdit* m_ePort;
    QLineEdit* m_eUsername;
    QLineEdit* m_ePassword;
    QComboBox* m_eAlias;
};

} // namespace kelvo
