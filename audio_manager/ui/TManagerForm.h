#pragma once

#include "studio_common/PositionsFile.h"
#include "studio_common/ui/StudioWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QSlider;
class QTableView;

namespace kelvo {

class DemoButton;
class LedLamp;
class LedNumber;
class LibraryRowsModel;
class ManagerEngine;
class Notifier;
class Prompter;
class StudioStartup;
class TSearchEngineForm;

namespace shelfmark {

class TMP3TagForm;

// The audio library manager's main window: one library record with its
// marks and the preview player, the whole library in a grid beside it, the
// buttons of the record, the view, the import and the tags.
class TManagerForm final : public StudioWindow
{
    Q_OBJECT
public:
    struct Parts
    {
        ManagerEngine& engine;
        StudioStartup& startup;
        Prompter& prompter;
        Notifier& notifier;
        PositionsFile positions;
    };

    explicit TManagerForm(Parts parts, QWidget* parent = nullptr);
    ~TManagerForm() override;

    void setSearchForm(TSearchEngineForm* form) { m_searchForm = form; }
    void setTagForm(TMP3TagForm* form) { m_tagForm = form; }

    void FormActivate() override;
    void TimerTrackerTimer();
    void TimerGetStatusTimer();
    // The import's file choice; tests replace the open dialog.
    void setFileChooser(std::function<QStringList(const QString& folder)> chooser);
    // The type dialog before the import; tests replace it.
    void setTypeChooser(std::function<QString()> chooser);

protected:
    // The "D" lamp's click, then the key preview.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window's own keys; true when the key was one of them.
    bool previewKey(QKeyEvent* key) override;
    void closeDown() override;

private:
    void buildControls();
    void buildRecordControls();
    void buildMarkControls();
    void buildLibraryControls();
    void buildLayout();
    QWidget* buildRecordPanel();
    QWidget* buildMarksPanel();
    QWidget* buildButtonPanel();
    void connectControls();
    void connectRecordControls();
    void connectButtons();
    void connectSliders();
    void showRecord();
    void showMarks();
    void setButtonsEnabled(bool enabled, bool includingMarks);
    void reloadGrid();
    void gridRowChosen(int row);
    void editField(const char* field, const QString& text);
    void VrDemoButtonNewClick();
    void VrDemoButtonSearchClick();
    void VrDemoButtonTagEditorClick();
    void VrDemoButtonExitClick();
    void VrDemoButtonAddClick();
    void VrDemoRTypeClick();
    void run(const std::function<void()>& action);
    QString typesFile() const;

    Parts m_parts;
    TSearchEngineForm* m_searchForm = nullptr;
    TMP3TagForm* m_tagForm = nullptr;
    std::function<QStringList(const QString&)> m_chooseFiles;
    std::function<QString()> m_chooseType;
    bool m_firstActivation = true;
    bool m_showing = false;
    bool m_reloadAfterImport = false;
    // A filter waited for the library's search file at the last tick.
    bool m_searchWaited = false;

    LibraryRowsModel* m_rows = nullptr;
    QTableView* m_grid;
    QLineEdit* m_artist;
    QLineEdit* m_title;
    QLineEdit* m_album;
    QLineEdit* m_year;
    QLineEdit* m_comment;
    QPlainTextEdit* m_info;
    QComboBox* m_type;
    QComboBox* m_endType;
    QLineEdit* m_name;
    QLineEdit* m_typeShown;
    QLineEdit* m_time;
    QLineEdit* m_fadeInSp;
    QLineEdit* m_fadeOutSp;
    QLineEdit* m_fadeInPos;
    QLineEdit* m_fadeOutPos;
    QLineEdit* m_intro;
    QSlider* m_sliderFadeInSp;
    QSlider* m_sliderFadeOutSp;
    QSlider* m_sliderCueIn;
    QSlider* m_sliderCueOut;
    QSlider* m_sliderIntro;
    QSlider* m_sliderGoto;
    QLineEdit* m_gotoText;
    QLineEdit* m_tracker;
    QProgressBar* m_trackerGauge;
    QProgressBar* m_volumeGauge;
    LedNumber* m_volumeNumber;
    QLabel* m_speaker;
    LedNumber* m_itemCount;
    LedLamp* m_dynamicLamp;
    QProgressBar* m_fileProgress;
    QLabel* m_labelItems;
    QList<DemoButton*> m_recordButtons;
    QList<DemoButton*> m_markButtons;
    DemoButton* m_exitButton;
    DemoButton* m_tagEditorButton;
    DemoButton* m_writeTagButton;
};

} // namespace shelfmark

} // namespace kelvo
