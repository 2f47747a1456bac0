#pragma once

#include <QDialog>
#include <functional>

namespace kelvo {

class TfrmOKCancel;

// The modal host of a settings frame, with the OK/Cancel bar at its foot.
class TfoPluginConfig final : public QDialog
{
    Q_OBJECT
public:
    explicit TfoPluginConfig(QWidget* parent = nullptr);

    TfrmOKCancel* frmOKCancel1() const { return m_frmOKCancel1; }
    // Asked whenever the dialog is about to close; refusing keeps it open.
    void setCloseQuery(std::function<bool()> query) { m_closeQuery = std::move(query); }
    // Places the frame above the bar, the client area sized to both.
    void setFrame(QWidget* frame, QSize frameSize);

    void done(int result) override;

private:
    TfrmOKCancel* m_frmOKCancel1;
    std::function<bool()> m_closeQuery;
};

} // namespace kelvo
