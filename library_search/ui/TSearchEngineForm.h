#pragma once

#include "studio_common/ui/StudioDialog.h"

#include <QString>
#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLCDNumber;
class QLineEdit;
class QRadioButton;
class QTableView;
class QTimer;
class QVBoxLayout;

namespace kelvo {

class DemoButton;
class Notifier;
class SearchEngine;
class TGrpListForm;

// The library search form the studio programs show modally to pick an item.
// It shows and forwards; the engine decides. exec() gives Accepted (OK) when
// Select or a double-click accepted the row (Runorder, Tessaly) and Rejected
// whenever the form closed itself (Cancel; Select in Pomwall and Shelfmark).
// The hidden DBEdit... line edits show the library's current row.
class TSearchEngineForm final : public StudioDialog
{
    Q_OBJECT
public:
    // printedList: the printed result list, null in Tessaly (which has none).
    // notifier: where a failing action (a table that cannot be reopened, an
    // unreadable Types.ini) is reported; the form then stays open.
    TSearchEngineForm(SearchEngine& engine, TGrpListForm* printedList, Notifier& notifier,
                      QWidget* mainWindow);

    SearchEngine& engine() const { return m_engine; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Runs an engine action, reports its failure, and shows the engine;
    // false when it failed.
    bool run(const std::function<void()>& action);
    void FormActivate();
    void VrDemoButtonSelectClick();
    void VrDemoButtonPrintClick();
    void VrDemoButtonHelpClick();
    void returnedFromDialog();
    // Shows what the engine holds: type list and text, search text, choice,
    // counter, rows, the current row and the hidden edits.
    void showEngine();
    void showCurrentRow();
    // While the engine waits for the library's search file: how far its
    // build is, asked again on a timer until the rows come.
    void showWaiting();
    void gridRowChanged(int row);
    void setUpEdits();
    void setUpGrid();
    // Print, or Help, as the host's settings say.
    DemoButton* makeThirdButton();
    void makeLetterButtons();
    void connectControls();
    void buildLayout(DemoButton* third);
    // The letter filter and the counter beside the text filters.
    QVBoxLayout* filterColumn();
    QVBoxLayout* counterColumn();

    SearchEngine& m_engine;
    TGrpListForm* m_printedList;
    Notifier& m_notifier;
    bool m_showing = false;
    bool m_activationFailed = false;
    QComboBox* m_comboType;
    QLineEdit* m_edFilterText;
    QRadioButton* m_radioArtist;
    QRadioButton* m_radioTitle;
    QLCDNumber* m_vrNumItem;
    QLabel* m_buildProgress;
    QTimer* m_buildPoll;
    QTableView* m_grid;
    QList<QLineEdit*> m_hiddenEdits;
    QList<DemoButton*> m_letters;
    DemoButton* m_select;
    DemoButton* m_reset;
    DemoButton* m_cancel;
    DemoButton* m_search;
};

} // namespace kelvo
