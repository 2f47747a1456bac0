#pragma once

#include "studio_common/ui/StudioWindow.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QTableView;
class QTimer;

namespace kelvo {

class AutofillSetup;
class Clock;
class DemoButton;
class EditorDialogs;
class LedLamp;
class LedNumber;
class LedSlider;
class LevelBar;
class Notifier;
class PlaylistEditorEngine;
class PositionsFile;
namespace dbase {
class Cursor;
class Table;
} // namespace dbase

namespace runorder {

class PlaylistGridModel;
class TAutofillForm;
class TEventForm;
class TGrpPlayForm;
class TImportForm;

// Runorder's main window: shows the engine and forwards clicks, keys and ticks.
class TPlaylistEdForm final : public StudioWindow
{
    Q_OBJECT
public:
    TPlaylistEdForm(PlaylistEditorEngine& engine, AutofillSetup& autofill, EditorDialogs& dialogs,
                    dbase::Cursor& library, Notifier& notifier, const Clock& clock,
                    const PositionsFile& positions, QWidget* parent = nullptr);
    ~TPlaylistEdForm() override;

    // Shows every value of the engine; the grid's rows when the table
    // changed. A fill or an import under way goes on with its next slice
    // once the window has painted.
    void refresh();
    TAutofillForm* autofillForm() const { return m_autofillForm; }
    TImportForm* importForm() const { return m_importForm; }
    TEventForm* eventForm() const { return m_eventForm; }
    const TGrpPlayForm& printForm() const { return *m_printForm; }

protected:
    void FormActivate() override;
    // Not the first receiver's preview: every receiver in the window sees
    // the rehearsal keys.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A close from the window system goes the way of Exit.
    bool mayClose() override;
    void keepWithoutAsking() override;
    void closeDown() override;

private:
    void buildGrid();
    void fitGridColumns(const QStringList& itemTypes);
    void buildButtons();
    void buildSliders();
    void buildLiveBreakAndJump();
    void buildPlayers();
    LedSlider* cueSlider(const char* name, const char* spinner, const QString& caption, QRect place,
                         int maximum, void (PlaylistEditorEngine::*set)(int));
    void act(void (PlaylistEditorEngine::*action)());
    void VrDemoLoadClick();
    void VrDemoSaveAsClick();
    void VrDemoEventsClick();
    void VrDemoAutofillClick();
    void VrDemoImportClick();
    void VrDemoPrintClick();
    void VrDemoButtonExitClick();
    void showGrid();
    void showSliders();
    void showPlayers();
    void showLock();
    void showProgress();
    // The next slice of a fill or an import, once the window has painted.
    void continueJobLater();
    bool handleKey(QKeyEvent* key);

    PlaylistEditorEngine& m_engine;
    Notifier& m_notifier;
    QTimer* m_timerJob;
    TAutofillForm* m_autofillForm;
    TImportForm* m_importForm;
    TEventForm* m_eventForm;
    std::unique_ptr<TGrpPlayForm> m_printForm;

    QTableView* m_grid = nullptr;
    PlaylistGridModel* m_model = nullptr;
    QLabel* m_panelGrid = nullptr;
    QProgressBar* m_progress = nullptr;
    const dbase::Table* m_shownTable = nullptr;
    std::uint64_t m_shownChange = 0;
    QLineEdit* m_name = nullptr;
    QLabel* m_timeCaption = nullptr;
    QLabel* m_fullTime = nullptr;
    std::array<LedSlider*, 4> m_sliders{};
    std::array<QLabel*, 4> m_sliderTexts{};
    LedSlider* m_liveBreak = nullptr;
    QLabel* m_liveBreakText = nullptr;
    QLabel* m_jumpText = nullptr;
    std::array<QLabel*, 3> m_positions{};
    std::array<QLabel*, 3> m_speakers{};
    std::array<LevelBar*, 3> m_gauges{};
    std::array<LedNumber*, 3> m_volumes{};
    LedLamp* m_dynamic = nullptr;
    std::vector<DemoButton*> m_lockedButtons;
    bool m_locked = false;
    bool m_rehearsing = false;
    bool m_syncing = false;
};

} // namespace runorder

} // namespace kelvo
