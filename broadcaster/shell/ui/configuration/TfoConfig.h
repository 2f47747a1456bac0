#pragma once

#include "broadcaster/shell/settings/IConfigNodes.h"

#include <QDialog>

namespace kelvo {

class TfrmConfig;
class TfrmOKCancel;

// The "Configuration" dialog: the page tree above the OK/Cancel bar.
class TfoConfig final : public QDialog
{
    Q_OBJECT
public:
    explicit TfoConfig(QWidget* parent = nullptr);

    TfrmConfig* frmConfig1() const { return m_frmConfig1; }

    // Leaving the current page first writes it; a page may refuse.
    void done(int result) override;

private:
    TfrmConfig* m_frmConfig1;
    TfrmOKCancel* m_frmOKCancel1;
};

} // namespace kelvo
