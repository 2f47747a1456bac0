/*
 * Tests TConfigDoc_XML against files in the suite folder and against in-memory documents, reading
 * saved files back with pugixml directly where the on-disk form matters. They cover the root
 * attributes and mode 0600, how each value type is written and parsed, values split by comments,
 * and bytes that are not UTF-8. They also cover the bad-value report and its key, sub-sections
 * sharing one tree, and files refused for their syntax, size or depth. A last test checks the
 * readers that server replies go through.
 */
#include "broadcaster/shell/directory/XmlReplyReaders.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "platform/core/AtomicFile.h"
#include "testsupport/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sys/stat.h>

namespace kelvo {
namespace {

QString fileIn(const char* name)
{
    return test::suiteRoot() + QLatin1Char('/') + QLatin1String(name);
}

pugi::xml_document parsedFile(const QString& path)
{
    pugi::xml_document doc;
    // Parsed with pugixml itself, so the checks see the file's bytes rather than what
    // TConfigDoc_XML makes of them.
    EXPECT_TRUE(doc.load_file(QFile::encodeName(path).constData()));
    return doc;
}

TEST(ConfigDoc, MissingFileSavesARootWithTheApplicationAttributes)
{
    const QString path = fileIn("fresh.xml");
    TConfigDoc_XML doc(path);
    // Fetching a section is enough to create it, so the saved file holds an empty Empty element.
    doc.GetSection(QStringLiteral("Empty"));
    doc.Save();

    const pugi::xml_document saved = parsedFile(path);
    const pugi::xml_node root = saved.document_element();
    EXPECT_STREQ(root.name(), "CONFIG");
    EXPECT_STREQ(root.attribute("application").value(), "Qor");
    // The version attribute must exist even though its value is empty.
    ASSERT_TRUE(root.attribute("version"));
    EXPECT_STREQ(root.attribute("version").value(), "");
    EXPECT_TRUE(root.child("Empty"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Checked through stat, so only the permission bits are compared with 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ConfigDoc, EveryValueTypeRoundTripsThroughTheFile)
{
    const QString path = fileIn("types.xml");
    {
        TConfigDoc_XML doc(path);
        ConfigDocPtr s = doc.GetSection(QStringLiteral("Qor"))->GetSection(QStringLiteral("Deep"));
        // Non-ASCII and markup characters must survive escaping.
        s->WriteString(QStringLiteral("Name"), QStringLiteral("Radio \u00e9 <&> \"x\""));
        s->WriteString(QStringLiteral("Empty"), QString());
        s->WriteInteger(QStringLiteral("Big"), -9000000000123LL);
        s->WriteFloat(QStringLiteral("Gain"), 0.125);
        s->WriteBool(QStringLiteral("On"), true);
        s->WriteBool(QStringLiteral("Off"), false);
        // Includes a zero byte and 0xFF, which are written as 01AB00FF.
        s->WriteBinary(QStringLiteral("Key"), QByteArray("\x01\xAB\x00\xFF", 4));
        s->WriteBinary(QStringLiteral("None"), QByteArray());
        doc.Save();
    }
    const pugi::xml_document saved = parsedFile(path);
    const pugi::xml_node deep = saved.document_element().child("Qor").child("Deep");
    EXPECT_STREQ(deep.child("On").text().get(), "-1");
    EXPECT_STREQ(deep.child("Off").text().get(), "0");
    EXPECT_STREQ(deep.child("Key").text().get(), "01AB00FF");
    EXPECT_STREQ(deep.child("Big").text().get(), "-9000000000123");

    TConfigDoc_XML doc(path);
    ConfigDocPtr s = doc.GetSection(QStringLiteral("Qor"))->GetSection(QStringLiteral("Deep"));
    EXPECT_EQ(s->ReadString(QStringLiteral("Name"), {}), QStringLiteral("Radio \u00e9 <&> \"x\""));
    // An empty element reads as empty, not as the default; only Missing gives dflt.
    EXPECT_EQ(s->ReadString(QStringLiteral("Empty"), QStringLiteral("dflt")), QString());
    EXPECT_EQ(s->ReadString(QStringLiteral("Missing"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
    EXPECT_EQ(s->ReadInteger(QStringLiteral("Big"), 0), -9000000000123LL);
    EXPECT_DOUBLE_EQ(s->ReadFloat(QStringLiteral("Gain"), 0), 0.125);
    EXPECT_TRUE(s->ReadBool(QStringLiteral("On"), false));
    EXPECT_FALSE(s->ReadBool(QStringLiteral("Off"), true));
    char buffer[8] = {};
    // The buffer has room for 8, but only the 4 stored bytes are counted.
    ASSERT_EQ(s->ReadBinary(QStringLiteral("Key"), buffer, 8), 4);
    EXPECT_EQ(QByteArray(buffer, 4), QByteArray("\x01\xAB\x00\xFF", 4));
    // An empty value stores nothing and returns 0.
    EXPECT_EQ(s->ReadBinary(QStringLiteral("None"), buffer, 8), 0);
}

TEST(ConfigDoc, HandEditedValuesConvertLikeTheOriginal)
{
    TConfigDoc_XML doc{QString()};
    // SetRawText on a document with no file name keeps the test off the disk.
    doc.SetRawText(QStringLiteral(
        "<CONFIG><B1>True</B1><B2>false</B2><B3>7</B3><B4></B4><F1>1,5</F1><F2>2.25</F2>"
        "<I1> 42 </I1><Bad>maybe</Bad><Dup>first</Dup><Dup>second</Dup></CONFIG>"));
    EXPECT_TRUE(doc.ReadBool(QStringLiteral("B1"), false));
    EXPECT_FALSE(doc.ReadBool(QStringLiteral("B2"), true));
    // 7 is a non-zero number, so it reads as true.
    EXPECT_TRUE(doc.ReadBool(QStringLiteral("B3"), false));
    EXPECT_TRUE(doc.ReadBool(QStringLiteral("B4"), true)); // empty text: the default
    EXPECT_FALSE(doc.ReadBool(QStringLiteral("B4"), false));
    // 1,5 reads as 1.5 once the comma is replaced.
    EXPECT_DOUBLE_EQ(doc.ReadFloat(QStringLiteral("F1"), 0), 1.5);
    EXPECT_DOUBLE_EQ(doc.ReadFloat(QStringLiteral("F2"), 0), 2.25);
    EXPECT_DOUBLE_EQ(doc.ReadFloat(QStringLiteral("B4"), 9.5), 9.5);
    // The whitespace around 42 is trimmed.
    EXPECT_EQ(doc.ReadInteger(QStringLiteral("I1"), 0), 42);
    // With two Dup elements, the first is the one read.
    EXPECT_EQ(doc.ReadString(QStringLiteral("Dup"), {}), QStringLiteral("first"));
}

// A comment or processing instruction inside a value splits its text; the
// value is all of it, and a save writes back exactly what was read.
TEST(ConfigDoc, AValueSplitByACommentOrInstructionReadsWholeAndSavesAsRead)
{
    const QString path = fileIn("split.xml");
    // The raw bytes go straight to disk, so the comment, the instruction and the CDATA reach the
    // parser as a hand-edited file would.
    writeFileAtomically(path,
                        "<CONFIG><Qor><Port>80<!-- was 8000 -->00</Port>"
                        "<Host>radio<?kelvo note?>.example</Host>"
                        "<Name><![CDATA[Kel]]><!-- x -->vo FM</Name>"
                        "<Mount>/live<!-- a --></Mount><Spare>1<!-- b -->2</Spare></Qor></CONFIG>");
    struct Value
    {
        const char* name;
        const char* text;
    };
    const Value values[] = {
        {"Port", "8000"}, {"Host", "radio.example"}, {"Name", "Kelvo FM"}, {"Mount", "/live"}};
    {
        TConfigDoc_XML doc(path);
        const ConfigDocPtr qor = doc.GetSection(QStringLiteral("Qor"));
        // 80<!-- was 8000 -->00 reads as 8000: the text pieces are joined and the comment is
        // dropped.
        EXPECT_EQ(qor->ReadInteger(QStringLiteral("Port"), 0), 8000);
        // A new value replaces every piece of the old one.
        qor->WriteInteger(QStringLiteral("Spare"), 9000);
        EXPECT_EQ(qor->ReadInteger(QStringLiteral("Spare"), 0), 9000);
        // Saved as the program saves its settings: each value written back.
        for (const Value& value : values) {
            const QString name = QLatin1String(value.name);
            EXPECT_EQ(qor->ReadString(name, {}), QLatin1String(value.text)) << value.name;
            // Each write removes the value's text pieces and puts one text node in their place, so
            // the reloaded file reads the same.
            qor->WriteString(name, qor->ReadString(name, {}));
        }
        doc.Save();
    }
    TConfigDoc_XML reloaded(path);
    const ConfigDocPtr qor = reloaded.GetSection(QStringLiteral("Qor"));
    for (const Value& value : values)
        EXPECT_EQ(qor->ReadString(QLatin1String(value.name), {}), QLatin1String(value.text))
            << value.name;
    EXPECT_EQ(qor->ReadInteger(QStringLiteral("Spare"), 0), 9000);
}

// Bytes that are no UTF-8 on either side of a sub-section or a comment: a
// save writes the document as text, and the values read the same after it.
TEST(ConfigDoc, BrokenBytesOnBothSidesOfASplitReadTheSameAfterASave)
{
    const QString path = fileIn("broken.xml");
    // The stray bytes are not valid UTF-8 where they stand, both in the section's loose text and
    // inside Name.
    writeFileAtomically(path, "<CONFIG><Qor>ab\xce<AutoStart>1</AutoStart>\x92"
                              "cd<Name>ef\xce<!-- c -->\x92gh</Name></Qor></CONFIG>");
    QString qor;
    QString name;
    {
        TConfigDoc_XML doc(path);
        // The section's value is only the loose text around its child elements.
        qor = doc.ReadString(QStringLiteral("Qor"), {});
        name = doc.GetSection(QStringLiteral("Qor"))->ReadString(QStringLiteral("Name"), {});
        doc.Save();
    }
    TConfigDoc_XML reloaded(path);
    // Values read before the first save already match the reloaded file, because the load cleaned
    // the bytes the way the save writes them.
    EXPECT_EQ(reloaded.ReadString(QStringLiteral("Qor"), {}), qor);
    EXPECT_EQ(reloaded.GetSection(QStringLiteral("Qor"))->ReadString(QStringLiteral("Name"), {}),
              name);
}

// A hand-edited value that does not convert must not stop the program: the
// reader gets its default and the key is reported, also from a sub-section.
TEST(ConfigDoc, ValueThatDoesNotConvertGivesTheDefaultAndIsReportedWithItsKey)
{
    TConfigDoc_XML doc{QString()};
    doc.SetRawText(QStringLiteral("<CONFIG><Qor><S><I>abc</I><F>1.2.3</F><B>maybe</B>"
                                  "<Big>99999999999999999999</Big></S></Qor></CONFIG>"));
    QStringList reports;
    // The handler is set on the root, and the sub-section fetched next reports through the same
    // shared slot.
    doc.SetBadValueHandler([&](const QString& text) { reports.append(text); });
    const ConfigDocPtr s = doc.GetSection(QStringLiteral("Qor"))->GetSection(QStringLiteral("S"));
    EXPECT_EQ(s->ReadInteger(QStringLiteral("I"), 4096), 4096);
    EXPECT_DOUBLE_EQ(s->ReadFloat(QStringLiteral("F"), 0.5), 0.5);
    EXPECT_TRUE(s->ReadBool(QStringLiteral("B"), true));
    // Twenty nines exceed the int64 range, so toLongLong fails and the default 7 is reported.
    EXPECT_EQ(s->ReadInteger(QStringLiteral("Big"), 7), 7);
    // Each key is the full path from CONFIG, even though the reads went through a sub-section.
    EXPECT_EQ(reports,
              QStringList({QStringLiteral("Settings: \"abc\" in /CONFIG/Qor/S/I is not a valid "
                                          "integer; the default 4096 is used."),
                           QStringLiteral("Settings: \"1.2.3\" in /CONFIG/Qor/S/F is not a valid "
                                          "number; the default 0.5 is used."),
                           QStringLiteral("Settings: \"maybe\" in /CONFIG/Qor/S/B is not a valid "
                                          "Boolean; the default True is used."),
                           QStringLiteral("Settings: \"99999999999999999999\" in /CONFIG/Qor/S/Big "
                                          "is not a valid integer; the default 7 is used.")}));
}

TEST(ConfigDoc, ReadBinaryLimitsAndErrors)
{
    TConfigDoc_XML doc{QString()};
    doc.WriteString(QStringLiteral("Six"), QStringLiteral("0A0B0C"));
    doc.WriteString(QStringLiteral("Odd"), QStringLiteral("0A0"));
    doc.WriteString(QStringLiteral("Lower"), QStringLiteral("ab"));
    doc.WriteString(QStringLiteral("Bad"), QStringLiteral("0AZZ"));
    char buffer[4] = {};
    // A limit of 2 stops after 0A 0B and leaves 0C unread.
    EXPECT_EQ(doc.ReadBinary(QStringLiteral("Six"), buffer, 2), 2);
    EXPECT_EQ(QByteArray(buffer, 2), QByteArray("\x0A\x0B"));
    buffer[0] = 0;
    try {
        // 0A is stored, then the lone trailing 0 throws.
        doc.ReadBinary(QStringLiteral("Odd"), buffer, 4);
        FAIL() << "odd length accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("ConfigDoc: Binary string invalid length"));
        EXPECT_EQ(buffer[0], '\x0A'); // bytes stored before the error stay
    }
    // Lower-case digits are accepted.
    EXPECT_EQ(doc.ReadBinary(QStringLiteral("Lower"), buffer, 4), 1);
    EXPECT_EQ(buffer[0], '\xAB');
    try {
        // ZZ throws after 0A has been stored.
        doc.ReadBinary(QStringLiteral("Bad"), buffer, 4);
        FAIL() << "bad digit accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("ConfigDoc: Invalid character in binary string"));
    }
}

TEST(ConfigDoc, SectionsShareTheDocumentAndCarryTheEditMode)
{
    TConfigDoc_XML doc{QString()};
    doc.SetEditMode(true);
    ConfigDocPtr a = doc.GetSection(QStringLiteral("Qor"));
    // Two views of the same element, so a write through a is read through b.
    ConfigDocPtr b = doc.GetSection(QStringLiteral("Qor"));
    EXPECT_TRUE(a->GetEditMode());
    a->WriteInteger(QStringLiteral("X"), 5);
    EXPECT_EQ(b->ReadInteger(QStringLiteral("X"), 0), 5);
    doc.SetEditMode(false);
    EXPECT_TRUE(a->GetEditMode()); // taken at the time of the fetch
    EXPECT_FALSE(doc.GetSection(QStringLiteral("Qor"))->GetEditMode());

    // Clearing through one view empties the element for every view.
    a->Clear();
    EXPECT_EQ(b->ReadInteger(QStringLiteral("X"), -1), -1);

    try {
        a->Save();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Can not save a sub-section. You need to save the "
                                           "complete configuration file."));
    }
    // A sub-section refuses raw text in both directions.
    EXPECT_THROW(a->GetRawText(), Error);
    EXPECT_THROW(a->SetRawText(QStringLiteral("<CONFIG/>")), Error);
}

TEST(ConfigDoc, UnreadableFileThrowsAndIsLeftAlone)
{
    const QString path = fileIn("broken.xml");
    // Truncated XML, so the parse fails.
    writeFileAtomically(path, "<CONFIG><Qor>");
    EXPECT_THROW(TConfigDoc_XML{path}, ConfigDocUnreadable);
    // The failed open leaves the file's bytes as they were.
    EXPECT_EQ(readWholeFile(path), QByteArray("<CONFIG><Qor>"));
}

TEST(ConfigDoc, AFileTooLargeForSettingsIsRefusedUnreadAndLeftAlone)
{
    const QString path = fileIn("huge.xml");
    writeFileAtomically(path, "<CONFIG/>");
    // One byte over the 16 MiB cap set in Open.
    ASSERT_TRUE(QFile::resize(path, 16 * 1024 * 1024 + 1));
    try {
        TConfigDoc_XML doc{path};
        ADD_FAILURE() << "a 16 MiB settings file was read";
    } catch (const ConfigDocUnreadable& error) {
        EXPECT_TRUE(error.text().contains(QLatin1String("too large for a settings document")))
            << error.text().toStdString();
    }
    // The file keeps its size, so nothing was written to it.
    EXPECT_EQ(QFileInfo(path).size(), 16 * 1024 * 1024 + 1);
}

TEST(ConfigDoc, DocumentNestedDeeperThanSettingsEverAreIsUnreadable)
{
    const QString path = fileIn("deep.xml");
    // Builds CONFIG with levels-1 nested a elements around the text x.
    const auto nested = [](int levels) {
        return "<CONFIG>" + QByteArray("<a>").repeated(levels - 1) + "x" +
               QByteArray("</a>").repeated(levels - 1) + "</CONFIG>";
    };
    writeFileAtomically(path, nested(63)); // 63 elements and their text: 64 levels
    EXPECT_NO_THROW(TConfigDoc_XML{path});
    // 64 gives CONFIG, 63 a elements and the text, which is 65 levels and one past the limit.
    writeFileAtomically(path, nested(64));
    EXPECT_THROW(TConfigDoc_XML{path}, ConfigDocUnreadable);
    // The refused file is left unchanged.
    EXPECT_EQ(readWholeFile(path), nested(64));
}

TEST(VariantUtils, ReadsServerRepliesAndAddsMissingChildren)
{
    pugi::xml_document reply;
    ASSERT_TRUE(reply.load_string("<source><listeners> 12 </listeners><bitrate></bitrate>"
                                  "<title>Rain</title><peak>lots</peak></source>"));
    const pugi::xml_node source = reply.document_element();
    // " 12 " is trimmed to 12.
    EXPECT_EQ(GetXMLChildInt64(source, QStringLiteral("listeners"), -1), 12);
    // An empty bitrate gives the default.
    EXPECT_DOUBLE_EQ(GetXMLChildFloat(source, QStringLiteral("bitrate"), 128.5), 128.5);
    EXPECT_EQ(GetXMLChildString(source, QStringLiteral("title"), QStringLiteral("x")),
              QStringLiteral("Rain"));
    // A missing child reads as an empty string rather than the default, and is added to the reply
    // tree.
    EXPECT_EQ(GetXMLChildString(source, QStringLiteral("genre"), QStringLiteral("x")), QString());
    EXPECT_TRUE(source.child("genre")); // created empty in the reply
    EXPECT_EQ(GetXMLChildInt64(source, QStringLiteral("max"), 7), 7);
    // Unlike the settings readers, text that is not a number throws Error instead of giving the
    // default.
    EXPECT_THROW(GetXMLChildInt64(source, QStringLiteral("peak"), 0), Error);
}

} // namespace
} // namespace kelvo
