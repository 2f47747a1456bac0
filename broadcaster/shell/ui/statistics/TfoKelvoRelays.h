#pragma once

#include "broadcaster/shell/ui/common/TfoBaseKelvoSkinSize.h"
#include "broadcaster/shell/ui/statistics/TfrmRelayEdit.h"

#include <QTimer>

class QSplitter;

namespace kelvo {

class Clock;
class SkinButton;
class TfrmRelayGraph;

// The statistics window: the listener graph above the relay list. Its
// timer refreshes the rows every second and the graph every ten.
class TfoKelvoRelays final : public TfoBaseKelvoSkinSize
{
    Q_OBJECT
public:
    static constexpr const char* kGraphHeightKey = "frmRelayGraph1_ClientHeight";
    // Tall enough for the chart's axis labels, which it elides below that.
    static constexpr int kGraphHeight = 180;

    TfoKelvoRelays(Clock& clock, const QString& guiIniPath, TfrmRelayEdit::ConfigPages pages,
                   QWidget* parent = nullptr);

    // The list, its relay kinds and the program's settings document.
    void Init(TRelayList& relays, IPluginList& relayKinds, IConfigDoc& config);
    void Done();
    void RestoreGraphHeight();
    void StoreGraphHeight();
    void Timer1Timer();

    TfrmRelayGraph& graph() const { return *m_frmRelayGraph1; }
    TfrmRelayEdit& relayEdit() const { return *m_frmRelayEdit1; }
    int graphHeight() const;
    void setGraphHeight(int height);

signals:
    // Shown, or closed by its Hide button or by the program.
    void visibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Clock& m_clock;
    TfrmRelayGraph* m_frmRelayGraph1;
    TfrmRelayEdit* m_frmRelayEdit1;
    QSplitter* m_splitMain;
    SkinButton* m_btHide;
    QTimer m_timer1;
    bool m_attached = false;
    // The graph's height as the user left it; the splitter shows it once it
    // is laid out.
    int m_graphHeight = kGraphHeight;
};

} // namespace kelvo
