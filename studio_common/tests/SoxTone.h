#pragma once

#include <QString>
#include <QStringList>

namespace kelvo::test {

// Runs a tool to its end; fails the calling test when it does not succeed.
void runProgram(const QString& program, const QStringList& arguments);

// A tone by sox: WAV, or MP3 through sox's own encoder, which writes no
// header telling the length, so GStreamer learns it only while it plays.
void makeTone(const QString& path, int seconds, int frequency);

} // namespace kelvo::test
