/*
 * Generates the test audio once per process in a temporary folder: sox writes a WAV tone, and lame
 * or sox turn it into MP3 and Ogg. Each later call for the same format returns the file already
 * there.
 */
#include "platform/media/tests/AudioFixtures.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace kelvo::test {

AudioFixtures& AudioFixtures::instance()
{
    // A function-local static, so the folder and its files last for the whole test process.
    static AudioFixtures fixtures;
    return fixtures;
}

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Waits at most 60 s. A timeout, a crash or a non-zero exit code fails the calling test and
    // prints the tool's merged output.
    const bool finished = process.waitForFinished(60000);
    const QString output = QString::fromLocal8Bit(process.readAll());
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << " " << arguments.join(' ').toStdString() << ":\n"
        << output.toStdString();
    return output;
}

QString AudioFixtures::tone(const QString& format)
{
    const QString wav = m_dir.filePath(QStringLiteral("tone.wav"));
    // The WAV is made first, whatever format is asked for, because it is the source for the other
    // formats.
    if (!QFile::exists(wav))
        runTool(QStringLiteral("sox"),
                {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                 QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                 QStringLiteral("16"), wav, QStringLiteral("synth"), QString::number(kToneSeconds),
                 QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"),
                 QString::number(kToneAmplitude)});
    const QString path = m_dir.filePath(QStringLiteral("tone.") + format);
    // Formats are converted only once; "wav" returns here once the tone exists.
    if (QFile::exists(path))
        return path;
    if (format == QLatin1String("mp3"))
        runTool(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"),
                                         QStringLiteral("128"), wav, path});
    else if (format == QLatin1String("ogg"))
        runTool(QStringLiteral("sox"), {wav, path});
    return path;
}

QString AudioFixtures::damaged()
{
    const QString path = m_dir.filePath(QStringLiteral("damaged.mp3"));
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly)) {
        QByteArray noise;
        for (int i = 0; i < 20000; ++i)
            noise.append(char((i * 7919 + 13) % 251 & 0x7F));
        file.write(noise);
    }
    return path;
}

QString AudioFixtures::missing() const
{
    return m_dir.filePath(QStringLiteral("no such file.mp3"));
}

} // namespace kelvo::test
