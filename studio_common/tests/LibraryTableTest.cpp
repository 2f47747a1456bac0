/*
 * Checks how a library entry's stored name resolves to an audio file over a list of folders, and
 * how an item types file replaces the built-in list. Resolution takes the first folder holding the
 * file, matches backslash names regardless of case, and skips empty or absent folders. It returns
 * empty for missing files, directories and any name that would lead outside the folders. Item
 * types are written sorted with CRLF endings and read back exactly, even when empty.
 */
#include "studio_common/LibraryTable.h"

#include "platform/core/AtomicFile.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Creates the parent folders and writes a one-byte file, so the resolver has a real file to find.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFileAtomically(path, "x");
}

TEST(LibraryTableTest, AudioFilesResolveOverTheThreeFolders)
{
    const QDir root(kelvo::test::suiteRoot());
    const QString one = root.filePath("one"), two = root.filePath("two"),
                  three = root.filePath("three");
    touch(one + "/Music/a.mp3");
    touch(two + "/Music/b.mp3");
    touch(three + "/Music/a.mp3");
    touch(three + "/JINGLES/Station ID.WAV");
    // A directory with an audio file's name, which must not resolve.
    QDir().mkpath(one + "/Folder.mp3");
    // Sits in the suite root just above the audio folders and is the target of the escape cases.
    touch(root.filePath("secret.mp3"));

    const QStringList folders = {one, two, three};
    // Folder order matters: a.mp3 exists in both one and three, and the expected result is the
    // copy in one.
    const std::vector<std::tuple<QStringList, QString, QString>> cases = {
        {folders, "Music\\a.mp3", one + "/Music/a.mp3"},
        {folders, "Music\\b.mp3", two + "/Music/b.mp3"},
        {folders, "jingles\\station id.wav", three + "/JINGLES/Station ID.WAV"},
        {{"", "none", three}, "Music\\a.mp3", three + "/Music/a.mp3"},
        {folders, "Music\\missing.mp3", ""},
        {folders, "", ""},
        {folders, "Folder.mp3", ""},
        {folders, "Music\\" + QString(80, 'x'), ""},
        // Names that would reach outside the audio folders.
        {folders, "..\\secret.mp3", ""},
        {folders, "Music\\..\\..\\secret.mp3", ""},
        {folders, "../secret.mp3", ""},
        {{one + "/Music"}, "..\\Music\\a.mp3", ""},
        {folders, root.filePath("secret.mp3"), ""},
        {folders, "\\Music\\a.mp3", ""},
        {{one}, "C:\\Music\\a.mp3", ""},
    };
    for (const auto& [list, mpname, expected] : cases)
        EXPECT_EQ(resolveAudioFile(list, mpname), expected) << mpname.toStdString();
}

TEST(LibraryTableTest, ItemTypesFileReplacesTheBuiltInList)
{
    const QString path = QDir(kelvo::test::suiteRoot()).filePath("Types.ini");
    const QStringList builtIn = {"Music", "New"};
    // With no types file the built-in list is returned.
    EXPECT_EQ(readItemTypes(path, builtIn), builtIn);
    writeItemTypes(path, sortItemTypes({"rock", "Jingle", "music", "Music", ""}));
    // The empty type comes first, letters are ordered regardless of case with "music" kept ahead
    // of "Music", and each entry ends in CRLF.
    EXPECT_EQ(readWholeFile(path), QByteArray("\r\nJingle\r\nmusic\r\nMusic\r\nrock\r\n"));
    EXPECT_EQ(readItemTypes(path, builtIn), QStringList({"", "Jingle", "music", "Music", "rock"}));
    writeItemTypes(path, {});
    // An empty file means no types at all, not a fall back to the built-in list.
    EXPECT_TRUE(readItemTypes(path, builtIn).isEmpty());
}

} // namespace
} // namespace kelvo
