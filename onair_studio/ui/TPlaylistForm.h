#pragma once

#include "onair_studio/engine/editing/OnAirEditor.h"
#include "studio_common/ui/StudioDialog.h"

#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QTimer;

namespace kelvo {

class LedSlider;

namespace tessaly {

// The current-playlist editor's window: shows the editor and forwards the
// operator's clicks and its tracker tick. Created for each use and shown
// modally over the main window while playout goes on.
class TPlaylistForm final : public StudioDialog
{
    Q_OBJECT
public:
    TPlaylistForm(OnAirEditor& editor, QWidget* mainWindow);
    ~TPlaylistForm() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void buildOnAir();
    void buildGrid();
    void buildDetails();
    void buildLiveBreak();
    void buildButtons();
    QLineEdit* display(const char* name, const QString& caption, QRect place);
    void act(void (OnAirEditor::*action)());
    void VrDemoButtonBackClick();
    void refresh();
    void showState();
    void showGrid();

    OnAirEditor& m_editor;
    QTimer* m_timerTracker;
    QTableWidget* m_grid = nullptr;
    QLineEdit* m_onAirArtist = nullptr;
    QLineEdit* m_onAirTitle = nullptr;
    QLabel* m_tracker = nullptr;
    QLabel* m_toCue = nullptr;
    QLabel* m_message = nullptr;
    std::vector<std::pair<QLineEdit*, QString AudioItem::*>> m_details;
    QPlainTextEdit* m_info = nullptr;
    LedSlider* m_liveBreak = nullptr;
    QLineEdit* m_liveBreakLength = nullptr;
    bool m_activated = false;
};

} // namespace tessaly

} // namespace kelvo
