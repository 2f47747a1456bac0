#pragma once

#include "broadcaster/shell/ui/configuration/TfrmBaseConfig.h"

namespace kelvo {

class TfrmStation;

// The "Station details" page: section "Qor"/"Station", with the member's
// login for the lookup of registered stations.
class TfrmCfgStation final : public TfrmBaseConfig
{
    Q_OBJECT
public:
    explicit TfrmCfgStation(TfrmStation* station, QWidget* parent = nullptr);
    void Load(IConfigDoc& document) override;
    void Save(IConfigDoc& document) override;

    TfrmStation* frmStation1() const { return m_frmStation1; }

private:
    TfrmStation* m_frmStation1;
};

} // namespace kelvo
