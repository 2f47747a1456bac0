#pragma once

#include "broadcaster/shell/ui/statistics/TfrmRelayPage.h"
#include "broadcaster/streaming/relays/RelayServices.h"

namespace kelvo {

// The settings of an Ostrel Manager account's statistics; the drop-down
// offers the account's ostrels as "number - alias".
class TfrmRelay_OSV final : public TfrmRelayPage
{
public:
    explicit TfrmRelay_OSV(const RelayServices& services, QWidget* parent = nullptr);
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;

    // Asks the service for the account's ostrels and offers them.
    void FillMounts();

private:
    const RelayServices& m_services;
    QComboBox* m_eHost;
    QLineEdit* m_ePort;
    QLineEdit* m_eUsername;
    QLineEdit* m_ePassword;
    QComboBox* m_eAlias;
    QSpinBox* m_eBitrate;
};

} // namespace kelvo
