/*
 * Starts the connector program. Only one instance may run, a splash shows until the main window is
 * up, and the engine is wired to the suite root, a database session on the root's alias store, the
 * system clock and one deferred-dialogs object. When runWirrel returns, its locals are destroyed
 * in reverse order, so the dialog helpers and the window go before the engine, the index saver and
 * the session.
 */
#include "database_tools/wirrel/engine/ConnectorEngine.h"
#include "database_tools/wirrel/ui/TFormConnector.h"
#include "platform/core/Clock.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Session.h"
#include "platform/dbase/index/IndexSaveTimer.h"
#include "platform/ui/CloseOnTermination.h"
#include "platform/ui/DialogFocusReturn.h"
#include "studio_common/PositionsFile.h"
#include "studio_common/SingleInstanceGuard.h"
#include "studio_common/ui/DeferredDialogs.h"
#include "studio_common/ui/KelvoLogo.h"
#include "studio_common/ui/StudioMain.h"
#include "studio_common/ui/TFormSure.h"
#include "studio_common/ui/TSplashForm.h"
#include "studio_common/ui/WidgetDialogs.h"

#include <QApplication>

using namespace kelvo;

using wirrel::TFormConnector;

namespace {

int runWirrel(QApplication& app, TSplashForm* splash)
{
    const SuiteRoot root = SuiteRoot::fromEnvironment();
    SystemClock clock;
    dbase::Session session(dbase::AliasStore::inSuiteRoot(root.folder()), clock);
    const dbase::IndexSaveTimer indexSaver(session);
    DeferredDialogs dialogs;
    // The same deferred object serves as both prompter and notifier. It is built before any dialog
    // widget exists and is attached to the real widget dialogs only after the window and its
    // confirmation form are created.
    ConnectorEngine engine({root, session, clock, dialogs, dialogs});
    TFormConnector window(engine, clock, PositionsFile(root));
    const CloseOnTermination termination([&window] { window.close(); });
    TFormSure formSure(&window);
    WidgetDialogs widgetDialogs(&window, &formSure, nullptr);
    dialogs.attach(&widgetDialogs);

    window.show();
    // The splash is deleted only after the window is shown, so something stays on screen while the
    // tables and files are first read.
    delete splash;
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    const SingleInstanceGuard guard(StudioProgram::Wirrel);
    // When another instance already runs, the program exits with 0 and opens no window.
    if (guard.refused())
        return 0;

    QApplication app(argc, argv);
    const DialogFocusReturn focusReturn;
    app.setWindowIcon(suiteIcon());
    auto* splash = new TSplashForm;
    splash->showNow();
    app.setApplicationName(QStringLiteral("Kelvo - Database Connector"));
    // runStudio receives the whole window setup as a callable, so everything runWirrel builds is
    // created and destroyed inside it.
    return runStudio([&] { return runWirrel(app, splash); });
}
