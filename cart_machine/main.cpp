/*
 * Runs the cart machine as a single instance. It shows a splash, then builds the clock, suite
 * root, database session, library data, GStreamer players, dialogs and start-up, and finally the
 * engine and its window before entering the Qt event loop. The engine creates the broadcaster link
 * later through the factory, with the switch line it chooses. The link reports errors through the
 * dialogs and reports its on or off state to the plugins form.
 */
#include "cart_machine/engine/CartEngine.h"
#include "cart_machine/ui/TCartForm.h"
#include "platform/core/Clock.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Session.h"
#include "platform/media/GstMediaPlayerFactory.h"
#include "studio_common/BroadcasterLink.h"
#include "studio_common/DBusSendrixApi.h"
#include "studio_common/SingleInstanceGuard.h"
#include "studio_common/StudioStartup.h"
#include "studio_common/TMP3Data.h"
#include "studio_common/ui/DeferredDialogs.h"
#include "studio_common/ui/StudioMain.h"
#include "studio_common/ui/TFormSure.h"
#include "studio_common/ui/TPluginsForm.h"
#include "studio_common/ui/TSplashForm.h"
#include "studio_common/ui/WidgetDialogs.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QTimer>

namespace {

using namespace kelvo;

int runPomwall(QApplication& app, TSplashForm* splash)
{
    SystemClock clock;
    const SuiteRoot root = SuiteRoot::fromEnvironment();
    dbase::Session session(dbase::AliasStore::inSuiteRoot(root.folder()), clock);
    TMP3Data data(StudioProgram::Pomwall, session);
    GstMediaPlayerFactory players = GstMediaPlayerFactory::fromEnvironment();
    DeferredDialogs dialogs;
    StudioStartup startup(StudioProgram::Pomwall, root, session, data, dialogs);

    // form stays null until the window exists, so linkChanged ignores any change reported before
    // then.
    TCartForm* form = nullptr;
    // The lambda captures root, dialogs and form by reference. The engine is declared after them,
    // so it is destroyed first and no longer holds the factory when they go.
    auto linkFactory = [&](int switchLine) {
        BroadcasterLink::Settings settings;
        settings.switchFile = root.file(QStringLiteral("Plugins.ini"));
        settings.switchLine = switchLine;
        settings.sendrixProgram = QDir(programFolder()).filePath(QStringLiteral("sendrix"));
        settings.createApi = [] {
            return std::make_unique<DBusSendrixApi>(QDBusConnection::sessionBus());
        };
        settings.reportError = [&dialogs](const QString& text) { dialogs.error(text); };
        settings.linkChanged = [&form](bool on) {
            if (form)
                form->pluginsForm()->setBroadcasterAvailable(on);
        };
        return std::make_unique<BroadcasterLink>(settings);
    };
    // The same dialogs object serves as both the Prompter and the Notifier.
    CartEngine engine(clock, players, linkFactory, dialogs, dialogs);

    TCartForm cartForm({engine, startup, data, session, dialogs, clock, PositionsFile(root)});
    form = &cartForm;
    auto* formSure = new TFormSure(&cartForm);
    WidgetDialogs widgetDialogs(&cartForm, formSure, nullptr);
    // The dialogs get their widget side only after the form and its confirmation form exist.
    dialogs.attach(&widgetDialogs);
    cartForm.setSplash(splash);
    cartForm.show();
    cartForm.activateWindow();
    // Without a window manager the window may never be activated.
    QTimer::singleShot(0, &cartForm, &TCartForm::FormActivate);
    return app.exec();
}

} // namespace

// The single-instance guard is checked before QApplication is built. A refused second start ends
// with 0 and shows nothing.
int main(int argc, char** argv)
{
    const SingleInstanceGuard guard(StudioProgram::Pomwall);
    if (guard.refused())
        return 0;
    QApplication app(argc, argv);
    auto* splash = new TSplashForm;
    splash->showNow();
    app.setApplicationName(QStringLiteral("Kelvo - Pomwall Machine"));
    // The splash is handed to runPomwall, which passes it on to the form.
    return runStudio([&] { return runPomwall(app, splash); });
}
