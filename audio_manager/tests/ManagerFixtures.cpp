/*
 * Builds audio test files on demand with the sox and lame tools in one temporary folder shared by
 * the whole test process, copies them into place, and runs inline Python scripts. A fixture is
 * made only when its file is missing, so asking again for a name reuses the first file even if the
 * length or options differ.
 */
#include "audio_manager/tests/ManagerFixtures.h"

#include "platform/media/tests/AudioFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

QTemporaryDir& folder()
{
    // A function-local static, so the folder is made on first use and stays for the rest of the
    // process.
    static QTemporaryDir dir;
    return dir;
}

} // namespace

QString wavFixture(const QString& name, double seconds)
{
    const QString path = folder().filePath(name);
    if (!QFile::exists(path))
        runTool(QStringLiteral("sox"),
                {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                 QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                 QStringLiteral("16"), path, QStringLiteral("synth"), QString::number(seconds),
                 QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"),
                 QStringLiteral("0.5")});
    return path;
}

QString mp3Fixture(const QString& name, double seconds, const QStringList& lameOptions)
{
    const QString path = folder().filePath(name);
    if (!QFile::exists(path)) {
        // The source WAV is named by its length, so a 2-second request reads tone-2.wav, and MP3s
        // of equal length share one WAV.
        const QString wav = wavFixture(QStringLiteral("tone-%1.wav").arg(seconds), seconds);
        runTool(QStringLiteral("lame"),
                QStringList{QStringLiteral("--quiet")} + lameOptions + QStringList{wav, path});
    }
    return path;
}

QString copyFixture(const QString& fixture, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(fixture, path)) << path.toStdString();
    return path;
}

QString python(const QString& script, const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral("-c"), script} + arguments);
    // Waits at most 60 seconds; on a timeout finished is false and the expectation fails, but
    // whatever output was read is still returned.
    const bool finished = process.waitForFinished(60000);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << QString::fromUtf8(process.readAllStandardError()).toStdString();
    return out.trimmed();
}

} // namespace kelvo::test
