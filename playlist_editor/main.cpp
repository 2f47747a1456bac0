/*
 * Starts the playlist editor. It builds the clock, random source, media players, database session
 * and library data, then the search and editor engines, then the window and its dialogs, and runs
 * the Qt event loop. The engines exist before the widgets that answer their questions, so
 * DeferredDialogs and DeferredEditorDialogs stand in until attach hands them the widget-backed
 * dialogs. Every object lives on runRunorder's stack and is destroyed in reverse order when the
 * loop returns.
 */
#include "library_search/engine/SearchEngine.h"
#include "library_search/engine/SearchSettings.h"
#include "library_search/ui/TGrpListForm.h"
#include "library_search/ui/TSearchEngineForm.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Session.h"
#include "platform/dbase/index/IndexSaveTimer.h"
#include "platform/media/GstMediaPlayerFactory.h"
#include "platform/ui/CloseOnTermination.h"
#include "playlist_editor/engine/AutofillSetup.h"
#include "playlist_editor/engine/PlaylistEditorEngine.h"
#include "playlist_editor/ui/EditorWidgetDialogs.h"
#include "playlist_editor/ui/TImportQuesForm.h"
#include "playlist_editor/ui/TPlaylistEdForm.h"
#include "studio_common/PositionsFile.h"
#include "studio_common/SingleInstanceGuard.h"
#include "studio_common/TMP3Data.h"
#include "studio_common/ui/DeferredDialogs.h"
#include "studio_common/ui/StudioMain.h"
#include "studio_common/ui/TDJForm.h"
#include "studio_common/ui/TFormSure.h"
#include "studio_common/ui/TSplashForm.h"
#include "studio_common/ui/WidgetDialogs.h"

#include <QApplication>
#include <QTimer>

using namespace kelvo;

using runorder::EditorWidgetDialogs;
using runorder::TImportQuesForm;
using runorder::TPlaylistEdForm;

namespace {

// The editor asks its own questions before the window that answers them exists.
class DeferredEditorDialogs final : public EditorDialogs
{
public:
    void attach(EditorDialogs* dialogs) { m_dialogs = dialogs; }
    // Before attach, no library item is ever picked, and an unresolved import row answers
    // CancelCheck.
    bool pickLibraryItem() override { return m_dialogs && m_dialogs->pickLibraryItem(); }
    ImportAnswer unresolvedImportRow(const QString& artistTitle) override
    {
        return m_dialogs ? m_dialogs->unresolvedImportRow(artistTitle) : ImportAnswer::CancelCheck;
    }

private:
    EditorDialogs* m_dialogs = nullptr;
};

int runRunorder(QApplication& app, TSplashForm* splash)
{
    const SuiteRoot root = SuiteRoot::fromEnvironment();
    SystemClock clock;
    Random random = Random::seededFromTime();
    GstMediaPlayerFactory players = GstMediaPlayerFactory::fromEnvironment();
    dbase::Session session(dbase::AliasStore::inSuiteRoot(root.folder()), clock);
    const dbase::IndexSaveTimer indexSaver(session);
    TMP3Data data(StudioProgram::Runorder, session);
    DeferredDialogs dialogs;
    DeferredEditorDialogs editorDialogs;

    // The search engine needs the editor engine's data folder but is itself an argument of that
    // engine. Its lambda therefore reads through this pointer, which gives an empty folder until
    // the engine exists.
    PlaylistEditorEngine* enginePtr = nullptr;
    SearchEngine search(searchSettings(StudioProgram::Runorder), *data.MPDATA(),
                        [&] { return enginePtr ? enginePtr->dataFolder() : QString(); });
    PlaylistEditorEngine engine(
        {players, dialogs, dialogs, editorDialogs, root, session, data, search, random, clock});
    enginePtr = &engine;
    AutofillSetup autofill(*data.MPDATA(), [&] { return engine.dataFolder(); });

    TPlaylistEdForm window(engine, autofill, editorDialogs, *data.MPDATA(), dialogs, clock,
                           PositionsFile(root));
    // On termination, waiting unattended dialogs are ended first, so the window can close without
    // asking.
    const CloseOnTermination termination([&] {
        dialogs.endUnattended();
        window.closeWithoutAsking();
    });
    TFormSure formSure(&window);
    TDJForm djForm(&window);
    WidgetDialogs widgetDialogs(&window, &formSure, &djForm);
    dialogs.attach(&widgetDialogs);
    TGrpListForm printedList(session, clock);
    TSearchEngineForm searchForm(search, &printedList, dialogs, &window);
    TImportQuesForm importQuestion(&window);
    EditorWidgetDialogs widgetEditorDialogs(searchForm, importQuestion);
    editorDialogs.attach(&widgetEditorDialogs);

    window.show();
    // Queued with zero delay, the splash is deleted once the event loop runs, after the window is
    // shown.
    QTimer::singleShot(0, splash, [splash] { splash->deleteLater(); });
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    return studioMain(argc, argv, StudioProgram::Runorder,
                      QStringLiteral("Kelvo - Playlist Editor"), runRunorder);
}
