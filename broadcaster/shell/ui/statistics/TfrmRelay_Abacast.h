#pragma once

#include "broadcaster/shell/ui/statistics/TfrmRelayPage.h"
#include "broadcaster/streaming/relays/RelayServices.h"

namespace kelvo {

// The address of an Abacast stream's statistics.
class TfrmRelay_Abacast final : public TfrmRelayPage
{
public:
    explicit TfrmRelay_Abacast(const RelayServices& services, QWidget* parent = nullptr);
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;

private:
    QLineEdit* m_eURL;
};

} // namespace kelvo
