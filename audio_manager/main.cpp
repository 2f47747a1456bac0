/*
 * Starts the audio manager. main passes runShelfmark, the program and its window title to
 * studioMain. runShelfmark builds the session, data, media player, engine and forms as locals, so
 * all of them outlive app.exec() and are destroyed in reverse order afterwards. The single dialogs
 * object is handed to the engine, startup and forms before any widget exists. It is attached to
 * widget dialogs only once the main form is built.
 */
#include "audio_manager/engine/ManagerEngine.h"
#include "audio_manager/ui/TMP3TagForm.h"
#include "audio_manager/ui/TManagerForm.h"
#include "library_search/engine/SearchEngine.h"
#include "library_search/engine/SearchSettings.h"
#include "library_search/ui/TGrpListForm.h"
#include "library_search/ui/TSearchEngineForm.h"
#include "platform/core/Clock.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Session.h"
#include "platform/dbase/index/IndexSaveTimer.h"
#include "platform/media/GstMediaPlayerFactory.h"
#include "platform/ui/CloseOnTermination.h"
#include "studio_common/SingleInstanceGuard.h"
#include "studio_common/StudioStartup.h"
#include "studio_common/TMP3Data.h"
#include "studio_common/ui/DeferredDialogs.h"
#include "studio_common/ui/StudioMain.h"
#include "studio_common/ui/TFormSure.h"
#include "studio_common/ui/TSplashForm.h"
#include "studio_common/ui/WidgetDialogs.h"

#include <QApplication>
#include <QTimer>

namespace {

using namespace kelvo;

using shelfmark::TManagerForm;
using shelfmark::TMP3TagForm;

int runShelfmark(QApplication& app, TSplashForm* splash)
{
    SystemClock clock;
    const SuiteRoot root = SuiteRoot::fromEnvironment();
    dbase::Session session(dbase::AliasStore::inSuiteRoot(root.folder()), clock);
    const dbase::IndexSaveTimer indexSaver(session);
    TMP3Data data(StudioProgram::Shelfmark, session);
    GstMediaPlayerFactory players = GstMediaPlayerFactory::fromEnvironment();
    // The player is held for the whole run because the engine keeps a reference to it.
    const std::unique_ptr<MediaPlayer> player = players.createPlayer();
    DeferredDialogs dialogs;
    StudioStartup startup(StudioProgram::Shelfmark, root, session, data, dialogs);
    // dialogs is passed for two separate parameters of the engine, and again to the form.
    ManagerEngine engine(*data.MPDATA(), *player, clock, dialogs, dialogs);

    TManagerForm form({engine, startup, dialogs, dialogs, PositionsFile(root)});
    // On termination the dialogs leave their unattended state first, and then the form closes
    // without its confirmation question, letting app.exec() return.
    const CloseOnTermination termination([&] {
        dialogs.endUnattended();
        form.closeWithoutAsking();
    });
    // Given the main form as parent; it is passed to the widget dialogs together with the form.
    auto* formSure = new TFormSure(&form);
    WidgetDialogs widgetDialogs(&form, formSure, nullptr);
    // Only from here on do dialogs raised through the engine, startup or forms have widgets to
    // appear on.
    dialogs.attach(&widgetDialogs);

    SearchEngine search(searchSettings(StudioProgram::Shelfmark), *data.MPDATA(),
                        [&startup] { return startup.dataFolder(); });
    TGrpListForm printedList(session, clock);
    TSearchEngineForm searchForm(search, &printedList, dialogs, &form);
    TMP3TagForm tagForm(
        *data.MPDATA(), [&engine] { return engine.currentFile(); }, dialogs, dialogs, &form);
    form.setSearchForm(&searchForm);
    form.setTagForm(&tagForm);
    form.setSplash(splash);
    form.show();
    form.activateWindow();
    // Without a window manager the window may never be activated.
    QTimer::singleShot(0, &form, &TManagerForm::FormActivate);
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    return studioMain(argc, argv, StudioProgram::Shelfmark, QStringLiteral("Kelvo - Audio Manager"),
                      runShelfmark);
}
