/*
 * Declares the member page frame, built around a login frame that receives the sign-up address
 * passed to the constructor.
 */
#pragma once

#include "broadcaster/shell/ui/configuration/TfrmBaseConfig.h"

namespace kelvo {

class TfrmMemberLogin;

// The "Member details" page: section "Qor"/"Member".
class TfrmCfgMember final : public TfrmBaseConfig
{
    Q_OBJECT
public:
    explicit TfrmCfgMember(const QString& signupAddress, QWidget* parent = nullptr);
    void Load(IConfigDoc& document) override;
    void Save(IConfigDoc& document) override;

private:
    TfrmMemberLogin* m_frmMemberLogin1;
};

} // namespace kelvo
