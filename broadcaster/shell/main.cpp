#include "broadcaster/shell/SendrixFiles.h"
#include "broadcaster/shell/SendrixShell.h"
#include "broadcaster/shell/TerminationSignals.h"
#include "broadcaster/shell/ui/TfoKelvoSendrix.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/MainLoop.h"
#include "platform/core/SuiteRoot.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

using namespace kelvo;

namespace {

bool hasSwitch(const QStringList& args, const char* name)
{
    for (const QString& arg : args.mid(1)) {
        if ((arg.startsWith(QLatin1Char('/')) || arg.startsWith(QLatin1Char('-'))) &&
            arg.mid(1).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    TerminationSignals::blockInAllThreads();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("sendrix"));
    app.setApplicationDisplayName(QString::fromLatin1(TfoKelvoSendrix::kTitle));
    app.setQuitOnLastWindowClosed(false);

    if (hasSwitch(app.arguments(), "REGSERVER") || hasSwitch(app.arguments(), "UNREGSERVER")) {
        std::fprintf(stderr, "sendrix: this version has no automation server to register yet\n");
        return 2;
    }

    SendrixFiles files;
    try {
        files = SendrixFiles::inFolder(SuiteRoot::fromEnvironment().folder());
    } catch (const Error& e) {
        QMessageBox::critical(nullptr, QString::fromLatin1(TfoKelvoSendrix::kTitle), e.text());
        return 1;
    }

    SystemClock clock;
    QtMainLoop mainLoop(&app);
    SendrixShell shell(clock, mainLoop, files, {});
    shell.StartUp();

    TfoKelvoSendrix window(shell, files.guiIni);
    QObject::connect(&window, &TfoKelvoSendrix::shutDown, &app, &QCoreApplication::quit);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window,
                     &TfoKelvoSendrix::terminate);
    window.show();
    if (!shell.startupNotice().isEmpty()) {
        QTimer::singleShot(0, &window, [&] {
            QMessageBox::warning(&window, QString::fromLatin1(TfoKelvoSendrix::kTitle),
                                 shell.startupNotice());
        });
    }
    return app.exec();
}
