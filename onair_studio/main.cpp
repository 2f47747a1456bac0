/*
 * Builds the on-air studio in runTessaly(), which studioMain() calls with the splash form: clock,
 * media players, database session, broadcaster link, the OnAirEngine, the main window, its dialogs
 * and the library search. Locals are declared so that each outlives what is built from it, and
 * early lambdas reach later objects through the pointers onAir and pluginsForm, which stay null
 * until those objects exist. The Qt event loop then runs until the window closes, and its exit
 * code is the program's.
 */
#include "library_search/engine/SearchEngine.h"
#include "library_search/engine/SearchSettings.h"
#include "library_search/ui/TSearchEngineForm.h"
#include "onair_studio/engine/OnAirEngine.h"
#include "onair_studio/ui/TLyoMainform.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Session.h"
#include "platform/dbase/index/IndexSaveTimer.h"
#include "platform/media/GstMediaPlayerFactory.h"
#include "platform/ui/CloseOnTermination.h"
#include "studio_common/BroadcasterLink.h"
#include "studio_common/PositionsFile.h"
#include "studio_common/SingleInstanceGuard.h"
#include "studio_common/TMP3Data.h"
#include "studio_common/ui/DeferredDialogs.h"
#include "studio_common/ui/StudioMain.h"
#include "studio_common/ui/TDJForm.h"
#include "studio_common/ui/TFormSure.h"
#include "studio_common/ui/TPluginsForm.h"
#include "studio_common/ui/TSplashForm.h"
#include "studio_common/ui/WidgetDialogs.h"

#include <QApplication>
#include <QTimer>

using namespace kelvo;

using tessaly::TLyoMainform;

namespace {

constexpr int kBroadcasterSwitchLine = 19;

int runTessaly(QApplication& app, TSplashForm* splash)
{
    const SuiteRoot root = SuiteRoot::fromEnvironment();
    SystemClock clock;
    GstMediaPlayerFactory players = GstMediaPlayerFactory::fromEnvironment();
    dbase::Session session(dbase::AliasStore::inSuiteRoot(root.folder()), clock);
    // Held for the whole run, beside the session it serves.
    const dbase::IndexSaveTimer indexSaver(session);
    TMP3Data data(StudioProgram::Tessaly, session);
    Random random = Random::seededFromTime();
    DeferredDialogs dialogs;
    TPluginsForm* pluginsForm = nullptr;

    OnAirEngine* onAir = nullptr;
    BroadcasterLink::Settings linkSettings =
        broadcasterLinkSettings(root, kBroadcasterSwitchLine, dialogs, [&](bool on) {
            // The broadcaster may report before the window exists; until then pluginsForm is null
            // and the report is dropped.
            if (pluginsForm)
                pluginsForm->setBroadcasterAvailable(on);
        });
    // On air nothing may wait for the operator: the message line tells.
    linkSettings.reportRestart = [&onAir](const QString& text) {
        // onAir is null until the engine is built, so a restart reported before then is not shown.
        if (onAir)
            onAir->tellOperator(text);
    };
    BroadcasterLink broadcaster(std::move(linkSettings));

    OnAirEngine engine(
        {clock, players, broadcaster, dialogs, dialogs, root, session, data, random});
    // Set right after construction, so the broadcaster's restart reports reach the engine from
    // here on.
    onAir = &engine;
    TLyoMainform window(engine, clock, PositionsFile(root));
    // On a termination request the unattended dialogs are ended and the window closes without its
    // confirmation question.
    const CloseOnTermination termination([&] {
        dialogs.endUnattended();
        window.closeWithoutAsking();
    });
    TFormSure formSure(&window);
    TDJForm djForm(&window);
    WidgetDialogs widgetDialogs(&window, &formSure, &djForm);
    SearchEngine search(
        searchSettings(StudioProgram::Tessaly), *data.MPDATA(),
        [&engine] { return engine.dataFolder(); }, &engine.cartHost());
    TSearchEngineForm searchForm(search, nullptr, dialogs, &window);
    window.setSearchForm(&searchForm);
    // Attached once the window and its forms exist, so deferred dialogs have widgets to show on.
    dialogs.attach(&widgetDialogs);
    window.setItemChooser([&]() -> std::optional<AudioItem> {
        // The editor picks an item: Select fills no cart.
        engine.cartHost().setCartMark(QString::fromLatin1(kNoCartMark));
        // A cancelled search gives no item.
        if (searchForm.exec() != QDialog::Accepted)
            return std::nullopt;
        return search.currentItem();
    });
    pluginsForm = window.pluginsForm();
    QObject::connect(pluginsForm, &TPluginsForm::broadcasterWindowRequested, &window,
                     [&] { broadcaster.showBroadcaster(); });

    window.show();
    // Queued with zero delay, so the splash is deleted once the event loop runs, after the window
    // is shown.
    QTimer::singleShot(0, splash, [splash] { splash->deleteLater(); });
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    return studioMain(argc, argv, StudioProgram::Tessaly,
                      QStringLiteral("Kelvo - On Air Radio Studio STD"), runTessaly);
}
