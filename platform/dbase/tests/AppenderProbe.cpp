#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/OwnedTempFile.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/TableCopy.h"
#include "platform/dbase/files/FileLock.h"
#include "platform/dbase/files/PosixFile.h"
#include "platform/dbase/index/ProductionIndex.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

// Appends rows to a table as another program would:
// kelvo_dbase_appender <table path> <label> <count> [hold | stop | edit | replace]
// With "hold" it then says "open" and keeps the table open until its input closes.
// With "edit" it writes label into the ARTIST of rows 1..count instead.
// With "replace" it copies the table at path label over the table, as a
// playlist is loaded or emptied, and writes nothing.
// With "stop" it takes the table's append lock as an append does, says
// "locked" and stops itself (SIGSTOP) holding it, as an appender stopped or
// cut off from the file server in the middle of an append.
// With "reclaim" it opens the table and drops its deleted rows, as the studio
// does while shuffle play runs.
// With "orphan" it starts writing a new index beside the table, says the
// temporary file's path and stops itself, to be killed in the middle.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool hold = args.size() == 5 && args[4] == QLatin1String("hold");
    const bool stop = args.size() == 5 && args[4] == QLatin1String("stop");
    const bool edit = args.size() == 5 && args[4] == QLatin1String("edit");
    const bool replace = args.size() == 5 && args[4] == QLatin1String("replace");
    const bool orphan = args.size() == 5 && args[4] == QLatin1String("orphan");
    const bool reclaim = args.size() == 5 && args[4] == QLatin1String("reclaim");
    if (args.size() != 4 && !hold && !stop && !edit && !replace && !orphan && !reclaim)
        return 2;
    if (orphan) {
        kelvo::OwnedTempFile index(kelvo::dbase::productionIndexPath(args[1]), 0644);
        index.write(QByteArray(1 << 21, 'x'));
        std::printf("%s\n", qPrintable(index.path()));
        std::fflush(stdout);
        for (;;)
            ::raise(SIGSTOP);
    }
    if (stop) {
        const kelvo::dbase::PosixFile file(args[1], true);
        if (!kelvo::dbase::tryLockRange(file.fd(), kelvo::dbase::LockKind::Exclusive,
                                        kelvo::dbase::kAppendLockOffset, 1))
            return 1;
        std::printf("locked\n");
        std::fflush(stdout);
        for (;;)
            ::raise(SIGSTOP);
    }
    if (replace) {
        try {
            kelvo::dbase::copyTableFile(args[2], args[1]);
        } catch (const kelvo::Error& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            return 1;
        }
        return 0;
    }
    kelvo::SystemClock clock;
    kelvo::dbase::Session session(
        kelvo::dbase::AliasStore(QFileInfo(args[1]).absolutePath() + "/aliases.ini"), clock);
    try {
        kelvo::dbase::Cursor cursor(session, QString(), args[1]);
        cursor.open();
        if (reclaim) {
            std::printf("%zu\n", kelvo::dbase::reclaimDeletedRows(*cursor.table()).size());
            return 0;
        }
        const int count = args[3].toInt();
        for (int i = 0; edit && i < count; ++i) {
            cursor.gotoBookmark({std::uint32_t(i + 1)});
            cursor.setFieldText("ARTIST", args[2]);
            cursor.post();
        }
        for (int i = 0; !edit && i < count; ++i) {
            cursor.append();
            cursor.setFieldText("ARTIST", args[2]);
            cursor.setFieldText("TITLE", QString::number(i));
            cursor.post();
        }
        if (hold) {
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
