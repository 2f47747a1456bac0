/*
 * Declares the Live365 relay page with its member login and bitrate fields.
 */
#pragma once

#include "broadcaster/shell/ui/statistics/TfrmRelayPage.h"
#include "broadcaster/streaming/relays/RelayServices.h"

namespace kelvo {

// The settings of a Live365 account's statistics.
class TfrmRelay_Live365 final : public TfrmRelayPage
{
public:
    explicit TfrmRelay_Live365(const RelayServices& services, QWidget* parent = nullptr);
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;

private:
    // Filled by the constructor and read back by Load and Save.
    QLineEdit* m_eUsername;
    QLineEdit* m_ePassword;
    QSpinBox* m_eBitrate;
};

} // namespace kelvo
