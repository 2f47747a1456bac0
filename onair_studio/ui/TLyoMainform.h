#pragma once

#include "onair_studio/engine/editing/OnAirEditor.h"
#include "studio_common/ui/StudioWindow.h"

#include <QDate>
#include <QStringList>
#include <array>

class QDialog;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QTableWidget;

namespace kelvo {

class ClickPanel;
class Clock;
class DemoButton;
class LedLamp;
class LedNumber;
class LedSlider;
class OnAirEngine;
class PositionsFile;
class TDefaultsForm;
class TPluginsForm;

namespace tessaly {

class AnalogClock;
class IndicatorBar;
class MessageLine;
class TEventForm;

// Tessaly's main window: shows the engine and forwards clicks and ticks.
class TLyoMainform final : public StudioWindow
{
    Q_OBJECT
public:
    TLyoMainform(OnAirEngine& engine, const Clock& clock, const PositionsFile& positions,
                 QWidget* parent = nullptr);
    ~TLyoMainform() override;

    // Shows every value of the engine.
    void refresh();
    TDefaultsForm* defaultsForm() const { return m_defaultsForm; }
    TPluginsForm* pluginsForm() const { return m_pluginsForm; }
    // How the current-playlist editor lets the operator pick a library item.
    void setItemChooser(OnAirEditor::ItemChooser chooseItem)
    {
        m_chooseItem = std::move(chooseItem);
    }
    // The library search form that fills an empty cart, shown modally.
    void setSearchForm(QDialog* searchForm) { m_searchForm = searchForm; }
    TEventForm* eventForm() const { return m_eventForm; }

protected:
    void FormActivate() override;
    bool previewKey(QKeyEvent* key) override;
    // The window system asks to close: true when the engine lets it. While
    // its question is open a second request is not asked again.
    bool mayClose() override;
    void keepWithoutAsking() override;
    void closeDown() override;

private:
    void buildClock();
    void buildDisplays();
    void buildGrid();
    void buildButtons();
    void buildSetupButtons();
    DemoButton* button(const char* name, const QString& text, QRect place);
    void buildDecks();
    void buildCarts();
    void buildCart(int n);
    void PanelCartMouseDown(int n, Qt::MouseButton button);
    // The search form for the cart the engine marked.
    void showSearchForm();
    void FormKeyDown(QKeyEvent* key);
    void FormKeyPress(QKeyEvent* key);
    void showCarts();
    QLabel* ledText(const QString& name, const QString& text, QRect place, int pointSize);
    QLabel* caption(const QString& text, QRect place);
    void VrDemoButtonLoadClick();
    void VrDemoButtonOnAirSetupClick();
    void VrDemoButtonEditorClick();
    void VrDemoButtonShuffleClick();
    void buildShuffle();
    void refreshSoon();
    void showRow();
    void showState();
    void showClock();
    void showGrid();

    OnAirEngine& m_engine;
    const Clock& m_clock;
    TDefaultsForm* m_defaultsForm;
    TPluginsForm* m_pluginsForm;
    OnAirEditor::ItemChooser m_chooseItem;
    TEventForm* m_eventForm = nullptr;
    QProgressBar* m_shuffleProgress = nullptr;

    QWidget* m_panelClock24 = nullptr;
    QLabel* m_rxClock1 = nullptr;
    AnalogClock* m_analogClock = nullptr;
    std::array<LedLamp*, 3> m_clockLeds{};
    QLabel* m_panelDate = nullptr;
    QLabel* m_panelDate2 = nullptr;
    QLabel* m_panelDate3 = nullptr;
    QLabel* m_tracker = nullptr;
    QLabel* m_toCue = nullptr;
    QLabel* m_intro = nullptr;
    QLabel* m_fullTime = nullptr;
    QLabel* m_artist = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_memo = nullptr;
    IndicatorBar* m_indicator = nullptr;
    QTableWidget* m_grid = nullptr;
    std::array<QLabel*, 7> m_panelTimes{};
    DemoButton* m_start = nullptr;
    DemoButton* m_stop = nullptr;
    DemoButton* m_prior = nullptr;
    DemoButton* m_next = nullptr;
    LedLamp* m_dropNowLed = nullptr;
    LedLamp* m_dropNextLed = nullptr;
    LedLamp* m_dynamicLed = nullptr;
    QLabel* m_shufflePanel = nullptr;
    MessageLine* m_message = nullptr;
    std::array<LedSlider*, 3> m_sliders{};
    std::array<LedNumber*, 3> m_volumes{};
    std::array<QLabel*, 3> m_speakers{};
    std::array<ClickPanel*, 3> m_cartPanels{};
    std::array<LedLamp*, 3> m_cartLeds{};
    std::array<LedSlider*, 3> m_cartSliders{};
    std::array<QLabel*, 3> m_cartFiles{};
    std::array<QLabel*, 3> m_cartTitles{};
    QLabel* m_cartMark = nullptr;
    QDialog* m_searchForm = nullptr;
    // What the clock and the tool tip show, so they change only when it does.
    int m_shownClockMode = 0;
    qint64 m_shownSecond = -1;
    QDate m_shownDate;
    QStringList m_shownMessages;
    bool m_refreshPending = false;
    bool m_asking = false;
};

} // namespace tessaly

} // namespace kelvo
