/*
 * Creates test audio tones with sox; a tool that does not finish within a minute or exits with a
 * nonzero code fails the calling test.
 */
#include "studio_common/tests/SoxTone.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace kelvo::test {

void runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

void makeTone(const QString& path, int seconds, int frequency)
{
    QStringList arguments{"-q", "-n", "-r", "44100", "-c", "2"};
    if (path.endsWith(".wav"))
        arguments << "-b"
                  << "16";
    // -n gives sox no input file, so synth generates a sine of the given length and frequency at
    // 44.1 kHz in two channels; only WAV output is set to 16 bits.
    runProgram("sox", arguments << path << "synth" << QString::number(seconds) << "sine"
                                << QString::number(frequency));
}

} // namespace kelvo::test
