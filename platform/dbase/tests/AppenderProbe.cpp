#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <string>

// Appends rows to a table as another program would:
// kelvo_dbase_appender <table path> <label> <count> [hold]
// With "hold" it then says "open" and keeps the table open until its input closes.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 && !(args.size() == 5 && args[4] == QLatin1String("hold")))
        return 2;
    kelvo::SystemClock clock;
    kelvo::dbase::Session session(
        kelvo::dbase::AliasStore(QFileInfo(args[1]).absolutePath() + "/aliases.ini"), clock);
    try {
        kelvo::dbase::Cursor cursor(session, QString(), args[1]);
        cursor.open();
        const int count = args[3].toInt();
        for (int i = 0; i < count; ++i) {
            cursor.append();
            cursor.setFieldText("ARTIST", args[2]);
            cursor.setFieldText("TITLE", QString::number(i));
            cursor.post();
        }
        if (args.size() == 5) {
            std::printf("open\n");
            std::fflush(stdout);
            std::string line;
            while (std::getline(std::cin, line)) {
            }
        }
        cursor.close();
    } catch (const kelvo::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
