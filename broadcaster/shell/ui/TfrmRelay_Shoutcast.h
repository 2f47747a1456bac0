/*
 * Declares the Shoutcast relay page, which keeps its host, port and password edits for Load and
 * Save to use after construction.
 */
#pragma once

#include "broadcaster/shell/ui/TfrmRelayPage.h"
#include "broadcaster/streaming/RelayServices.h"

namespace kelvo {

// The settings of a Shoutcast server's statistics.
class TfrmRelay_Shoutcast final : public TfrmRelayPage
{
public:
    explicit TfrmRelay_Shoutcast(const RelayServices& services, QWidget* parent = nullptr);
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;

private:
    QLineEdit* m_eHost;
    QLineEdit* m_ePort;
    QLineEdit* m_ePassword;
};

} // namespace kelvo
