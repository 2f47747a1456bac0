#include "broadcaster/engine/BuiltinEncoderPlugins.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/TConverter_Ogg.h"
#include "broadcaster/shell/automation/TSendrixCom.h"
#include "broadcaster/shell/core/BuiltinRelayPlugins.h"
#include "broadcaster/shell/core/CaptureSide.h"
#include "broadcaster/shell/core/EncoderSide.h"
#include "broadcaster/shell/core/HeartBeatTimers.h"
#include "broadcaster/shell/core/SendrixFiles.h"
#include "broadcaster/shell/core/SendrixShell.h"
#include "broadcaster/shell/core/SendrixStartMode.h"
#include "broadcaster/shell/core/StartupTermination.h"
#include "broadcaster/shell/core/TLogger.h"
#include "broadcaster/shell/core/TRelays_wrapper.h"
#include "broadcaster/shell/core/WindowSystem.h"
#include "broadcaster/shell/settings/ServiceSettings.h"
#include "broadcaster/shell/ui/mainwindow/TfoKelvoSendrix.h"
#include "broadcaster/shell/ui/statistics/RelayConfigPlugins.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/relays/RelayInstanceIds.h"
#include "broadcaster/streaming/sources/StreamerFactory.h"
#include "platform/automation/ServiceFile.h"
#include "platform/capture/CaptureSourceFactory.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/MainLoop.h"
#include "platform/core/SuiteRoot.h"
#include "platform/core/TerminationSignals.h"
#include "platform/ui/DialogFocusReturn.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <optional>

using namespace kelvo;

namespace {

constexpr int kMountListConnectMs = 3000;
constexpr int kMountListTotalMs = 10000;

// The session bus starts the program for its bus name from this file, as
// class registration did, on the suite root it was registered from.
void registerServer(const QString& suiteFolder)
{
    writeServiceFile(QLatin1String(TSendrixCom::kBusName),
                     activationCommand(programFolder() + QStringLiteral("/sendrix"), suiteFolder));
}

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// /RegServer and /UnregServer do their work and end at once.
int registration(SendrixStartMode mode)
{
    if (mode == SendrixStartMode::UnregServer) {
        removeServiceFile(QLatin1String(TSendrixCom::kBusName));
        return 0;
    }
    try {
        registerServer(SuiteRoot::fromEnvironment().folder());
        return 0;
    } catch (const Error& e) {
        std::fprintf(stderr, "sendrix: %s\n", qPrintable(e.text()));
        return 1;
    }
}

// What the end of the last reference and the loss of the bus do: a program
// the bus started for the studios ends with them.
void endWithTheStudios(TSendrixCom& automation, TfoKelvoSendrix& window, SendrixShell& shell,
                       SendrixStartMode mode)
{
    if (mode == SendrixStartMode::Automation) {
        QObject::connect(
            &automation, &TSendrixCom::lastReleased, &window,
            [&window, &shell] {
                // A studio may have linked again while this waited.
                if (shell.ConnectedClients() == 0)
                    window.terminate();
            },
            Qt::QueuedConnection);
    }
    QObject::connect(&automation, &TSendrixCom::busLost, &window, [&window, &shell, mode] {
        if (mode == SendrixStartMode::Automation) {
            // Started for this session, it ends with it: nobody can release
            // it, and it would hold the mount against the next session's.
            shell.core().Log(
                QStringLiteral("The session bus has ended: Sendrix, started by it, shuts down."));
            window.terminate();
            return;
        }
        const QString notice = QStringLiteral(
            "Automation is gone: the session bus has ended. Sendrix goes on streaming; no "
            "studio can reach it until it is started again.");
        shell.core().Log(notice);
        window.showNotice(QStringLiteral("Automation is gone: the session bus ended"), notice);
    });
}

// The window, the automation server and the signal watch around the event
// loop; the shell outlives them.
int serve(QApplication& app, SendrixStartMode mode, SendrixShell& shell, const SendrixFiles& files,
          MainLoop& mainLoop, const RelayServices& relayPageServices,
          const QString& directoryAddress)
{
    // A program the bus started for a studio takes no focus from it.
    TfoKelvoSendrix window(shell, files.guiIni,
                           {programFolder() + QStringLiteral("/plugins"),
                            builtinRelayConfigPlugins(relayPageServices)},
                           mode == SendrixStartMode::Automation
                               ? TfoKelvoSendrix::StartFocus::Leave
                               : TfoKelvoSendrix::StartFocus::Take);
    ConfigPageServices configPages;
    configPages.pluginFolder = programFolder() + QStringLiteral("/plugins");
    configPages.mainLoop = &mainLoop;
    configPages.directoryAddress = directoryAddress;
    configPages.relayFrames = [&relayPageServices] {
        return builtinRelayConfigPlugins(relayPageServices);
    };
    window.setConfigPages(configPages);
    QObject::connect(&window, &TfoKelvoSendrix::shutDown, &app, &QCoreApplication::quit);
    TSendrixCom automation(QDBusConnection::sessionBus(), shell,
                           {[&] { return window.broadcasterVisible(); },
                            [&](bool visible) { window.setBroadcasterVisible(visible); },
                            [&] { window.configure(); },
                            [&] { return window.encodersWindowVisible(); },
                            [&](bool visible) { window.setEncodersWindowVisible(visible); },
                            [&] { return window.relaysWindowVisible(); },
                            [&](bool visible) { window.setRelaysWindowVisible(visible); }});
    endWithTheStudios(automation, window, shell, mode);
    try {
        automation.start();
    } catch (const Error& e) {
        shell.core().Log(QStringLiteral("Automation: %1").arg(e.text()));
    }
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window,
                     &TfoKelvoSendrix::terminate);
    window.showAtStart();
    if (!shell.startupNotice().isEmpty()) {
        QTimer::singleShot(0, &window, [&] {
            QMessageBox::warning(&window, QString::fromLatin1(TfoKelvoSendrix::kTitle),
                                 shell.startupNotice());
        });
    }
    return app.exec();
}

// What the relay, capture and encoder sides are made of; all of it outlives
// the shell that owns the sides.
struct SideParts
{
    Clock& clock;
    MainLoop& mainLoop;
    HttpWorker& http;
    const RelayServices& relayServices;
    const CaptureSourceMaker& makeSource;
    std::function<void(const QString&)> log;
    QDateTime programStart;
};

// The sides, made once the settings are open: they name the services'
// addresses.
SendrixSides makeSides(const SideParts& parts, const ServiceSettings& services,
                       StreamerFactory& streamers, const EncoderServices& encoderServices)
{
    SendrixSides sides;
    sides.relays = std::make_unique<TRelays_wrapper>(
        programFolder() + QStringLiteral("/plugins"), builtinRelayPlugins(parts.relayServices),
        std::make_unique<TTouch>(
            QString::fromLatin1(SendrixShell::kAppName),
            QString::fromLatin1(SendrixShell::kVersion), parts.clock, parts.http,
            TTouch::Directory{services.directoryHost(), services.directoryHost()},
            parts.programStart),
        parts.clock, parts.log);
    sides.capture = std::make_unique<CaptureSide>(parts.mainLoop, parts.makeSource, parts.log);
    sides.encoders = std::make_unique<EncoderSide>(std::make_unique<TEncoders_wrapper>(
        programFolder() + QStringLiteral("/plugins"), builtinEncoderPlugins(encoderServices),
        streamers, parts.mainLoop, parts.makeSource, parts.log));
    return sides;
}

// Builds the broadcaster on the real clock, capture, network and heart beat,
// starts it and serves until the window closes.
int run(QApplication& app, SendrixStartMode mode, const SendrixFiles& files,
        const QString& suiteFolder, StartupTermination& startupTermination)
{
    SystemClock clock;
    QtMainLoop mainLoop(&app);
    // KELVO_CAPTURE_PCM, when set, replaces the stored sound card.
    const CaptureSourceFactory captureSources(clock,
                                              CaptureSourceFactory::overrideFromEnvironment());
    const CaptureSourceMaker makeSource = [&](int deviceId) {
        return captureSources.create(deviceId);
    };
    SendrixShell* shellRef = nullptr;
    const auto log = [&shellRef](const QString& text) { shellRef->Log(text); };
    HttpWorker http(mainLoop);
    OggSerialNumbers oggSerials(Random::seededFromTime());
    HeartBeatTimers encoderTimers([&shellRef]() -> THeartBeat& { return shellRef->heartBeat(); });
    RelayInstanceIds relayIds;
    const RelayServices relayServices{
        http, mainLoop, relayIds, [](int channels, int sampleRate, double quality) {
            return VorbisNominalBitrate(channels, sampleRate, quality, programFolder());
        }};
    const SideParts parts{clock, mainLoop, http, relayServices, makeSource, log, clock.wallTime()};
    // Made once the settings are open: they name the services' addresses.
    ServiceSettings services;
    std::optional<StreamerFactory> streamers;
    std::optional<EncoderServices> encoderServices;
    SendrixShell shell(clock, mainLoop, files, [&] {
        services = ServiceSettings::Load(*shellRef->configDocument()
                                              ->GetSection(QStringLiteral("Qor"))
                                              ->GetSection(QStringLiteral("Services")));
        streamers.emplace(clock, http, services.live365Api);
        encoderServices.emplace(EncoderServices{clock, *streamers, oggSerials, encoderTimers,
                                                programFolder(),
                                                suiteFolder + QStringLiteral("/archive")});
        return makeSides(parts, services, *streamers, *encoderServices);
    });
    shellRef = &shell;
    // Until the settings are read, an end loses nothing; after, it waits for
    // the event loop, which saves them.
    shell.OnSettingsLoaded = [&] { startupTermination.finish(); };
    shell.StartUp();
    // The relay settings pages ask servers for their mount points while the
    // user waits: their requests have tighter limits of their own.
    HttpWorker mountListHttp(mainLoop, {kMountListConnectMs, kMountListTotalMs, 1024 * 1024},
                             QStringLiteral("http-mount-list"));
    const RelayServices relayPageServices{mountListHttp, mainLoop, relayIds,
                                          relayServices.vorbisBitrate};
    return serve(app, mode, shell, files, mainLoop, relayPageServices, services.directory);
}

// A start-up that cannot go on ends with one message, logged and, where a
// window can be shown, shown.
int startupFailed(const SendrixFiles& files, const QString& reason, bool canShow = true)
{
    const QString text = QStringLiteral("Sendrix cannot start: %1").arg(reason);
    std::fprintf(stderr, "sendrix: %s\n", qPrintable(text));
    if (!files.log.isEmpty()) {
        SystemClock clock;
        TLogger(QString::fromLatin1(SendrixShell::kAppName),
                QString::fromLatin1(SendrixShell::kVersion), clock, files.log)
            .Log(text);
    }
    if (canShow)
        QMessageBox::critical(nullptr, QString::fromLatin1(TfoKelvoSendrix::kTitle), text);
    return 1;
}

// Qt's X platform then sends window images through the socket.
constexpr char kNoSharedImages[] = "QT_XCB_NO_MITSHM";

} // namespace

int main(int argc, char** argv)
{
    // Blocks of a megabyte and more (a huge bus message, refused or not) go
    // back to the system when freed: glibc's moving threshold would keep them
    // in the heap for good once the first was freed.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    TerminationSignals::blockInAllThreads();
    StartupTermination startupTermination;
    const SendrixStartMode mode = sendrixStartMode(argumentsOf(argc, argv));
    if (mode == SendrixStartMode::RegServer || mode == SendrixStartMode::UnregServer)
        return registration(mode);

    SendrixFiles files;
    QString suiteFolder;
    QString noRoot;
    try {
        suiteFolder = SuiteRoot::fromEnvironment().folder();
        files = SendrixFiles::inFolder(suiteFolder);
    } catch (const Error& e) {
        noRoot = e.text();
    }
    try {
        if (noRoot.isEmpty())
            registerServer(suiteFolder);
    } catch (const Error&) {
        // A stand-alone start works without it.
    }
    // Started by the bus outside a desktop session, say so instead of aborting.
    const QString noScreen = missingWindowSystem(QProcessEnvironment::systemEnvironment());
    if (!noScreen.isEmpty())
        return startupFailed(files, noScreen, false);

    // The level meters repaint ten times a second for as long as Sendrix
    // runs. Through X shared memory every paint waits for the server first,
    // a round trip that wakes two threads; images this small go as quickly
    // through the socket. Set only while the connection is made, so that a
    // program Sendrix starts (a browser for a link) keeps its own choice.
    const bool ownImageChoice = !qEnvironmentVariableIsSet(kNoSharedImages);
    if (ownImageChoice)
        qputenv(kNoSharedImages, "1");
    QApplication app(argc, argv);
    if (ownImageChoice)
        qunsetenv(kNoSharedImages);
    app.setApplicationName(QStringLiteral("sendrix"));
    app.setApplicationDisplayName(QString::fromLatin1(TfoKelvoSendrix::kTitle));
    app.setQuitOnLastWindowClosed(false);
    const DialogFocusReturn focusReturn;
    if (!noRoot.isEmpty())
        return startupFailed(files, noRoot);
    try {
        return run(app, mode, files, suiteFolder, startupTermination);
    } catch (const std::exception& e) {
        return startupFailed(files, QString::fromUtf8(e.what()));
    }
}
