/*
 * Checks the rich-text engine in both directions. RTF as a word processor writes it is parsed into
 * paragraphs of styled runs, and RTF the engine writes must parse back to the same document.
 * Plain-text conversion, the style check and RTF detection are checked on the same data.
 */
#include "database_tools/ledgerton/engine/RichText.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// As a word processor writes a memo: tables and generator to skip, a
// bold word, an accent as a code-page byte and a character outside it.
const char* const kWordPad =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Caf\\'e9 \\b Noir\\b0  \\{live\\}\\par\r\n"
    "\\i Name\\i0 :\\tab\\u21517?\\u21069?\\par\r\n"
    "}\r\n";

TEST(RichTextTest, AWordProcessorsMemoReadsAsItsTextAndStyles)
{
    const RichDocument document = richtext::fromRtf(QString::fromLatin1(kWordPad));
    ASSERT_EQ(document.size(), 2u);
    EXPECT_EQ(document[0], (RichParagraph{{QStringLiteral("Café ")},
                                          {QStringLiteral("Noir"), true},
                                          {QStringLiteral(" {live}")}}));
    EXPECT_EQ(document[1],
              (RichParagraph{{QStringLiteral("Name"), false, true}, {QStringLiteral(":\t名前")}}));
    EXPECT_EQ(richtext::plainText(document), QStringLiteral("Café Noir {live}\nName:\t名前"));
    EXPECT_TRUE(richtext::hasStyle(document));
    EXPECT_TRUE(richtext::isRtf(QString::fromLatin1(kWordPad)));
    // Only text that begins as RTF counts; an RTF opening that appears later does not.
    EXPECT_FALSE(richtext::isRtf(QStringLiteral("plain {\\rtf later")));
}

TEST(RichTextTest, WrittenRtfReadsBackTheSame)
{
    const RichDocument document = {
        {{QStringLiteral("Bold")}, {QStringLiteral(" and "), false, false, true}},
        {},
        {{QStringLiteral("back\\slash {braces} €, é and 名"), true, true}}};
    const QString rtf = richtext::toRtf(document);
    EXPECT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1\\ansi\\ansicpg1252")));
    // The euro sign has a byte in code page 1252 and is written as a hex escape; the CJK character
    // has none and is written as a Unicode escape.
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\'80"))) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\u21517?"))) << rtf.toStdString();
    EXPECT_EQ(richtext::fromRtf(rtf), document);
    // fromPlain splits on CR LF, and the empty line between becomes an empty paragraph.
    EXPECT_EQ(richtext::fromPlain(QStringLiteral("one\r\n\r\ntwo")),
              (RichDocument{{{QStringLiteral("one")}}, {}, {{QStringLiteral("two")}}}));
}

} // namespace
} // namespace kelvo
