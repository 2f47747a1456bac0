/*
 * Builds the main window around an MDI area of TMDIChild windows, with Database, Tools and Window
 * menus that act on the active child. UpdateMenuItems runs on every subwindow activation and,
 * queued, after each subwindow is destroyed; it enables the actions and binds the navigator to the
 * active child's cursor. updateDataDisplay resets the progress gauge and refreshes the state and
 * record labels after each operation. The first activation or show, deferred out of the event,
 * fits the window on screen, opens one database window on the alias and starts the single-shot
 * gate timer, whose refusal emits endProgram. Closing stores geometry and toolbar state, then
 * closes every child.
 */
#include "database_tools/ledgerton/ui/TDBExplorerMainForm.h"

#include "database_tools/ledgerton/engine/Progress.h"
#include "database_tools/ledgerton/engine/TableBrowser.h"
#include "database_tools/ledgerton/engine/TileLayout.h"
#include "database_tools/ledgerton/ui/DBNavigator.h"
#include "database_tools/ledgerton/ui/TMDIChild.h"
#include "database_tools/ledgerton/ui/TPassForm.h"
#include "database_tools/ledgerton/ui/TSearchDlg.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/ui/WindowPlacement.h"
#include "studio_common/ui/KelvoLogo.h"
#include "studio_common/ui/TFormHelp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>

namespace kelvo::ledgerton {
namespace {

constexpr const char* kAlias = "KELVODATA";

// Maps the cursor's state to the status-bar word; a value outside the four listed gives an empty
// text.
QString stateText(const dbase::Cursor& data)
{
    switch (data.state()) {
    case dbase::Cursor::State::Inactive:
        return QStringLiteral("Inactive");
    case dbase::Cursor::State::Browse:
        return QStringLiteral("Browse");
    case dbase::Cursor::State::Edit:
        return QStringLiteral("Edit");
    case dbase::Cursor::State::Insert:
        return QStringLiteral("Insert");
    }
    return {};
}

} // namespace

TDBExplorerMainForm::TDBExplorerMainForm(dbase::Session& session, CursorRegistry& registry,
                                         QSettings& settings, std::function<bool()> mayStart)
    : m_session(session), m_registry(registry), m_settings(settings),
      m_mayStart(std::move(mayStart)), m_mdi(new QMdiArea(this)),
      m_navigator(new DBNavigator(DBNavigator::Buttons::All, this)),
      m_editSearch(new QLineEdit(this)), m_editReplace(new QLineEdit(this)),
      m_timerPass(new QTimer(this))
{
    setObjectName(QStringLiteral("DBExplorerMainForm"));
    setWindowTitle(QStringLiteral("Kelvo Database Utility 2.2"));
    setWindowIcon(suiteIcon());
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    m_mdi->setBackground(palette().dark());
    setCentralWidget(m_mdi);
    m_editSearch->setObjectName(QStringLiteral("EditSearch"));
    m_editReplace->setObjectName(QStringLiteral("EditReplace"));
    // Never shown: they only keep the last search and replacement texts, so the next Search and
    // Replace dialog starts from them.
    m_editSearch->hide();
    m_editReplace->hide();
    // Menus come first because m_closeItem, m_tools and m_windowItems must exist before
    // UpdateMenuItems runs at the end of the constructor.
    buildMenus();
    auto* speedBar = addToolBar(QStringLiteral("SpeedBar"));
    speedBar->setObjectName(QStringLiteral("SpeedBar"));
    speedBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    speedBar->addWidget(m_navigator);
    // Must also precede UpdateMenuItems: updateDataDisplay dereferences m_gaugeSteps and writes to
    // the labels made here.
    buildStatusBar();
    // The same question TMDIChild::deleteCurrentRow asks for Ctrl+Del, so both ways of deleting a
    // row confirm alike.
    m_navigator->setConfirmDelete([this] {
        return QMessageBox::question(this, windowTitle(), QStringLiteral("Delete record?")) ==
               QMessageBox::Yes;
    });
    // After a navigator move the active grid reloads from the cursor; showData then emits
    // dataChanged, which openDatabase connected to updateDataDisplay, so the labels follow too.
    connect(m_navigator, &DBNavigator::moved, this, [this] {
        if (TMDIChild* child = activeChild())
            child->showData();
    });
    connect(m_navigator, &DBNavigator::failed, this, [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Database Error"), text);
    });
    // Queued: the grid shows the new rows behind the notice.
    connect(
        m_navigator, &DBNavigator::told, this,
        [this](const QString& text) {
            QMessageBox::information(this, QStringLiteral("Refresh data"), text);
        },
        Qt::QueuedConnection);
    // The signal's window argument is dropped: UpdateMenuItems reads activeChild itself, so it
    // also works when activation goes to no window.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &TDBExplorerMainForm::UpdateMenuItems);
    m_timerPass->setObjectName(QStringLiteral("TimerPass"));
    // Single-shot, so the gate runs once, 300 ms after the first activation starts it.
    m_timerPass->setSingleShot(true);
    m_timerPass->setInterval(300);
    connect(m_timerPass, &QTimer::timeout, this, &TDBExplorerMainForm::TimerPassTimer);
    // When nothing is stored, the empty byte arrays are refused by restoreGeometry and
    // restoreState and the window keeps its defaults.
    restoreGeometry(m_settings.value(QStringLiteral("MainForm/Geometry")).toByteArray());
    restoreState(m_settings.value(QStringLiteral("MainForm/State")).toByteArray());
    // With no stored geometry a default size is set; either way the rectangle then passes through
    // placeOnScreen against the screen's available area.
    if (!m_settings.contains(QStringLiteral("MainForm/Geometry")))
        resize(1000, 680);
    if (const QScreen* shown = screen())
        setGeometry(placeOnScreen(geometry(), shown->availableGeometry()));
    // At this point no child exists, so tools, Close and the Window items start disabled and the
    // navigator unbound.
    UpdateMenuItems();
}

TDBExplorerMainForm::~TDBExplorerMainForm()
{
    // The database windows go after this part of the window: nothing may call back into it.
    disconnect(m_mdi, nullptr, this, nullptr);
}

void TDBExplorerMainForm::buildMenus()
{
    buildDatabaseMenu();
    buildToolsMenu();
    buildWindowMenu();
    // About is a bare action on the menu bar, not a menu; it runs the help form modally.
    QAction* about = menuBar()->addAction(QStringLiteral("&About"), this, [this] {
        TFormHelp help(TFormHelp::Variant::Full, this);
        help.exec();
    });
    about->setObjectName(QStringLiteral("Help1"));
    about->setStatusTip(QStringLiteral("Shows who makes Kelvo and where to reach them"));
}

void TDBExplorerMainForm::buildDatabaseMenu()
{
    QMenu* database = menuBar()->addMenu(QStringLiteral("&Database"));
    QAction* open = database->addAction(QStringLiteral("&Open Kelvo Database"), this,
                                        [this] { openDatabase(QString::fromLatin1(kAlias)); });
    open->setObjectName(QStringLiteral("FileOpenItem"));
    open->setShortcut(Qt::Key_F2);
    open->setStatusTip(QStringLiteral("Opens a further window on the Kelvo database"));
    // Kept in m_closeItem so UpdateMenuItems can enable it only while a TMDIChild is active.
    m_closeItem = database->addAction(QStringLiteral("&Close Kelvo Database"), this, [this] {
        if (QMdiSubWindow* w = m_mdi->activeSubWindow())
            w->close();
    });
    m_closeItem->setObjectName(QStringLiteral("FileCloseItem"));
    m_closeItem->setStatusTip(QStringLiteral("Closes the active database window"));
    database->addSeparator();
    // Save and Exit is only a close of the main window; the storing happens in closeEvent.
    QAction* exit = database->addAction(QStringLiteral("Save and E&xit"), this, &QWidget::close);
    exit->setObjectName(QStringLiteral("FileExitItem"));
    exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    exit->setStatusTip(QStringLiteral("Keeps the window's place and ends the program"));
}

void TDBExplorerMainForm::buildToolsMenu()
{
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    // Each addTool entry runs its member on the active child, then refreshes the labels, and is
    // recorded in m_tools for enabling.
    addTool(tools, QStringLiteral("ReindexItem"), QStringLiteral("Reindex Table"),
            QStringLiteral("Rebuilds the indexes of the selected table"), &TMDIChild::reindex);
    addTool(tools, QStringLiteral("PackTableItem"), QStringLiteral("Pack Table"),
            QStringLiteral("Removes the deleted records of the selected table for good"),
            &TMDIChild::pack);
    addTool(tools, QStringLiteral("ExportTableItem"), QStringLiteral("Export Data"),
            QStringLiteral("Copies the records into a new Paradox, dBASE or ASCII table"),
            &TMDIChild::exportData);
    addTool(tools, QStringLiteral("ImportDataItem"), QStringLiteral("Import Data"),
            QStringLiteral("Copies the records of another table into the selected table"),
            &TMDIChild::importData);
    QAction* search = tools->addAction(QStringLiteral("Search and Replace"), this,
                                       &TDBExplorerMainForm::searchAndReplace);
    search->setObjectName(QStringLiteral("SearchandReplaceItem"));
    search->setStatusTip(
        QStringLiteral("Replaces a text in every field of every record of the selected table"));
    // Search and Replace is not made by addTool, so it is pushed onto m_tools here to share the
    // same enabling.
    m_tools.push_back(search);
}

void TDBExplorerMainForm::buildWindowMenu()
{
    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    // items, names and hints are parallel arrays: index i of each belongs to the same action, so
    // all three must keep the same length and order.
    const std::pair<const char*, std::function<void()>> items[] = {
        {"&Cascade", [this] { m_mdi->cascadeSubWindows(); }},
        {"Tile &Horizontal", [this] { tile(true); }},
        {"Tile &Vertical", [this] { tile(false); }},
        {"&Minimize All",
         [this] {
             const auto windows = m_mdi->subWindowList();
             for (auto it = windows.rbegin(); it != windows.rend(); ++it)
                 (*it)->showMinimized();
         }},
    };
    const char* names[] = {"WindowCascadeItem", "WindowTileItem", "WindowTileVerticalItem",
                           "WindowMinimizeItem"};
    const char* hints[] = {"Sets the database windows one over another",
                           "Sets the database windows one above the other",
                           "Sets the database windows side by side",
                           "Minimizes every database window"};
    for (std::size_t i = 0; i < std::size(items); ++i) {
        QAction* a = window->addAction(QString::fromLatin1(items[i].first), this, items[i].second);
        a->setObjectName(QString::fromLatin1(names[i]));
        a->setStatusTip(QString::fromLatin1(hints[i]));
        // Collected so UpdateMenuItems enables them while any subwindow exists, whether or not one
        // is active.
        m_windowItems.push_back(a);
    }
}

// The pointer to member is captured by value, so one lambda serves every tool; with no active
// child only the display refresh runs.
QAction* TDBExplorerMainForm::addTool(QMenu* menu, const QString& name, const QString& text,
                                      const QString& hint, void (TMDIChild::*operation)())
{
    QAction* action = menu->addAction(text, this, [this, operation] {
        if (TMDIChild* child = activeChild())
            (child->*operation)();
        updateDataDisplay();
    });
    action->setObjectName(name);
    action->setStatusTip(hint);
    m_tools.push_back(action);
    return action;
}

void TDBExplorerMainForm::buildStatusBar()
{
    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("StatusLine"));
    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName(QStringLiteral("DBGauge"));
    m_gauge->setMaximumWidth(120);
    m_gauge->setTextVisible(false);
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    // The work runs on this thread, so the gauge paints at once or not at all.
    m_gaugeSteps = std::make_unique<ProgressSteps>([this](int percent) {
        m_gauge->setValue(percent);
        m_gauge->repaint();
    });
    m_dbStatus = new QLabel(this);
    m_dbStatus->setObjectName(QStringLiteral("DBStatusLabel"));
    m_recordNo = new QLabel(this);
    m_recordNo->setObjectName(QStringLiteral("DBRecordNo"));
    // The status line stretches with factor 1; the three permanent widgets sit at the right and
    // are not covered by temporary status messages.
    statusBar()->addWidget(m_statusLine, 1);
    statusBar()->addPermanentWidget(m_gauge);
    statusBar()->addPermanentWidget(m_dbStatus);
    statusBar()->addPermanentWidget(m_recordNo);
}

// Null when no subwindow is active or the active one holds some other widget than a TMDIChild.
TMDIChild* TDBExplorerMainForm::activeChild() const
{
    QMdiSubWindow* window = m_mdi->activeSubWindow();
    return window ? qobject_cast<TMDIChild*>(window->widget()) : nullptr;
}

TMDIChild* TDBExplorerMainForm::openDatabase(const QString& name)
{
    // Created without a parent; addSubWindow below takes it over, and a failed setDatabase deletes
    // it here so the failed window is never shown.
    auto* child = new TMDIChild(m_session, m_registry, m_settings);
    try {
        child->setDatabase(name);
    } catch (const Error& e) {
        delete child;
        QMessageBox::critical(this, QStringLiteral("Database Error"), e.text());
        return nullptr;
    }
    connect(child, &TMDIChild::dataChanged, this, &TDBExplorerMainForm::updateDataDisplay);
    // Every child's browser reports into the one shared gauge, whichever child is active at the
    // time.
    child->browser().setProgress(
        [this](qint64 done, qint64 total) { (*m_gaugeSteps)(done, total); });
    QMdiSubWindow* window = m_mdi->addSubWindow(child);
    window->setWindowIcon(windowIcon());
    window->resize(820, 480);
    // Queued, so the recount runs after the destruction has finished rather than inside it.
    connect(window, &QObject::destroyed, this, &TDBExplorerMainForm::UpdateMenuItems,
            Qt::QueuedConnection);
    window->show();
    // Activating it first makes activeChild return this child in the UpdateMenuItems call that
    // follows.
    m_mdi->setActiveSubWindow(window);
    UpdateMenuItems();
    return child;
}

void TDBExplorerMainForm::UpdateMenuItems()
{
    TMDIChild* child = activeChild();
    for (QAction* a : m_tools)
        a->setEnabled(child != nullptr);
    m_closeItem->setEnabled(child != nullptr);
    const bool any = !m_mdi->subWindowList().isEmpty();
    for (QAction* a : m_windowItems)
        a->setEnabled(any);
    // Rebinding on each call keeps the navigator on the active child's cursor; null unbinds it
    // when no child is active.
    m_navigator->bind(child ? &child->currentData() : nullptr);
    m_navigator->setEnabled(child != nullptr);
    updateDataDisplay();
}

void TDBExplorerMainForm::updateDataDisplay()
{
    // An operation that shows its progress has ended when its data is shown.
    m_gaugeSteps->reset();
    TMDIChild* child = activeChild();
    // Three cases: no child leaves both labels empty, a child with a closed cursor shows Inactive,
    // and an open cursor shows its state and recNo:recordCount, e.g. 3:120 on the third of 120
    // records.
    if (!child || !child->currentData().isOpen()) {
        m_dbStatus->setText(child ? QStringLiteral("Inactive") : QString());
        m_recordNo->clear();
        m_navigator->updateButtons();
        return;
    }
    const dbase::Cursor& data = child->currentData();
    m_dbStatus->setText(stateText(data));
    m_recordNo->setText(QStringLiteral("%1:%2").arg(data.recNo()).arg(data.recordCount()));
    m_navigator->updateButtons();
}

// The dialog starts from the last texts, and its texts are kept even when cancelled; only OK runs
// the replacement on the active child.
void TDBExplorerMainForm::searchAndReplace()
{
    TMDIChild* child = activeChild();
    if (!child)
        return;
    TSearchDlg dialog(m_editSearch->text(), m_editReplace->text(), this);
    const bool ok = dialog.exec() == QDialog::Accepted;
    m_editSearch->setText(dialog.searchText());
    m_editReplace->setText(dialog.replaceText());
    if (ok)
        child->searchAndReplace(m_editSearch->text(), m_editReplace->text());
    updateDataDisplay();
}

void TDBExplorerMainForm::TimerPassTimer()
{
    // Stopped first, so a direct call also cancels a pending timeout. When the gate allows,
    // nothing else happens; otherwise the modal notice runs and endProgram follows once it closes.
    m_timerPass->stop();
    if (m_mayStart())
        return;
    TPassForm notice;
    notice.exec();
    emit endProgram();
}

// Minimised windows keep their place; the rest receive tileRects' rectangles for the viewport in
// list order, each restored to normal first so setGeometry takes effect.
void TDBExplorerMainForm::tile(bool horizontal)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        if (!w->isMinimized())
            windows << w;
    const auto rects = tileRects(m_mdi->viewport()->rect(), int(windows.size()),
                                 horizontal ? TileMode::Horizontal : TileMode::Vertical);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        windows[i]->showNormal();
        windows[i]->setGeometry(rects[std::size_t(i)]);
    }
}

// Compares the frame, decoration included, with where placeOnScreen would put it; if they differ,
// the client size shrinks by the frame's shrink and the window moves to the placed corner.
// Example: a 1020x720 frame placed as 1000x700 makes the client 20 px narrower and 20 px lower.
void TDBExplorerMainForm::keepOnScreen()
{
    const QScreen* shown = screen();
    if (!shown)
        return;
    const QRect frame = frameGeometry();
    const QRect placed = placeOnScreen(frame, shown->availableGeometry());
    if (placed == frame)
        return;
    resize(size() - (frame.size() - placed.size()));
    move(placed.topLeft());
}

bool TDBExplorerMainForm::event(QEvent* event)
{
    // A window manager's frame is known once it activated the window.
    if (event->type() == QEvent::WindowActivate && !m_placed) {
        m_placed = true;
        // Deferred to the event loop rather than run inside the activation event itself.
        QTimer::singleShot(0, this, &TDBExplorerMainForm::keepOnScreen);
    }
    // Menu hints go to the status line; the status bar's own message would hide its panels.
    if (event->type() == QEvent::StatusTip) {
        m_statusLine->setText(static_cast<QStatusTipEvent*>(event)->tip());
        // Consumed here: passed on, QMainWindow would show the tip on the status bar itself.
        return true;
    }
    // One database window and one gate, on the first activation only: later
    // activations come back after every box and would pile windows up.
    // Showing counts as activating where no window manager activates windows.
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) &&
        !m_activated) {
        m_activated = true;
        // Deferred out of the event; the gate timer starts after openDatabase returns, whether or
        // not it opened a window.
        QTimer::singleShot(0, this, [this] {
            keepOnScreen();
            openDatabase(QString::fromLatin1(kAlias));
            m_timerPass->start();
        });
    }
    // Every event except status tips still reaches QMainWindow, including the activations handled
    // above.
    return QMainWindow::event(event);
}

// Each child is marked unattended first, so errors while posting and storing on close go to
// standard error, then the window closes as usual.
void TDBExplorerMainForm::closeWithoutAsking()
{
    for (QMdiSubWindow* window : m_mdi->subWindowList())
        if (auto* child = qobject_cast<TMDIChild*>(window->widget()))
            child->setUnattended();
    close();
}

// Geometry and state are stored before the children close; closeAllSubWindows then lets each child
// post and store its edits in its own close handling.
void TDBExplorerMainForm::closeEvent(QCloseEvent* event)
{
    m_settings.setValue(QStringLiteral("MainForm/Geometry"), saveGeometry());
    m_settings.setValue(QStringLiteral("MainForm/State"), saveState());
    m_mdi->closeAllSubWindows();
    QMainWindow::closeEvent(event);
}

} // namespace kelvo::ledgerton
