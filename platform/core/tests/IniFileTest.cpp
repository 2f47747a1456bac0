/*
 * Tests IniFile on its own byte input and on disk: section and key lookups ignore case, untouched
 * text comes back byte for byte, writes add keys and sections in place, and typed reads fall back
 * on missing or unreadable values. The last test saves through one instance and reads the file
 * back through another.
 */
#include "platform/core/IniFile.h"

#include "testsupport/TestEnvironment.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(IniFile, SectionsAndKeysMatchWithoutRegardToCase)
{
    // The input mixes CRLF and LF line ends, and the spaces around the second value are trimmed on
    // read.
    IniFile ini = IniFile::fromBytes("[Main]\r\nWidth=640\r\n[main2]\nName = Studio One \n");
    EXPECT_EQ(ini.readString("MAIN", "width"), "640");
    EXPECT_EQ(ini.readString("Main2", "NAME"), "Studio One");
    EXPECT_TRUE(ini.hasKey("main", "WIDTH"));
    EXPECT_FALSE(ini.hasKey("main", "Height"));
    EXPECT_EQ(ini.readString("missing", "key", "fallback"), "fallback");

    // Writing under a different casing updates the existing key instead of adding one.
    ini.writeString("MAIN", "WIDTH", "800");
    EXPECT_EQ(ini.keys("Main"), QStringList{"Width"}) << "an existing key keeps its spelling";
    EXPECT_EQ(ini.readInteger("main", "width", 0), 800);
}

TEST(IniFile, RewriteKeepsOrderCommentsAndValuesAsStored)
{
    const QByteArray original = "; written by hand\r\n"
                                "[Zeta]\r\n"
                                "b=2\r\n"
                                "a=C:\\Audio\\\xDCn\xEF"
                                "code \x80 ; not a comment\r\n"
                                "\r\n"
                                "[Alpha]\r\n"
                                "x=\r\n";
    IniFile ini = IniFile::fromBytes(original);
    // Unchanged, toBytes returns the input exactly, including the comment line, the blank line,
    // the empty value and bytes that are not UTF-8.
    EXPECT_EQ(ini.toBytes(), original);
    EXPECT_EQ(ini.sections(), (QStringList{"Zeta", "Alpha"}));
    // A semicolon inside a value is part of the value, not the start of a comment.
    EXPECT_EQ(ini.readString("zeta", "a"),
              QString::fromUtf8("C:\\Audio\\Ünïcode € ; not a comment"));

    // A new key goes after the last key of its section, before the blank line, while a new section
    // is appended at the end with CRLF line ends.
    ini.writeString("zeta", "c", "3");
    ini.writeString("New", "k", "v");
    EXPECT_EQ(ini.toBytes(), QByteArray("; written by hand\r\n"
                                        "[Zeta]\r\n"
                                        "b=2\r\n"
                                        "a=C:\\Audio\\\xDCn\xEF"
                                        "code \x80 ; not a comment\r\n"
                                        "c=3\r\n"
                                        "\r\n"
                                        "[Alpha]\r\n"
                                        "x=\r\n"
                                        "[New]\r\n"
                                        "k=v\r\n"));
}

TEST(IniFile, NumbersAndBooleansFallBackOnGarbage)
{
    IniFile ini = IniFile::fromBytes("[s]\nn=12\nbad=twelve\nyes=1\nno=0\n");
    EXPECT_EQ(ini.readInteger("s", "n", -1), 12);
    // A value that does not parse as a number gives back the fallback, just as an absent key
    // would.
    EXPECT_EQ(ini.readInteger("s", "bad", -1), -1);
    EXPECT_TRUE(ini.readBool("s", "yes", false));
    EXPECT_FALSE(ini.readBool("s", "no", true));
    EXPECT_TRUE(ini.readBool("s", "absent", true));
}

TEST(IniFile, FirstOfTwoEqualKeysWinsAndDeleteRemovesIt)
{
    // The two keys differ only in case, so they count as one key and the first one is read.
    IniFile ini = IniFile::fromBytes("[s]\nk=first\nK=second\nother=1\n");
    EXPECT_EQ(ini.readString("s", "k"), "first");
    // After deletion neither spelling answers, and the section is looked up without regard to case
    // as well.
    ini.deleteKey("S", "k");
    EXPECT_FALSE(ini.hasKey("s", "k"));
    ini.eraseSection("S");
    EXPECT_FALSE(ini.hasSection("s"));
}

TEST(IniFile, SaveAndReloadRoundTrips)
{
    // Key names may hold spaces; the reload below reads them back under other casing.
    const QString path = test::suiteRoot() + "/round.ini";
    {
        IniFile ini(path);
        ini.writeString("Positions", "Main 1024x768", "10,20");
        ini.writeBool("Positions", "Visible", true);
        // The file is written only by save; the scope then ends, so the reload reads from disk.
        ini.save();
    }
    IniFile again(path);
    EXPECT_EQ(again.readString("positions", "MAIN 1024X768"), "10,20");
    EXPECT_TRUE(again.readBool("positions", "visible", false));
}

} // namespace
} // namespace kelvo
