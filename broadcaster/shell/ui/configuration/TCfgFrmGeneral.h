#pragma once

#include "broadcaster/shell/ui/configuration/TfrmBaseConfig.h"

class QCheckBox;

namespace kelvo {

class TfrmLog;
class TfrmSoundCapture;

// The "General options" page: starting, the capture device and logging.
class TCfgFrmGeneral final : public TfrmBaseConfig
{
    Q_OBJECT
public:
    explicit TCfgFrmGeneral(QWidget* parent = nullptr);
    void Init() override;
    void Load(IConfigDoc& document) override;
    void Save(IConfigDoc& document) override;

private:
    QCheckBox* m_eAutoStart;
    QCheckBox* m_eAutoRestart;
    TfrmSoundCapture* m_frmSoundCapture1;
    TfrmLog* m_frmLog1;
};

} // namespace kelvo
