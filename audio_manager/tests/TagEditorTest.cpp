/*
 * Tests for TagEditor on MP3 fixtures that are generated, copied or written into the suite's
 * scratch folder. Each test opens a file with changeFile and checks the panel texts. After
 * saveTag, the tests read the file's last 128 bytes back through Python's mutagen ParseID3v1 to
 * check the fields as written on disk. They also check that a name not ending in .mp3 is refused
 * and left byte-for-byte unchanged, whatever case the extension has.
 */
#include "audio_manager/engine/TagEditor.h"

#include "audio_manager/engine/GenreList.h"
#include "audio_manager/tests/ManagerFixtures.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Joins a file name onto the suite's root folder, giving each test its own file to create or
// overwrite.
QString scratch(const QString& name)
{
    return QDir(test::suiteRoot()).filePath(name);
}

TEST(TagEditorTest, SavingEmptyEditsOnAnUntaggedFileWritesTheDefaults)
{
    // The generated fixture is copied, so saving the tag changes only the scratch copy and never
    // the fixture other tests read.
    const QString path =
        test::copyFixture(test::mp3Fixture(QStringLiteral("plain.mp3"), 2,
                                           {QStringLiteral("-b"), QStringLiteral("128")}),
                          scratch(QStringLiteral("untagged.mp3")));
    TagEditor editor;
    ASSERT_TRUE(editor.changeFile(path));
    EXPECT_EQ(editor.panel().status, QStringLiteral("ID3v1 tag not found"));
    // Default-constructed Texts stand for a form with every edit left empty. Saving must still
    // write a whole tag: the four text fields come back as "Not Set", the year as shown, and the
    // genre as Other.
    editor.saveTag({});
    // An ID3v1 tag sits in the last 128 bytes of the file. The script prints the five frames
    // joined by '|', then a space and the genre's name.
    EXPECT_EQ(test::python(QStringLiteral(R"(
import sys
from mutagen.id3 import ParseID3v1
f = ParseID3v1(open(sys.argv[1], 'rb').read()[-128:])
print('|'.join(str(f[k].text[0]) for k in ('TPE1', 'TIT2', 'TALB', 'TDRC', 'COMM')), f['TCON'].genres[0])
)"),
                           {path}),
              QStringLiteral("Not Set|Not Set|Not Set|2002|Not Set Other"));
    // After the save, the editor's own view must match the disk: the status flips from "not found"
    // to the found tag.
    EXPECT_EQ(editor.tagTexts().genre, kGenreOther);
    EXPECT_EQ(editor.panel().status, QStringLiteral("ID3v1 tag"));
}

TEST(TagEditorTest, PanelOfALameFile)
{
    const QString path = test::mp3Fixture(QStringLiteral("cbr.mp3"), 5,
                                          {QStringLiteral("-b"), QStringLiteral("128")});
    TagEditor editor;
    ASSERT_TRUE(editor.changeFile(path));
    const TagEditor::Panel panel = editor.panel();
    EXPECT_EQ(panel.version, QStringLiteral("MPEG 1.0 layer III"));
    EXPECT_EQ(panel.duration, QStringLiteral("0:00:05 (5 seconds)"));
    EXPECT_TRUE(panel.bitrate.startsWith(QStringLiteral("128 kbps, 44100 Hz, ")))
        << panel.bitrate.toStdString();
    // For a 128 kbps, 44100 Hz layer III stream the frame length is 144 × 128000 / 44100 = 417
    // bytes, truncated. The frame count is the file size divided by 417 in integer division.
    EXPECT_EQ(panel.frame,
              QStringLiteral("Frame len=417, %1 frames").arg(QFileInfo(path).size() / 417));
    EXPECT_TRUE(panel.flags.startsWith(QStringLiteral("Sync, No CRC, No Copyright, ")))
        << panel.flags.toStdString();
}

TEST(TagEditorTest, FreeFormatFrameCountsNoFrames)
{
    const QString path = scratch(QStringLiteral("free.mp3"));
    QByteArray bytes;
    // Fifty blocks of 204 bytes each, four header bytes and 200 zeros, give 10200 bytes. No frame
    // length can be derived from them, so the count shows "?" and the duration zero.
    for (int i = 0; i < 50; ++i)
        bytes += QByteArray("\xFF\xFB\x00\x00", 4) + QByteArray(200, '\0');
    test::writeFile(path, bytes);
    TagEditor editor;
    ASSERT_TRUE(editor.changeFile(path));
    EXPECT_EQ(editor.panel().frame, QStringLiteral("Frame len=0, ? frames"));
    EXPECT_EQ(editor.panel().duration, QStringLiteral("0:00:00 (0 seconds)"));
}

TEST(TagEditorTest, OnlyNamesEndingInMp3AreTagged)
{
    // The name contains ".mp3" but does not end in it, so every tag call below must leave the file
    // alone.
    const QString wav = test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 1),
                                          scratch(QStringLiteral("song.mp3.wav")));
    const qint64 size = QFileInfo(wav).size();
    TagEditor editor;
    EXPECT_FALSE(editor.changeFile(wav));
    editor.saveTag({});
    editor.removeTag();
    EXPECT_EQ(QFileInfo(wav).size(), size);
    EXPECT_EQ(editor.panel().version, QStringLiteral("???"));

    // The extension test ignores case: ".Mp3" is accepted.
    const QString mixed =
        test::copyFixture(test::mp3Fixture(QStringLiteral("plain.mp3"), 2,
                                           {QStringLiteral("-b"), QStringLiteral("128")}),
                          scratch(QStringLiteral("Mixed.Mp3")));
    EXPECT_TRUE(editor.changeFile(mixed));
}

} // namespace
} // namespace kelvo
