#pragma once

#include "broadcaster/shell/ui/common/TfoBaseKelvoSkinSize.h"
#include "broadcaster/shell/ui/encoders/TfrmEncoders.h"

#include <QTimer>

namespace kelvo {

class SkinButton;

// The skinned, resizable window around the encoders frame, refreshed every
// second. Hiding only closes it: it keeps its list until Done.
class TfoKelvoEncoders : public TfoBaseKelvoSkinSize
{
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 1000;

    TfoKelvoEncoders(EncodersFrameServices services, const QString& guiIniPath,
                     QWidget* parent = nullptr);
    ~TfoKelvoEncoders() override;

    void Init(TEncoderList& encoders);
    void Done();

    TfrmEncoders& frame() { return *m_frmEncoders1; }

signals:
    // Shown or closed.
    void visibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TfrmEncoders* m_frmEncoders1;
    SkinButton* m_btHide;
    QTimer m_timer1;
};

} // namespace kelvo
