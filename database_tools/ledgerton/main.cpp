/*
 * Starts the database utility: it refuses a second running copy, then builds the session, index
 * saver, cursor registry, settings and rights gate from the suite root. It then runs the main
 * window until the window asks the program to end.
 */
#include "database_tools/ledgerton/engine/CursorRegistry.h"
#include "database_tools/ledgerton/engine/RightsGate.h"
#include "database_tools/ledgerton/ui/RunningCopy.h"
#include "database_tools/ledgerton/ui/TDBExplorerMainForm.h"
#include "platform/core/Clock.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Session.h"
#include "platform/dbase/index/IndexSaveTimer.h"
#include "platform/ui/CloseOnTermination.h"
#include "platform/ui/DialogFocusReturn.h"
#include "studio_common/ui/KelvoLogo.h"
#include "studio_common/ui/StudioMain.h"
#include "studio_common/ui/TSplashForm.h"

#include <QApplication>
#include <QSettings>

using namespace kelvo;

using ledgerton::RunningCopy;
using ledgerton::TDBExplorerMainForm;

namespace {

// The rights store of the administration tool; tests and trials point
// KELVO_RIGHTS_FILE elsewhere.
QString rightsStorePath()
{
    const QString overridden = qEnvironmentVariable("KELVO_RIGHTS_FILE");
    return overridden.isEmpty() ? QStringLiteral("/etc/kelvo/rights.ini") : overridden;
}

int runLedgerton(QApplication& app, TSplashForm* splash, RunningCopy& copy)
{
    const SuiteRoot root = SuiteRoot::fromEnvironment();
    SystemClock clock;
    dbase::Session session(dbase::AliasStore::inSuiteRoot(root.folder()), clock);
    const dbase::IndexSaveTimer indexSaver(session);
    CursorRegistry registry;
    QSettings settings(root.file(QStringLiteral("ledgerton.ini")), QSettings::IniFormat);
    const RightsGate gate(rightsStorePath());
    // Locals are destroyed in reverse order, so the window goes before the gate, settings,
    // registry and session it was given.
    TDBExplorerMainForm window(session, registry, settings, [&gate] { return gate.mayStart(); });
    const CloseOnTermination termination([&window] { window.closeWithoutAsking(); });
    // Queued, so the quit is handled by the event loop after the signal's emitter returns.
    QObject::connect(&window, &TDBExplorerMainForm::endProgram, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&copy, &RunningCopy::activationRequested, &window, [&window] {
        // Only the minimized flag is cleared, keeping a maximized state, before the window is
        // brought to the front.
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });
    window.show();
    // The splash is removed only once the main window is shown.
    delete splash;
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const DialogFocusReturn focusReturn;
    app.setWindowIcon(suiteIcon());
    auto* splash = new TSplashForm;
    splash->showNow();
    RunningCopy copy;
    // The splash appears before this check and is deleted here if another copy runs; the program
    // then exits with 0.
    if (copy.otherCopyRuns()) {
        delete splash;
        return 0;
    }
    app.setApplicationName(QStringLiteral("Kelvo - Database Utilitity"));
    return runStudio([&] { return runLedgerton(app, splash, copy); });
}
