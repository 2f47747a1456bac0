/*
 * Declares the relay page frame, built with the folder searched for relay settings plug-ins and a
 * source of built-in relay frames, both passed on to the embedded relay list.
 */
#pragma once

#include "broadcaster/shell/ui/configuration/TfrmBaseConfig.h"
#include "broadcaster/shell/ui/configuration/TfrmRelayConfig.h"

namespace kelvo {

// The "Statistic relays" page: the stored relays of "Qor"/"Relays".
class TfrmCfgStatistics final : public TfrmBaseConfig
{
    Q_OBJECT
public:
    TfrmCfgStatistics(QString pluginFolder, TfrmRelayConfig::FrameSource builtinFrames,
                      QWidget* parent = nullptr);
    void Load(IConfigDoc& document) override;
    void Save(IConfigDoc& document) override;
    void Done() override;

    TfrmRelayConfig* frmRelayConfig1() const { return m_frmRelayConfig1; }

private:
    TfrmRelayConfig* m_frmRelayConfig1;
};

} // namespace kelvo
