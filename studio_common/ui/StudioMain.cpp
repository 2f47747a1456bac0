/*
 * Holds the start every studio program shares. It refuses a second copy, creates the application,
 * a timer that releases freed memory every five minutes and the splash, then runs the program
 * through runStudio. runStudio turns a thrown Error or standard exception into a message box and
 * exit code 1. broadcasterLinkSettings fills a BroadcasterLink's settings from the suite root, the
 * program folder and a Notifier.
 */
#include "studio_common/ui/StudioMain.h"

#include "platform/core/Error.h"
#include "platform/core/MallocArenas.h"
#include "platform/core/SuiteRoot.h"
#include "platform/ui/DialogFocusReturn.h"
#include "studio_common/DBusSendrixApi.h"
#include "studio_common/Notifier.h"
#include "studio_common/ui/TSplashForm.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

namespace kelvo {

int runStudio(const std::function<int()>& program)
{
    QString failure;
    try {
        // Any other exception type is not caught here and leaves the function as it was thrown.
        return program();
    } catch (const Error& e) {
        failure = e.text();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    QMessageBox::critical(nullptr, QCoreApplication::applicationName(), failure);
    return 1;
}

int studioMain(int argc, char** argv, StudioProgram which, const QString& title,
               const std::function<int(QApplication&, TSplashForm*)>& program)
{
    shareOneMallocArena();
    const SingleInstanceGuard guard(which);
    // A refused copy ends with 0 before the application, the splash or any window exists.
    if (guard.refused())
        return 0;
    QApplication app(argc, argv);
    const DialogFocusReturn focusReturn;
    // 5 × 60 × 1000 = 300000 ms, five minutes.
    constexpr int kReleaseIntervalMs = 5 * 60 * 1000;
    QTimer release;
    QObject::connect(&release, &QTimer::timeout, [] { releaseFreedMemory(); });
    release.start(kReleaseIntervalMs);
    auto* splash = new TSplashForm;
    splash->showNow();
    // The title of message boxes; window titles stay as each window sets them.
    app.setApplicationName(title);
    // The lambda takes app and splash by reference; both live in this frame for as long as the
    // program runs.
    return runStudio([&] { return program(app, splash); });
}

BroadcasterLink::Settings broadcasterLinkSettings(const SuiteRoot& root, int switchLine,
                                                  Notifier& errors,
                                                  std::function<void(bool on)> linkChanged)
{
    BroadcasterLink::Settings settings;
    settings.switchFile = root.file(QStringLiteral("Plugins.ini"));
    settings.switchLine = switchLine;
    settings.sendrixProgram = QDir(programFolder()).filePath(QStringLiteral("sendrix"));
    settings.createApi = [] {
        return std::make_unique<DBusSendrixApi>(QDBusConnection::sessionBus());
    };
    // Both lambdas hold a reference to errors, so that Notifier must outlive every use of the
    // returned settings.
    settings.reportError = [&errors](const QString& text) { errors.error(text); };
    settings.reportRestart = [&errors](const QString& text) { errors.passingNotice(text); };
    settings.linkChanged = std::move(linkChanged);
    return settings;
}

} // namespace kelvo
