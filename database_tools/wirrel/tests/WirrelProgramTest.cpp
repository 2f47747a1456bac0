/*
 * Runs the built program as a separate process and reads its tables with Python's dbfread, so the
 * checks cover what other processes see. One test starts the program on a fresh root, waits for
 * the Kelvo.ini it writes, and checks that a second copy exits at once. The other removes a record
 * through the engine, then checks that it shows as deleted on disk until pack drops it.
 * /usr/bin/python3 must have the dbfread module.
 */
#include "database_tools/wirrel/tests/ConnectorFixture.h"
#include "platform/core/LineFile.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Table.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::ConnectorFixture;

// The rows python's dbfread sees, deleted ones apart.
QJsonArray dbfreadArtists(const QString& table, bool deleted)
{
    QProcess p;
    // The script prints the ARTIST values as a JSON array. An argv[2] of '1' selects the deleted
    // rows instead of the live ones.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json, sys, dbfread\n"
                            "t = dbfread.DBF(sys.argv[1], load=True)\n"
                            "rows = t.deleted if sys.argv[2] == '1' else t.records\n"
                            "print(json.dumps([r['ARTIST'] for r in rows]))\n"),
             table, deleted ? QStringLiteral("1") : QStringLiteral("0")});
    EXPECT_TRUE(p.waitForFinished(60000));
    // A non-zero exit prints the script's stderr in the failure message.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

TEST(WirrelProgramTest, FirstStartGetsFourNoneLinesAndASecondCopyEndsAtOnce)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("root")));
    linefile::write(dir.filePath(QStringLiteral("root/aliases.ini")),
                    {QStringLiteral("[KELVODATA]"),
                     QStringLiteral("PATH=") + dir.filePath(QStringLiteral("data"))});
    QDir().mkpath(dir.filePath(QStringLiteral("run")));
    // Qt expects XDG_RUNTIME_DIR to be accessible only by its owner.
    QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVO_ROOT"), dir.filePath(QStringLiteral("root")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    // The offscreen platform lets the window run with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    // The program path comes from the KELVO_WIRREL macro.
    first.start(QStringLiteral(KELVO_WIRREL));
    ASSERT_TRUE(first.waitForStarted());
    const QString paths = dir.filePath(QStringLiteral("root/Kelvo.ini"));
    QElapsedTimer waited;
    waited.start();
    // Kelvo.ini appears while the first process runs, so it is polled every 50 ms for up to 30 s.
    while (!QFileInfo::exists(paths) && waited.elapsed() < 30000)
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(paths));
    // A root with no Kelvo.ini gets one with four "none" lines.
    EXPECT_EQ(linefile::read(paths), QStringList(4, QStringLiteral("none")));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(KELVO_WIRREL));
    // The second copy must end by itself with exit code 0 while the first keeps running.
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    // The first copy does not end by itself, so it is killed.
    first.kill();
    first.waitForFinished(10000);
}

TEST(WirrelProgramTest, RemovedItemIsDeletedForOtherReadersAndPackDropsIt)
{
    ConnectorFixture f;
    f.writeAlias({QStringLiteral("PATH=") + f.dataFolder()});
    const std::vector<AudioItem> items = {
        ConnectorFixture::item(QStringLiteral("Abba"), QStringLiteral("a")),
        ConnectorFixture::item(QStringLiteral("Beck"), QStringLiteral("b")),
        ConnectorFixture::item(QStringLiteral("Cake"), QStringLiteral("c"))};
    f.writeTables(items);
    // b.mp3 is left out, so the walk stops at Beck and Beck's record is the one removed.
    f.writeAudioFiles({items[0], items[2]});
    f.writePathsFile();
    f.engine().activate();
    f.engine().checkIntegrity();
    ASSERT_TRUE(f.engine().removeEnabled());
    f.dialogs().answerConfirm(true);
    f.engine().removeItem();

    const QString table = QDir(f.dataFolder()).filePath(QStringLiteral("LyoDat.dbf"));
    // Beck is among the deleted rows, and only Abba and Cake are live. The removal marks the
    // record on disk without taking it out of the file.
    EXPECT_EQ(dbfreadArtists(table, true), QJsonArray({QStringLiteral("Beck")}));
    EXPECT_EQ(dbfreadArtists(table, false),
              QJsonArray({QStringLiteral("Abba"), QStringLiteral("Cake")}));

    // The engine's table is closed before a separate shared Table, with its own clock, packs the
    // file.
    f.engine().audioData().close();
    ManualClock clock;
    dbase::Table(table, dbase::OpenMode::Shared, clock).pack();
    EXPECT_EQ(dbfreadArtists(table, true), QJsonArray());
    EXPECT_EQ(dbfreadArtists(table, false),
              QJsonArray({QStringLiteral("Abba"), QStringLiteral("Cake")}));
}

} // namespace
} // namespace kelvo
