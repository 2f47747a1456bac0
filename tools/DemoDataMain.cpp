#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "tools/demodata/DemoSuite.h"

#include <QCoreApplication>
#include <QTextStream>

// Makes a demo suite root: kelvo-demo-data <suite root>
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: kelvo-demo-data <suite root>\n";
        return 2;
    }
    kelvo::SystemClock clock;
    try {
        kelvo::demo::DemoSuite suite(args[1], clock);
        for (const QString& line : suite.build())
            out << "demo data: " << line << '\n';
    } catch (const kelvo::Error& e) {
        err << "kelvo-demo-data: " << e.text() << '\n';
        return 1;
    }
    return 0;
}
