#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <string>

// Holds a table open as another program would, until its input closes:
// kelvo_dbase_holder <table path>; says "open" once the table is open.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return 2;
    kelvo::SystemClock clock;
    kelvo::dbase::Session session(
        kelvo::dbase::AliasStore(QFileInfo(args[1]).absolutePath() + "/aliases.ini"), clock);
    try {
        kelvo::dbase::Cursor cursor(session, QString(), args[1]);
        cursor.open();
        std::printf("open\n");
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        cursor.close();
    } catch (const kelvo::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
