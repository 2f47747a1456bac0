/*
 * Tests the key encodings the index stores. Numeric fields become 12-byte keys and turn back into
 * canonical text, dates become 8-byte doubles, and character fields are padded or cut.
 * mdxkey::sortable turns numeric and date keys into bytes whose plain byte order follows their
 * values.
 */
#include "platform/dbase/mdx/MdxKeyCodec.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace kelvo;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The output is as long as the key, since sortable writes one byte for each key byte.
QByteArray sortableOf(MdxKeyType type, const QByteArray& key)
{
    QByteArray out(key.size(), '\0');
    mdxkey::sortable(type, key.constData(), int(key.size()),
                     reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

// Holds the field text as read from the table, the expected key as hex, and the text numericText
// gives back.
struct NumericCase
{
    const char* field;
    const char* stored;
    const char* text;
};

} // namespace

TEST(MdxKeyCodec, NumericKeysUseTheTwelveByteDecimalForm)
{
    // Leading blanks and zeros drop out, so "007.250" reads back as "7.25". Blank, "***" and
    // "-0.00" all give the same key as "0". The 23-digit value keeps its leading digits and its
    // magnitude but reads back with zeros in its last places.
    const NumericCase cases[] = {
        {"20.50", "360d20500000000000000000", "20.5"},
        {"  -20.50", "368d20500000000000000000", "-20.5"},
        {"1", "350510000000000000000000", "1"},
        {"100", "370d10000000000000000000", "100"},
        {"0.05", "330950000000000000000000", "0.05"},
        {"-0.5", "348550000000000000000000", "-0.5"},
        {"123456", "3a1912345600000000000000", "123456"},
        {"1500.00", "381115000000000000000000", "1500"},
        {"007.250", "350d72500000000000000000", "7.25"},
        {"0", "340100000000000000000000", "0"},
        {"-0.00", "340100000000000000000000", "0"},
        {"", "340100000000000000000000", "0"},
        {"***", "340100000000000000000000", "0"},
        {"12345678901234567890123", "4b5112345678901234567890", "12345678901234567890000"},
    };
    for (const NumericCase& c : cases) {
        SCOPED_TRACE(c.field);
        const QByteArray key = mdxkey::numeric(c.field);
        EXPECT_EQ(key.toHex(), hex(c.stored).toHex());
        EXPECT_EQ(mdxkey::numericText(key), QString::fromLatin1(c.text));
    }
}

TEST(MdxKeyCodec, NumericKeysSortByValue)
{
    const char* ascending[] = {"-1000", "-20.5",  "-1.55", "-1.5",  "-0.05",
                               "0",     "0.0001", "0.05",  "0.5",   "1",
                               "1.5",   "9",      "10",    "99.99", "1000"};
    std::vector<QByteArray> sortable;
    for (const char* value : ascending)
        sortable.push_back(sortableOf(MdxKeyType::Numeric, mdxkey::numeric(value)));
    // QByteArray compares byte by byte, so each sortable form must be strictly less than the next.
    // This includes "-1.55" before "-1.5" and "0.0001" before "0.05".
    for (size_t i = 1; i < sortable.size(); ++i)
        EXPECT_LT(sortable[i - 1], sortable[i]) << ascending[i - 1] << " vs " << ascending[i];
}

TEST(MdxKeyCodec, DateKeysAreJulianDayDoubles)
{
    EXPECT_EQ(mdxkey::date(QByteArrayView("20000101")).toHex(), hex("000000802cb44241").toHex());
    EXPECT_EQ(mdxkey::dateValue(mdxkey::date(QByteArrayView("20261214"))), QDate(2026, 12, 14));
    // Blank or malformed date text gives eight zero bytes, and those bytes read back as an invalid
    // QDate.
    EXPECT_EQ(mdxkey::date(QByteArrayView("        ")), QByteArray(8, '\0'));
    EXPECT_EQ(mdxkey::date(QByteArrayView("2026XX14")), QByteArray(8, '\0'));
    EXPECT_FALSE(mdxkey::dateValue(QByteArray(8, '\0')).isValid());

    const QByteArray blank = sortableOf(MdxKeyType::Date, mdxkey::date(QDate()));
    const QByteArray early = sortableOf(MdxKeyType::Date, mdxkey::date(QDate(1899, 12, 31)));
    const QByteArray late = sortableOf(MdxKeyType::Date, mdxkey::date(QDate(2026, 1, 2)));
    // An empty date sorts before any real date, even one before 1900.
    EXPECT_LT(blank, early);
    EXPECT_LT(early, late);
}

TEST(MdxKeyCodec, CharacterKeysArePaddedOrCutToTheKeyLength)
{
    EXPECT_EQ(mdxkey::character("ABBA", 6), QByteArray("ABBA  "));
    EXPECT_EQ(mdxkey::character("ABBA GOLD", 4), QByteArray("ABBA"));
    // Bytes above 0x7f are kept as they are, with no conversion.
    EXPECT_EQ(mdxkey::character("Caf\xe9", 5), QByteArray("Caf\xe9 "));
}
