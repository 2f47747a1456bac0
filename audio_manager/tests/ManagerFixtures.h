#pragma once

#include <QString>
#include <QStringList>

namespace kelvo::test {

// Audio files made by sox and lame, each once per test process, in one
// temporary folder; asking again for the same name returns the same file.
// A 440 Hz stereo tone at 44.1 kHz of the given length.
QString wavFixture(const QString& name, double seconds);
// The same tone through lame with its options (bitrate, tags, VBR).
QString mp3Fixture(const QString& name, double seconds, const QStringList& lameOptions);
// Copies a fixture to path (folders made as needed) and returns path.
QString copyFixture(const QString& fixture, const QString& path);

// Runs a script with Debian's own Python (where dbfread and mutagen are)
// and returns its standard output; fails the test when the script fails.
QString python(const QString& script, const QStringList& arguments = {});

} // namespace kelvo::test
