/*
 * Declares the studio's main window, built from a Parts bundle that the constructor takes by value
 * and keeps in m_parts for the window's whole life. The build methods and refresh, reloadGrid and
 * moveLibraryTo work on the widget pointers held below, which start null and are filled in as the
 * window is built. Slots, decks and drop targets are held in fixed parallel arrays or paired
 * pointers, each panel beside its lamp. The playlist dialog can be replaced through
 * setFileChooser, and the three child forms are reached through plain getters.
 */
#pragma once

#include "studio_common/PositionsFile.h"
#include "studio_common/ui/StudioWindow.h"

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QTableView;

namespace kelvo {

class Clock;
class ClickPanel;
class DemoButton;
class DjEngine;
class LedLamp;
class LedNumber;
class LedSlider;
class LibraryFilter;
class LibraryRowsModel;
class Notifier;
class Prompter;
class StudioStartup;
class TDefaultsForm;
class TMP3Data;
class TPluginsForm;

namespace quillon {

class TInfoForm;

// The DJ studio's main window: shows the engine's slots, decks, bed and
// displays, and forwards clicks, keys and the 100 ms timer to it.
class TCartForm final : public StudioWindow
{
    Q_OBJECT
public:
    // Everything but positions is a reference, so each referenced object must outlive the window
    // that stores this bundle; positions is held by value.
    struct Parts
    {
        DjEngine& engine;
        StudioStartup& startup;
        TMP3Data& data;
        LibraryFilter& filter;
        Prompter& prompter;
        Notifier& notifier;
        Clock& clock;
        PositionsFile positions;
    };
    // Asks for a playlist file: (title, folder, saving) -> path, empty on cancel.
    using FileChooser = std::function<QString(const QString&, const QString&, bool)>;

    // Explicit, so a Parts aggregate never converts to a window by accident.
    explicit TCartForm(Parts parts);
    ~TCartForm() override;

    // Moves the callable in, replacing any chooser set before.
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    void FormActivate() override;
    void FadeTimer();

    TDefaultsForm* defaultsForm() const { return m_defaultsForm; }
    TPluginsForm* pluginsForm() const { return m_pluginsForm; }
    TInfoForm* infoForm() const { return m_infoForm; }

protected:
    bool previewKey(QKeyEvent* key) override;
    // Anything but Exit that closes the window goes its way.
    bool mayClose() override;
    void keepWithoutAsking() override;
    void closeDown() override;

private:
    void buildCurrentItem();
    void buildSlots();
    void buildDecks();
    void buildLibrary();
    void buildLetters();
    void buildGrid();
    // Returns the new panel and hands back its lamp through led, which the caller passes as one of
    // the drop-lamp members.
    ClickPanel* dropPanel(const QString& name, const QString& caption, const QString& hint, int x,
                          const QString& ledName, LedLamp*& led);
    void fitGridColumns();
    void buildButtons();
    void refresh();
    void reloadGrid();
    void moveLibraryTo(int row);
    void VrDemoButton2Click();
    void VrDemoButtonExitClick();
    void VrDemoButtonLoadClick();
    void VrDemoButtonSaveClick();
    void VrDemoButtonResetClick();
    void letterClick(QChar letter);
    void after(const std::function<void()>& action);

    Parts m_parts;
    FileChooser m_chooseFile;
    // These three have no default initializer, unlike the members after them, so the constructor
    // must set them before the getters read them.
    TDefaultsForm* m_defaultsForm;
    TPluginsForm* m_pluginsForm;
    TInfoForm* m_infoForm;
    LibraryRowsModel* m_gridModel = nullptr;
    bool m_clockShows24 = true;
    bool m_exitConfirmed = false;

    // Index i of m_slotPanels and m_slotLeds is the same slot, 0 to 9, and the empty braces start
    // every entry as null.
    std::array<ClickPanel*, 10> m_slotPanels{};
    std::array<LedLamp*, 10> m_slotLeds{};
    ClickPanel* m_bedPanel = nullptr;
    LedLamp* m_bedLed = nullptr;
    // The three deck arrays share an index: one slider, number and speaker label per deck, 0 to 2.
    std::array<LedSlider*, 3> m_deckSliders{};
    std::array<LedNumber*, 3> m_deckNumbers{};
    std::array<QLabel*, 3> m_speakers{};
    LedSlider* m_bedSlider = nullptr;
    ClickPanel* m_dropNow = nullptr;
    ClickPanel* m_dropNext = nullptr;
    LedLamp* m_dropNowLed = nullptr;
    LedLamp* m_dropNextLed = nullptr;
    QRadioButton* m_autoFade = nullptr;
    QRadioButton* m_noFade = nullptr;
    QLabel* m_clock = nullptr;
    LedLamp* m_led24 = nullptr;
    LedLamp* m_led12 = nullptr;
    QLabel* m_date = nullptr;
    QLabel* m_artist = nullptr;
    QLabel* m_title = nullptr;
    QLineEdit* m_toCuePoint = nullptr;
    QLineEdit* m_timeToCue = nullptr;
    QLineEdit* m_intro = nullptr;
    QProgressBar* m_indicator = nullptr;
    QLabel* m_skipped = nullptr;
    QTableView* m_grid = nullptr;
    QRadioButton* m_byArtist = nullptr;
    QRadioButton* m_byTitle = nullptr;
    QComboBox* m_types = nullptr;
    QLineEdit* m_filterText = nullptr;
    DemoButton* m_load = nullptr;
    DemoButton* m_save = nullptr;
};

} // namespace quillon

} // namespace kelvo
