#pragma once

#include "broadcaster/shell/ui/statistics/TfrmRelayPage.h"
#include "broadcaster/streaming/relays/RelayServices.h"

namespace kelvo {

// The settings of an Icecast 1 server's statistics; its mounts come from
// the administration console.
class TfrmRelay_Icecast final : public TfrmRelayPage
{
public:
    explicit TfrmRelay_Icecast(const RelayServices& services, QWidget* parent = nullptr);
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;

    // Asks the console for its mounts and offers them.
    void FillMounts();

private:
    const RelayServices& m_services;
    QLineEdit* m_eHost;
    QLineEdit* m_ePort;
    QLineEdit* m_ePassword;
    QComboBox* m_eAlias;
};

} // namespace kelvo
