/*
 * Declares the cart machine's main window. Its dependencies arrive as one Parts bundle, and it
 * holds one panel and one lamp per slot plus the controls that refresh() keeps in step with the
 * engine.
 */
#pragma once

#include "studio_common/PositionsFile.h"
#include "studio_common/ui/StudioWindow.h"

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QRadioButton;

namespace kelvo {

class CartEngine;
class Clock;
class ClickPanel;
class DemoButton;
class LedLamp;
class LedNumber;
class Notifier;
class SearchEngine;
class StudioStartup;
class TGrpListForm;
class TMP3Data;
class TPluginsForm;
class TSearchEngineForm;
namespace dbase {
class Session;
}

namespace pomwall {

// The cart machine's main window: shows the engine's thirty slots and
// forwards clicks, function keys, the buttons and the 100 ms timer to it.
class TCartForm final : public StudioWindow
{
    Q_OBJECT
public:
    // The references must outlive the form. positions is held by value.
    struct Parts
    {
        CartEngine& engine;
        StudioStartup& startup;
        TMP3Data& data;
        dbase::Session& session;
        Notifier& notifier;
        Clock& clock;
        PositionsFile positions;
    };
    // Asks for a cart-set file: (title, folder, saving) -> path, empty on cancel.
    using FileChooser = std::function<QString(const QString&, const QString&, bool)>;

    // Slots 1 to 10 answer F1 to F10; the rest respond only to the mouse.
    static constexpr int kKeyedSlots = 10;

    explicit TCartForm(Parts parts);
    ~TCartForm() override;

    // Replaces the file dialog. Load and Save pass their title, the playlist folder, and whether
    // they are saving.
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    void FormActivate() override;
    void FadeTimer();

    TPluginsForm* pluginsForm() const { return m_pluginsForm; }
    TSearchEngineForm* searchForm() const { return m_searchForm; }

protected:
    bool previewKey(QKeyEvent* key) override;
    bool mayClose() override;
    void keepWithoutAsking() override;
    void closeDown() override;

private:
    void buildHeader();
    void buildFadeControls();
    void buildSlots();
    void buildButtons();
    void buildSearchForm();
    void refresh();
    void PanelCartMouseDown(int slot, Qt::MouseButton button);
    void VrDemoButtonLoadClick();
    void VrDemoButtonSaveClick();
    void VrDemoButtonExitClick();
    void VrDemoButtonAudioPClick();

    Parts m_parts;
    FileChooser m_chooseFile;
    TPluginsForm* m_pluginsForm = nullptr;
    std::unique_ptr<SearchEngine> m_searchEngine;
    std::unique_ptr<TGrpListForm> m_printedList;
    TSearchEngineForm* m_searchForm = nullptr;

    // Indexed by slot number minus one; buildSlots fills all thirty entries.
    std::array<ClickPanel*, 30> m_panels{};
    std::array<LedLamp*, 30> m_leds{};
    QLabel* m_stdPro = nullptr;
    LedNumber* m_fadeSpeed = nullptr;
    QRadioButton* m_autoFade = nullptr;
    QRadioButton* m_noFade = nullptr;
    QLabel* m_skipped = nullptr;
    // Load, Save, Unmark All and Remove All, in that order. These are the buttons refresh enables
    // and disables together.
    std::array<DemoButton*, 4> m_fileButtons{};
};

} // namespace pomwall

} // namespace kelvo
