#include "onair_studio/engine/OnAirEngine.h"
#include "onair_studio/ui/TLyoMainform.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Session.h"
#include "platform/media/GstMediaPlayerFactory.h"
#include "studio_common/BroadcasterLink.h"
#include "studio_common/DBusSendrixApi.h"
#include "studio_common/PositionsFile.h"
#include "studio_common/SingleInstanceGuard.h"
#include "studio_common/TMP3Data.h"
#include "studio_common/ui/TFormSure.h"
#include "studio_common/ui/TPluginsForm.h"
#include "studio_common/ui/TSplashForm.h"
#include "studio_common/ui/WidgetDialogs.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMessageBox>
#include <QTimer>

using namespace kelvo;

namespace {

constexpr int kBroadcasterSwitchLine = 19;

// The engine asks before the window that answers exists: questions go to
// the window's dialogs once it is built.
class WindowDialogs final : public Prompter, public Notifier
{
public:
    void attach(WidgetDialogs* dialogs) { m_dialogs = dialogs; }
    bool confirm() override { return m_dialogs && m_dialogs->confirm(); }
    std::optional<QString> liveBreakComment() override
    {
        return m_dialogs ? m_dialogs->liveBreakComment() : std::nullopt;
    }
    void connectionError() override
    {
        if (m_dialogs)
            m_dialogs->connectionError();
    }
    void error(const QString& text) override
    {
        if (m_dialogs)
            m_dialogs->error(text);
    }

private:
    WidgetDialogs* m_dialogs = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    const SingleInstanceGuard guard(StudioProgram::Tessaly);
    if (guard.refused())
        return 0;

    QApplication app(argc, argv);
    auto* splash = new TSplashForm;
    splash->showNow();
    app.setApplicationName(QStringLiteral("tessaly"));
    app.setApplicationDisplayName(QStringLiteral("Kelvo - On Air Radio Studio STD"));

    std::optional<SuiteRoot> root;
    try {
        root = SuiteRoot::fromEnvironment();
    } catch (const Error& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Kelvo - On Air Radio Studio STD"), e.text());
        return 1;
    }

    SystemClock clock;
    GstMediaPlayerFactory players = GstMediaPlayerFactory::fromEnvironment();
    dbase::Session session(dbase::AliasStore::inSuiteRoot(root->folder()), clock);
    TMP3Data data(StudioProgram::Tessaly, session);
    WindowDialogs dialogs;
    TPluginsForm* pluginsForm = nullptr;

    BroadcasterLink::Settings link;
    link.switchFile = root->file(QStringLiteral("Plugins.ini"));
    link.switchLine = kBroadcasterSwitchLine;
    link.sendrixProgram = programFolder() + QStringLiteral("/sendrix");
    link.createApi = [] { return std::make_unique<DBusSendrixApi>(QDBusConnection::sessionBus()); };
    link.reportError = [&](const QString& text) { dialogs.error(text); };
    link.linkChanged = [&](bool on) {
        if (pluginsForm)
            pluginsForm->setBroadcasterAvailable(on);
    };
    BroadcasterLink broadcaster(std::move(link));

    OnAirEngine engine(
        {clock, players, broadcaster, dialogs, dialogs, *root, session, data, {}, {}});
    TLyoMainform window(engine, clock, PositionsFile(*root));
    TFormSure formSure(&window);
    WidgetDialogs widgetDialogs(&window, &formSure, nullptr);
    dialogs.attach(&widgetDialogs);
    pluginsForm = window.pluginsForm();
    QObject::connect(pluginsForm, &TPluginsForm::broadcasterWindowRequested, &window,
                     [&] { broadcaster.showBroadcaster(); });
    QObject::connect(&window, &TLyoMainform::endProgram, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    window.show();
    QTimer::singleShot(0, splash, [splash] { splash->deleteLater(); });
    return app.exec();
}
