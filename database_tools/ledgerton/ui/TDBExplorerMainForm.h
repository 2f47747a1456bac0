#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMdiArea;
class QProgressBar;
class QSettings;
class QTimer;

namespace kelvo {

class CursorRegistry;
class ProgressSteps;
namespace dbase {
class Session;
} // namespace dbase

namespace ledgerton {

class DBNavigator;
class TMDIChild;

// Ledgerton's main window: the database windows, the menus that act on the
// active one, the navigator and the status bar bound to its data. The first
// activation opens a database window on the suite's alias and, 300 ms later,
// runs the user-rights gate.
class TDBExplorerMainForm final : public QMainWindow
{
    Q_OBJECT
public:
    // mayStart: the rights gate; false shows the notice and ends the program.
    TDBExplorerMainForm(dbase::Session& session, CursorRegistry& registry, QSettings& settings,
                        std::function<bool()> mayStart);
    ~TDBExplorerMainForm() override;

    // Opens a further database window on the alias; errors are shown.
    TMDIChild* openDatabase(const QString& name);
    TMDIChild* activeChild() const;
    QMdiArea* mdiArea() const { return m_mdi; }
    // The rights gate, as TimerPass runs it.
    void TimerPassTimer();
    void UpdateMenuItems();
    // The main window's Tools on the active database window.
    void searchAndReplace();
    // The program ends with nobody at it (a signal, the session's end): the
    // windows close as Save and Exit closes them; what they cannot store is
    // told on standard error, never in a box.
    void closeWithoutAsking();

signals:
    // The gate refused: the program ends.
    void endProgram();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildDatabaseMenu();
    void buildToolsMenu();
    void buildWindowMenu();
    void buildStatusBar();
    void updateDataDisplay();
    QAction* addTool(QMenu* menu, const QString& name, const QString& text, const QString& hint,
                     void (TMDIChild::*operation)());
    // Sets the database windows that are not minimised in strips.
    void tile(bool horizontal);
    // Moves the window wholly onto its screen once its frame is known.
    void keepOnScreen();

    dbase::Session& m_session;
    CursorRegistry& m_registry;
    QSettings& m_settings;
    std::function<bool()> m_mayStart;
    QMdiArea* m_mdi;
    DBNavigator* m_navigator;
    QLabel* m_statusLine;
    QProgressBar* m_gauge;
    QLabel* m_dbStatus;
    QLabel* m_recordNo;
    QLineEdit* m_editSearch;
    QLineEdit* m_editReplace;
    QTimer* m_timerPass;
    std::unique_ptr<ProgressSteps> m_gaugeSteps;
    QAction* m_closeItem = nullptr;
    std::vector<QAction*> m_tools;
    std::vector<QAction*> m_windowItems;
    bool m_activated = false;
    bool m_placed = false;
};

} // namespace ledgerton

} // namespace kelvo
