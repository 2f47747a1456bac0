// A minimal automation server the bus can start: it answers Echo, appends
// each call to $PROBE_LOG and quits when its last client lets go.
#include "platform/automation/AutomationServer.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const kelvo::SystemClock clock;
    kelvo::AutomationServer server(QDBusConnection::sessionBus(), QStringLiteral("org.kelvo.Probe"),
                                   QStringLiteral("/Probe"), QStringLiteral("org.kelvo.Probe"),
                                   clock);
    server.addMethod({QStringLiteral("Echo"), QStringLiteral("s"), QStringLiteral("s"),
                      [](const QVariantList& args) {
                          QFile log(qEnvironmentVariable("PROBE_LOG"));
                          if (log.open(QIODevice::Append))
                              log.write(args.at(0).toString().toUtf8() + "\n");
                          return QVariantList{args.at(0)};
                      }});
    QObject::connect(&server, &kelvo::AutomationServer::clientsChanged, &app, [&](int count) {
        if (count == 0)
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    server.start();
    return app.exec();
}
