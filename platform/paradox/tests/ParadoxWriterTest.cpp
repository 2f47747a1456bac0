/*
 * Writes tables with ParadoxWriter and checks them with both pxlib and ParadoxTable. The tests
 * cover refusals: one bad value refuses its whole row but leaves the others, and an unwritable
 * field refuses the table before any file exists. They also check file handling: a writer dropped
 * without commit() leaves the old table byte for byte, and commit() removes the old index and memo
 * files.
 */
#include "platform/paradox/ParadoxWriter.h"

#include "platform/core/Error.h"
#include "platform/paradox/ParadoxTable.h"
#include "platform/paradox/PxLib.h"
#include "platform/paradox/tests/PxlibTables.h"
#include "testsupport/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kelvo::paradox {
namespace {

QString writtenTablePath(const QString& name)
{
    return QDir(kelvo::test::suiteRoot()).filePath(name);
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // An unreadable file gives empty bytes, so a comparison against it fails rather than throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const Fields kFields = {{"ARTIST", FieldType::Alpha, 12},  {"BORN", FieldType::Date, 0},
                        {"PLAYS", FieldType::Short, 0},    {"TOTAL", FieldType::Long, 0},
                        {"PRICE", FieldType::Currency, 0}, {"RATING", FieldType::Number, 0},
                        {"ACTIVE", FieldType::Logical, 0}, {"NOTES", FieldType::Memo, 20},
                        {"AIRED", FieldType::Time, 0},     {"STAMP", FieldType::Timestamp, 0}};

TEST(ParadoxWriterTest, AWrittenTableReadsBackInPxlibAndHere)
{
    const QString path = writtenTablePath("OUT.DB");
    // Ü and ï exist in Windows-1252, and five repeats make the memo too long for the record, so it
    // must be stored in the .MB file.
    const QString longMemo =
        QStringLiteral("Ünïcode in Windows-1252, long enough for the .MB file. ").repeated(5);
    {
        ParadoxWriter writer(path, kFields);
        writer.append({QStringLiteral("Café"), QDate(1999, 12, 31), -12, 2000000000, 9.99, -0.125,
                       true, QStringLiteral("short"), QTime(23, 59, 58),
                       QDateTime(QDate(2024, 2, 29), QTime(12, 0, 1))});
        writer.append({QStringLiteral("Second"), QVariant(), QVariant(), QVariant(), QVariant(),
                       QVariant(), false, longMemo, QVariant(), QVariant()});
        writer.commit();
    }
    EXPECT_EQ(test::fieldNamesWithPxlib(path),
              QStringList({"ARTIST", "BORN", "PLAYS", "TOTAL", "PRICE", "RATING", "ACTIVE", "NOTES",
                           "AIRED", "STAMP"}));
    const auto byPxlib = test::readWithPxlib(path);
    ASSERT_EQ(byPxlib.size(), 2u);
    // pxlib reports a date as its stored day count, the same count StoredValue uses.
    EXPECT_EQ(byPxlib[0].mid(0, 2),
              QStringList({"Café", QString::number(QDate(1999, 12, 31).toJulianDay() - 1721425)}));
    EXPECT_EQ(byPxlib[0].mid(4, 2), QStringList({"9.99", "-0.125"}));
    EXPECT_EQ(byPxlib[1].mid(0, 2), QStringList({"Second", "NULL"}));

    const ParadoxTable table(path);
    ASSERT_EQ(table.rowCount(), 2);
    const Row first = table.row(0);
    EXPECT_EQ(first, (Row{QStringLiteral("Café"), QDate(1999, 12, 31), -12, 2000000000, 9.99,
                          -0.125, true, QStringLiteral("short"), QTime(23, 59, 58),
                          QDateTime(QDate(2024, 2, 29), QTime(12, 0, 1))}));
    const Row second = table.row(1);
    EXPECT_EQ(second[7], QVariant(longMemo));
    EXPECT_FALSE(second[1].isValid());
    EXPECT_EQ(second[6], QVariant(false));
}

TEST(ParadoxWriterTest, AValueThatDoesNotFitIsRefusedByNameAndNothingOfItsRowIsWritten)
{
    const Fields fields = {{"NAME", FieldType::Alpha, 5},
                           {"PLAYS", FieldType::Short, 0},
                           {"RATING", FieldType::Number, 0},
                           {"BORN", FieldType::Date, 0}};
    // Each row holds exactly one bad value. The Japanese text has no Windows-1252 form, 40000 is
    // above a Short's maximum of 32767, "1e400" overflows a double, and qInf is not finite.
    const std::pair<Row, const char*> refused[] = {
        {{QStringLiteral("toolong"), 1, 1.0, QVariant()}, "NAME"},
        {{QStringLiteral("名前"), 1, 1.0, QVariant()}, "NAME"},
        {{QStringLiteral("ok"), 40000, 1.0, QVariant()}, "PLAYS"},
        {{QStringLiteral("ok"), QStringLiteral("abc"), 1.0, QVariant()}, "PLAYS"},
        {{QStringLiteral("ok"), 1, QStringLiteral("1e400"), QVariant()}, "RATING"},
        {{QStringLiteral("ok"), 1, qInf(), QVariant()}, "RATING"},
        {{QStringLiteral("ok"), 1, 1.0, QStringLiteral("notadate")}, "BORN"},
    };
    const QString path = writtenTablePath("FIT.DB");
    ParadoxWriter writer(path, fields);
    writer.append({QStringLiteral("first"), 1, 1.5, QDate(2020, 1, 1)});
    for (const auto& [row, field] : refused) {
        try {
            writer.append(row);
            ADD_FAILURE() << "refused nothing for " << field;
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().contains(QString::fromLatin1(field))) << e.text().toStdString();
        }
    }
    writer.append({QStringLiteral("last"), -2, 2.5, QVariant()});
    writer.commit();
    const ParadoxTable table(path);
    // Only the first and last rows exist, so none of the refused rows left anything behind.
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.row(0)[0], QVariant(QStringLiteral("first")));
    EXPECT_EQ(table.row(1)[0], QVariant(QStringLiteral("last")));
}

TEST(ParadoxWriterTest, WithoutCommitTheOldTableStaysAndNoTemporaryFileIsLeft)
{
    const QString folder = writtenTablePath("keep");
    QDir().mkpath(folder);
    const QString path = folder + "/KEEP.DB";
    test::makeTable(path, {{"NAME", pxfAlpha, 10}}, {{test::PxValue::text("old")}});
    const QByteArray before = bytesOf(path);
    {
        // The memo field makes the writer create a temporary .MB file as well, which must also be
        // discarded.
        ParadoxWriter writer(path,
                             {{"NAME", FieldType::Alpha, 10}, {"NOTES", FieldType::Memo, 11}});
        writer.append({QStringLiteral("new"), QStringLiteral("memo")});
    }
    EXPECT_EQ(bytesOf(path), before);
    // Hidden is included so that a leftover temporary file would be noticed even if it were
    // hidden.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"KEEP.DB"}));
}

TEST(ParadoxWriterTest, CommitReplacesTheTableAndDropsTheOldOnesIndexAndMemoFiles)
{
    const QString folder = writtenTablePath("replace");
    QDir().mkpath(folder);
    const QString path = folder + "/SONGS.DB";
    test::makeTable(path, {{"NAME", pxfAlpha, 10}, {"NOTES", pxfMemoBLOb, 11}},
                    {{test::PxValue::text("old"), test::PxValue::text(QByteArray(100, 'o'))}});
    // These stale index files and the old .MB file must all be gone after commit. The new table
    // has no memo field, so it writes no .MB of its own.
    kelvo::test::writeFile(folder + "/SONGS.PX", "stale primary index");
    kelvo::test::writeFile(folder + "/songs.X02", "stale secondary index");
    ParadoxWriter writer(path, {{"TITLE", FieldType::Alpha, 20}});
    writer.append({QStringLiteral("new")});
    writer.commit();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"SONGS.DB"}));
    EXPECT_EQ(test::readWithPxlib(path), std::vector<QStringList>({{"new"}}));
}

TEST(ParadoxWriterTest, TypesAndSizesAPlainTableCannotTakeAreRefusedBeforeAnythingIsWritten)
{
    // 300 is above the Alpha limit of 255, the long name has 27 characters (above 25), and α has
    // no Windows-1252 form.
    const std::pair<Field, const char*> refused[] = {
        {{"PICTURE", FieldType::Graphic, 20}, "Graphic fields (PICTURE)"},
        {{"COVER", FieldType::Blob, 20}, "Binary fields (COVER)"},
        {{"AMOUNT", FieldType::Bcd, 17}, "BCD fields (AMOUNT)"},
        {{"NAME", FieldType::Alpha, 300}, "The field NAME cannot have the size 300."},
        {{"A_NAME_LONGER_THAN_25_CHARS", FieldType::Alpha, 10}, "cannot be used"},
        // Refused before the library's field list is made (which it would not free).
        {{QStringLiteral("\u03b1LPHA"), FieldType::Alpha, 10}, "holds characters"},
    };
    for (const auto& [field, text] : refused) {
        try {
            ParadoxWriter writer(writtenTablePath("NEVER.DB"), {field});
            ADD_FAILURE() << "accepted " << field.name.toStdString();
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().contains(QString::fromLatin1(text))) << e.text().toStdString();
        }
        // Each refusal must come before any file is created.
        EXPECT_FALSE(QFile::exists(writtenTablePath("NEVER.DB")));
    }
}

} // namespace
} // namespace kelvo::paradox
