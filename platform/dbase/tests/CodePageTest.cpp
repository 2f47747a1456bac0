/*
 * Checks how a table's language-driver byte chooses a code page, how text is encoded to and
 * decoded from that page's bytes, and the page's per-byte fold table. It also checks which
 * characters the page refuses to store.
 */
#include "platform/dbase/CodePage.h"

#include <gtest/gtest.h>
#include <set>

namespace kelvo::dbase {
namespace {

TEST(CodePageTest, LanguageDriversChooseTheCodePage)
{
    const std::vector<std::pair<unsigned char, int>> cases = {
        {0x00, 1252}, {0x03, 1252}, {0x57, 1252}, {0x58, 1252}, {0x01, 437}, {0x02, 850},
        {0x64, 852},  {0x65, 866},  {0xC8, 1250}, {0xC9, 1251}, {0x7B, 1252}};
    // For each case, the driver is mapped to a page number, and that number is mapped back to a
    // driver and again to a page; landing on the same number means a table created in a page
    // reopens in it.
    for (const auto& [driver, number] : cases) {
        EXPECT_EQ(CodePage::forLanguageDriver(driver).number(), number) << int(driver);
        // A new table in that page gets a driver naming it again.
        EXPECT_EQ(CodePage::forNumber(number).number(), number);
        EXPECT_EQ(
            CodePage::forLanguageDriver(CodePage::forNumber(number).languageDriver()).number(),
            number);
    }
    // A page number with no mapping falls back to 1252 instead of failing.
    EXPECT_EQ(CodePage::forNumber(737).number(), 1252) << "a page this layer does not know";
}

TEST(CodePageTest, TextRoundTripsAndFoldsPerCodePage)
{
    const CodePage& ansi = CodePage::windows1252();
    EXPECT_EQ(ansi.encode("Caf\u00e9 \u20ac"), QByteArray("Caf\xE9 \x80"));
    EXPECT_EQ(ansi.decode(QByteArray("Caf\xE9 \x80")), "Caf\u00e9 \u20ac");
    const std::vector<std::pair<unsigned char, unsigned char>> folds = {
        {'a', 'A'}, {'Z', 'Z'}, {0xE9, 0xC9}, {0xFF, 0x9F}, {0x9C, 0x8C}, {'1', '1'}, {0xDF, 0xDF}};
    for (const auto& [from, to] : folds)
        EXPECT_EQ(ansi.foldTable()[from], to) << int(from);

    const CodePage& dos = CodePage::forLanguageDriver(0x02);
    // A character that page 850 lacks comes out of encode as '?'.
    EXPECT_EQ(dos.encode("M\u00fcller \u20ac"), QByteArray("M\x81ller ?"));
    EXPECT_EQ(dos.decode(QByteArray("M\x81ller")), "M\u00fcller");
    EXPECT_EQ(dos.foldTable()[0x81], 0x9A) << "\u00fc to \u00dc in code page 850";
}

// The five bytes Windows-1252 leaves undefined are refused like characters it
// lacks: readers of the code page (dbfread among them) stop at them.
TEST(CodePageTest, Windows1252StoresNoByteItLeavesUndefined)
{
    const CodePage& ansi = CodePage::windows1252();
    const std::set<int> undefined = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
    for (int b = 0; b < 256; ++b) {
        // The "ok" prefix puts the decoded byte's character at index 2, so unstorableAt must
        // report 2 for each undefined byte and -1, meaning all storable, for the other 251.
        const QString text = QStringLiteral("ok") + ansi.decode(QByteArray(1, char(b)));
        EXPECT_EQ(ansi.unstorableAt(text), undefined.count(b) ? 2 : -1) << b;
    }
}

} // namespace
} // namespace kelvo::dbase
