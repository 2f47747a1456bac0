#include "studio_common/PlayLogWriter.h"

#include "platform/dbase/Cursor.h"
#include "platform/dbase/Session.h"
#include "platform/dbase/TableCopy.h"
#include "testsupport/SmallFileSystem.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The log emptied by a copy over it (as a tool clears it) while a studio has
// it open: the next start goes into the new file, not the one that is gone.
TEST(PlayLogWriterTest, AStartAfterTheLogWasCopiedOverGoesIntoTheNewLog)
{
    ManualClock clock;
    dbase::Session session{dbase::AliasStore::inSuiteRoot(test::suiteRoot()), clock};
    const QDir folder(test::suiteRoot());
    const QString path = folder.filePath(QStringLiteral("Analyzer.dbf"));
    const QString empty = folder.filePath(QStringLiteral("Empty.dbf"));
    session.createTable(path, playLogFieldDefs());
    session.createTable(empty, playLogFieldDefs());
    dbase::Cursor log(session, QString(), path);
    log.open();
    PlayLogWriter writer(clock);
    writer.setLog(&log);
    const auto start = [&](const QString& title) {
        PlayLogRow row = playLogRowAt(clock.wallTime());
        row.artist = QStringLiteral("Artist");
        row.title = title;
        writer.write(row);
    };
    start(QStringLiteral("Before"));

    dbase::copyTableFile(empty, path);
    start(QStringLiteral("After"));

    EXPECT_EQ(writer.waiting(), 0u);
    EXPECT_EQ(test::dbfreadColumn(path, QStringLiteral("TITLE")), QStringList{"After"});
}

} // namespace
} // namespace kelvo
