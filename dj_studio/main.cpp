/*
 * Starts the DJ studio program. studioMain calls runQuillon with the application and a splash
 * form. runQuillon builds the clock, database session, library data, media players, start-up
 * check, library filter and engine as locals, then the main cart window, and runs the Qt event
 * loop until it ends. Each local is passed by reference to the ones built after it, so this order
 * of construction, and the reverse order of destruction, is what keeps every reference valid.
 */
#include "dj_studio/engine/DjEngine.h"
#include "dj_studio/engine/LibraryFilter.h"
#include "dj_studio/ui/TCartForm.h"
#include "platform/core/Clock.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Session.h"
#include "platform/dbase/index/IndexSaveTimer.h"
#include "platform/media/GstMediaPlayerFactory.h"
#include "platform/ui/CloseOnTermination.h"
#include "studio_common/BroadcasterLink.h"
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
#include <QTimer>

namespace {

using namespace kelvo;

using quillon::TCartForm;

int runQuillon(QApplication& app, TSplashForm* splash)
{
    SystemClock clock;
    const SuiteRoot root = SuiteRoot::fromEnvironment();
    dbase::Session session(dbase::AliasStore::inSuiteRoot(root.folder()), clock);
    const dbase::IndexSaveTimer indexSaver(session);
    TMP3Data data(StudioProgram::Quillon, session);
    GstMediaPlayerFactory players = GstMediaPlayerFactory::fromEnvironment();
    DeferredDialogs dialogs;
    StudioStartup startup(StudioProgram::Quillon, root, session, data, dialogs);
    LibraryFilter filter(*data.MPDATA(), dialogs);

    // Starts null because the link factory's callback may run before the window exists; the
    // callback checks it and forwards the broadcaster's availability only once form points at
    // cartForm.
    TCartForm* form = nullptr;
    auto linkFactory = [&](int switchLine) {
        return std::make_unique<BroadcasterLink>(
            broadcasterLinkSettings(root, switchLine, dialogs, [&form](bool on) {
                if (form)
                    form->pluginsForm()->setBroadcasterAvailable(on);
            }));
    };
    DjEngine engine(clock, players, linkFactory, dialogs);

    TCartForm cartForm(
        {engine, startup, data, filter, dialogs, dialogs, clock, PositionsFile(root)});
    form = &cartForm;
    // On termination the deferred dialogs leave unattended mode first, then the window closes
    // without asking the operator.
    const CloseOnTermination termination([&] {
        dialogs.endUnattended();
        cartForm.closeWithoutAsking();
    });
    auto* formSure = new TFormSure(&cartForm);
    WidgetDialogs widgetDialogs(&cartForm, formSure, nullptr);
    // The deferred dialogs get their widget backend only here, once the window and the
    // confirmation form exist to parent it.
    dialogs.attach(&widgetDialogs);
    cartForm.setSplash(splash);
    cartForm.show();
    cartForm.activateWindow();
    // Without a window manager the window may never be activated.
    QTimer::singleShot(0, &cartForm, &TCartForm::FormActivate);
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    return studioMain(argc, argv, StudioProgram::Quillon,
                      QStringLiteral("Kelvo - On Air DJ Studio"), runQuillon);
}
