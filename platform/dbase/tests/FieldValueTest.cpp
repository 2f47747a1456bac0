/*
 * Checks how field text becomes the fixed-width bytes stored in a dBASE row for each field type,
 * and that text which does not fit is refused with a message naming the value, field and table. It
 * also checks that a refused value changes neither the row nor the files, and that characters the
 * table's code page cannot hold are refused in both character and memo fields. The last test
 * writes a language-driver byte into each new table's header, so the cursor stores text in the
 * code page that driver chooses.
 */
#include "platform/dbase/FieldValue.h"

#include "TestTables.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"
#include "platform/dbase/CodePage.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kelvo::dbase {
namespace {

TEST(FieldValueTest, ValuesAreStoredInTheirFieldsFormOrRefused)
{
    const FieldDef date{QStringLiteral("ADDED"), 'D', 8, 0};
    const FieldDef qty{QStringLiteral("QTY"), 'N', 5, 0};
    const FieldDef price{QStringLiteral("PRICE"), 'N', 8, 2};
    const FieldDef ratio{QStringLiteral("RATIO"), 'F', 6, 2};
    const FieldDef live{QStringLiteral("LIVE"), 'L', 1, 0};
    const FieldDef artist{QStringLiteral("ARTIST"), 'C', 10, 0};
    const struct
    {
        FieldDef field;
        const char* text;
        // Each case gives the expected bytes, already padded to the field width, or null when
        // fieldCell must throw.
        const char* stored; // null: refused
    } cases[] = {
        {date, "20240315", "20240315"},
        {date, "", "        "},
        {date, "15/03/2024", nullptr},
        {date, "notadate", nullptr},
        {date, "20240230", nullptr},
        {qty, "42", "   42"},
        {qty, " -7 ", "   -7"},
        {qty, "12345", "12345"},
        {qty, "123456", nullptr},
        {qty, "abc", nullptr},
        {qty, "4.6", "    5"},
        {qty, "", "     "},
        {price, "3.14159", "    3.14"},
        {price, "2.005", "    2.01"},
        {price, "-0.004", "    0.00"},
        {price, ".5", "    0.50"},
        {price, "99999.995", nullptr},
        {price, "1e400", nullptr},
        {price, "1,234.50", nullptr},
        {price, "12345.5", "12345.50"},
        {ratio, "9.999", " 10.00"},
        {ratio, "+1", "  1.00"},
        {ratio, "-", nullptr},
        {live, "t", "T"},
        {live, "No", "N"},
        {live, "?", "?"},
        {live, "", " "},
        {live, "m", nullptr},
        {artist, "Café", "Caf\xe9      "},
        {artist, "ten chars!", "ten chars!"},
        {artist, "ten chars!   ", "ten chars!"},
        {artist, "eleven char", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 into %2")
                         .arg(QString::fromUtf8(c.text), c.field.name)
                         .toStdString());
        try {
            const QByteArray cell = fieldCell(c.field, QString::fromUtf8(c.text),
                                              CodePage::windows1252(), QStringLiteral("t.dbf"));
            EXPECT_NE(c.stored, nullptr) << "stored as \"" << cell.toStdString() << '"';
            if (c.stored) {
                EXPECT_EQ(cell, QByteArray(c.stored));
            }
        } catch (const Error& e) {
            EXPECT_EQ(c.stored, nullptr) << e.text().toStdString();
            // Every refusal message starts with the same form, naming the value, the field and the
            // table.
            EXPECT_TRUE(e.text().startsWith(
                QStringLiteral("The value \"%1\" does not fit the field %2 of t.dbf: ")
                    .arg(QString::fromUtf8(c.text), c.field.name)))
                << e.text().toStdString();
        }
    }
}

TEST(FieldValueTest, ARefusedValueLeavesTheRowAsItWas)
{
    test::DataFolder data;
    const FieldDefs fields = {{QStringLiteral("NAME"), 'C', 10, 0},
                              {QStringLiteral("ADDED"), 'D', 8, 0},
                              {QStringLiteral("QTY"), 'N', 5, 0}};
    data.makeTable(QStringLiteral("stock.dbf"), {{"Tape", "20260301", "3"}}, fields);
    Cursor c(data.session, QStringLiteral("KELVODATA"), QStringLiteral("stock.dbf"));
    c.open();
    // Field 1 is the date and field 2 the number; each bad value is refused both by the check
    // alone and by the setter.
    for (const auto& [field, bad] : {std::pair{1, "15/03/2024"}, std::pair{2, "abc"}}) {
        EXPECT_THROW(c.checkFieldText(field, QString::fromLatin1(bad)), Error);
        EXPECT_THROW(c.setFieldText(field, QString::fromLatin1(bad)), Error);
    }
    c.close();
    c.open();
    // After reopening, both fields still hold the seeded values, so no refused value was posted.
    EXPECT_EQ(c.fieldText(1), QStringLiteral("20260301"));
    EXPECT_EQ(c.fieldText(2), QStringLiteral("3"));
}

// Expected bytes from Python's codecs, not from this code page's own tables.
TEST(FieldValueTest, TextTheCodePageCannotHoldIsRefusedNamingFieldAndCharacter)
{
    const struct
    {
        unsigned char driver;
        const char* text;
        const char* stored;  // hex of the NAME bytes; null: refused
        const char* refused; // the character the message names
    } cases[] = {
        {0x57, "\u0141\u00f3d\u017a \u6771\u4eac", nullptr, "\u0141"},
        {0x57, "Caf\u00e9 \u20ac", "436166e92080", nullptr},
        {0x57, "a\U0001F600", nullptr, "\U0001F600"},
        {0x64, "\u0141\u00f3d\u017a", "9da264ab", nullptr},
        {0x64, "\u0141\u00f3d\u017a \u6771\u4eac", nullptr, "\u6771"},
        {0xC8, "\u0141\u00f3d\u017a", "a3f3649f", nullptr},
        {0x65, "\u041c\u043e\u0441\u043a\u0432\u0430", "8caee1aaa2a0", nullptr},
        {0x65, "\u0141\u00f3d\u017a", nullptr, "\u0141"},
        {0xC9, "\u041c\u043e\u0441\u043a\u0432\u0430", "cceef1eae2e0", nullptr},
        {0x01, "M\u00fcller", "4d816c6c6572", nullptr},
        {0x01, "\u00d8re", nullptr, "\u00d8"},
        {0x02, "\u00d8re", "9d7265", nullptr},
    };
    test::DataFolder data;
    const FieldDefs fields = {{QStringLiteral("NAME"), 'C', 20, 0},
                              {QStringLiteral("NOTES"), 'M', 10, 0}};
    int n = 0;
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(QStringLiteral("%1 in driver %2").arg(text).arg(c.driver).toStdString());
        const QString path = data.path(QStringLiteral("t%1.dbf").arg(++n));
        // The table has a memo field, so it gets a .dbt file beside it, which the refused cases
        // compare byte for byte.
        data.makeTable(QFileInfo(path).fileName(), {{"seed"}}, fields);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // The header byte at offset 29 is set to the case's driver byte before the cursor
            // opens the table.
            file.seek(29);
            file.write(QByteArray(1, char(c.driver)));
        }
        const QByteArray before = readWholeFile(path);
        const QByteArray memoBefore = readWholeFile(data.path(QStringLiteral("t%1.dbt").arg(n)));
        Cursor cursor(data.session, QString(), path);
        cursor.open();
        // The same text is tried in the character field and then in the memo field; a refused case
        // must name each field in turn.
        for (const int field : {0, 1}) {
            try {
                cursor.setFieldText(field, text);
                cursor.post();
                EXPECT_NE(c.stored, nullptr) << "stored in field " << field;
            } catch (const Error& e) {
                EXPECT_EQ(c.stored, nullptr) << e.text().toStdString();
                const QString name = fields[std::size_t(field)].name;
                EXPECT_TRUE(e.text().contains(QStringLiteral(" field %1 ").arg(name)))
                    << e.text().toStdString();
                EXPECT_TRUE(e.text().contains(
                    QStringLiteral("character \"%1\"").arg(QString::fromUtf8(c.refused))))
                    << e.text().toStdString();
            }
        }
        cursor.close();
        if (c.stored) {
            // Rows start after the 32-byte header, two 32-byte field descriptors and one
            // terminator byte, at offset 97. The first byte is the deletion flag, so mid(1) leaves
            // NAME's 20 bytes.
            const QByteArray row = readWholeFile(path).mid(32 + 2 * 32 + 1, 1 + 20);
            EXPECT_EQ(row.mid(1).trimmed().toHex(), QByteArray(c.stored));
        } else {
            // Both files match their earlier bytes, so a refusal writes nothing to either of them.
            EXPECT_EQ(readWholeFile(path), before) << "the table is as it was";
            EXPECT_EQ(readWholeFile(data.path(QStringLiteral("t%1.dbt").arg(n))), memoBefore)
                << "no memo block was written";
        }
    }
}

} // namespace
} // namespace kelvo::dbase
