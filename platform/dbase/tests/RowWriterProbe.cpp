#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

// Writes rows of a table as another program would, a command per line of its
// input, so that a test can time each write against what it does itself:
// kelvo_dbase_row_writer <table path>
// says "open" once the table is open, then takes
//   edit <recno> <artist>   the ARTIST of a row
//   delete <recno>          deletes a row
//   append <artist>         appends a row
// and answers each with "done", or with "error <text>".
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return 2;
    kelvo::SystemClock clock;
    kelvo::dbase::Session session(
        kelvo::dbase::AliasStore(QFileInfo(args[1]).absolutePath() + "/aliases.ini"), clock);
    kelvo::dbase::Cursor cursor(session, QString(), args[1]);
    try {
        cursor.open();
    } catch (const kelvo::Error& e) {
        std::printf("error %s\n", qPrintable(e.text()));
        return 1;
    }
    std::printf("open\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        std::uint32_t recno = 0;
        std::string artist;
        words >> command;
        try {
            cursor.refresh();
            if (command == "edit" && words >> recno >> artist) {
                cursor.gotoBookmark({recno});
                cursor.setFieldText("ARTIST", QString::fromStdString(artist));
                cursor.post();
            } else if (command == "delete" && words >> recno) {
                cursor.gotoBookmark({recno});
                cursor.deleteRecord();
            } else if (command == "append" && words >> artist) {
                cursor.append();
                cursor.setFieldText("ARTIST", QString::fromStdString(artist));
                cursor.post();
            } else {
                std::printf("error %s\n", line.c_str());
                std::fflush(stdout);
                continue;
            }
            std::printf("done\n");
        } catch (const kelvo::Error& e) {
            std::printf("error %s\n", qPrintable(e.text()));
        }
        std::fflush(stdout);
    }
    return 0;
}
