/*
 * Declares the P2P streamer relay page, which holds its host, port and password edits so that Load
 * and Save can reach them after construction.
 */
#pragma once

#include "broadcaster/shell/ui/TfrmRelayPage.h"
#include "broadcaster/streaming/RelayServices.h"

namespace kelvo {

// The settings of a peer-to-peer streamer's statistics.
class TfrmRelay_P2PStreamer final : public TfrmRelayPage
{
public:
    explicit TfrmRelay_P2PStreamer(const RelayServices& services, QWidget* parent = nullptr);
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;

private:
    QLineEdit* m_eHost;
    QLineEdit* m_ePort;
    QLineEdit* m_ePassword;
};

} // namespace kelvo
