#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class QWindow;

namespace kelvo {

class Clock;
class ConnectorEngine;
class DemoButton;
class LedClock;
class LedNumber;
class PositionsFile;
class TFormHelp;
class TSavedForm;

namespace wirrel {

class FolderEdit;

// Wirrel's main window: the five folder edits, the status labels, the
// integrity report and the buttons. It shows the engine's state and
// forwards clicks; the engine decides.
class TFormConnector final : public QWidget
{
    Q_OBJECT
public:
    TFormConnector(ConnectorEngine& engine, const Clock& clock, const PositionsFile& positions);
    ~TFormConnector() override;

    // The 500 ms tick: date labels and the overall status.
    void VrTimerDateTimer();
    // Shows the engine's state in the controls.
    void refresh();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void layOut();
    void connectButtons();
    void FormActivate();
    void focusWindowChanged(QWindow* window);

    ConnectorEngine& m_engine;
    const Clock& m_clock;
    FolderEdit* m_data;
    FolderEdit* m_playlist;
    FolderEdit* m_audio[3];
    QLabel* m_labelDataCheck;
    QLabel* m_labelAudioBase;
    QLabel* m_labelStatus;
    QLabel* m_statusLine;
    QLabel* m_date1;
    QLabel* m_month;
    QLabel* m_year;
    QLabel* m_date;
    LedNumber* m_counter;
    LedClock* m_clockDisplay;
    QProgressBar* m_progress;
    QWidget* m_reportPanel;
    QPlainTextEdit* m_memo;
    DemoButton* m_save;
    DemoButton* m_checkData;
    DemoButton* m_checkAudio;
    DemoButton* m_remove;
    DemoButton* m_help;
    DemoButton* m_closeReport;
    TFormHelp* m_formHelp;
    QTimer* m_timer;
    TSavedForm* m_savedForm;
    bool m_activated = false;
    // Another window of this program had the focus since the last activation.
    bool m_dialogWasActive = false;
};

} // namespace wirrel

} // namespace kelvo
