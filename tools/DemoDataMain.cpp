/*
 * Command-line tool that fills a suite root with demo data and, when asked, an icecast2 set-up.
 * main checks the arguments, builds the suite with the system clock, adds the broadcast part if
 * asked, then prints each report line followed by the listener address. Any Error ends the run
 * with code 1, and a bad call ends it with code 2.
 */
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "tools/demodata/DemoBroadcast.h"
#include "tools/demodata/DemoSuite.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>
#include <unistd.h>

namespace {

constexpr int kPasswordLength = 20;

// Draws each of the 20 characters from the system random source out of a set that leaves out
// look-alikes such as l, I, O, 0 and 1; the minus one keeps the string's closing zero out of the
// draw.
QString randomPassword()
{
    constexpr char kLetters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    for (int i = 0; i < kPasswordLength; ++i)
        password +=
            QLatin1Char(kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters) - 1)]);
    return password;
}

kelvo::demo::DemoBroadcast broadcastTo(const QString& root, const QString& icecastFolder)
{
    // Each run gets a fresh port and fresh passwords; icecast2 is handed to nobody only when this
    // tool runs as root.
    return kelvo::demo::DemoBroadcast({root, icecastFolder,
                                       kelvo::demo::DemoBroadcast::freeLoopbackPort(),
                                       randomPassword(), randomPassword(), ::geteuid() == 0});
}

} // namespace

// Makes a demo suite root: kelvo-demo-data <suite root> [--broadcast <icecast folder>]
// With --broadcast it also writes a private icecast2 configuration into the
// folder and links the suite to it, and ends with the line
// "listen: <address>".
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    const char* usage =
        "usage: kelvo-demo-data <suite root> [--broadcast <icecast folder>]\n"
        "Fills the suite root (created when missing) with a demo audio library, playlists and\n"
        "settings. With --broadcast it also writes a private icecast2 configuration into the\n"
        "icecast folder, points Sendrix at it and prints the listeners' address.\n";
    if (args.size() == 2 &&
        (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h"))) {
        out << usage;
        return 0;
    }
    // Four arguments only count when the third is --broadcast, followed by the folder.
    const bool broadcast = args.size() == 4 && args[2] == QLatin1String("--broadcast");
    // A suite root is never named like an option: that is a mistyped call.
    if ((args.size() != 2 && !broadcast) || args[1].startsWith(QLatin1Char('-'))) {
        err << usage;
        return 2;
    }
    kelvo::SystemClock clock;
    try {
        kelvo::demo::DemoSuite suite(args[1], clock);
        QStringList report = suite.build();
        QString address;
        if (broadcast) {
            // Built after the suite, because the suite writes an all-FALSE Plugins.ini that would
            // otherwise overwrite the switch line set here.
            const kelvo::demo::DemoBroadcast road = broadcastTo(args[1], args[3]);
            report << road.build();
            address = road.listenerAddress();
        }
        for (const QString& line : report)
            out << "demo data: " << line << '\n';
        if (!address.isEmpty())
            out << "listen: " << address << '\n';
    } catch (const kelvo::Error& e) {
        err << "kelvo-demo-data: " << e.text() << '\n';
        return 1;
    }
    return 0;
}
