/*
 * Builds tables with pxlib through the test helpers, then opens them with ParadoxTable. The tests
 * check the values of every type, including nulls and memos in and out of the record. They also
 * check that damaged files and a missing .MB file give errors naming the file, and that index and
 * memo files are matched to a table regardless of case.
 */
#include "platform/paradox/ParadoxTable.h"

#include "platform/core/Error.h"
#include "platform/paradox/PxLib.h"
#include "platform/paradox/tests/PxlibTables.h"
#include "testsupport/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kelvo::paradox {
namespace {

using test::PxValue;

QString pathOf(const QString& name)
{
    return QDir(kelvo::test::suiteRoot()).filePath(name);
}

long day(int y, int m, int d)
{
    // Gives the same day count as stored::dayNumber: 1 January of the year 1 is day 1.
    return long(QDate(y, m, d).toJulianDay() - 1721425);
}

// NOTES has size 20, so a memo of up to 10 bytes stays in the record and a longer one goes to the
// .MB file.
const std::vector<test::PxColumn> kEveryType = {
    {"ARTIST", pxfAlpha, 30},   {"BORN", pxfDate, 4},       {"PLAYS", pxfShort, 2},
    {"TOTAL", pxfLong, 4},      {"PRICE", pxfCurrency, 8},  {"RATING", pxfNumber, 8},
    {"ACTIVE", pxfLogical, 1},  {"NOTES", pxfMemoBLOb, 20}, {"AIRED", pxfTime, 4},
    {"STAMP", pxfTimestamp, 8}, {"ID", pxfAutoInc, 4}};

TEST(ParadoxTableTest, ReadsEveryTypeAsPxlibWroteIt)
{
    const QString path = pathOf("EVERY.DB");
    // 37 bytes repeated 8 times gives 296 bytes, far more than fits in the record. hugeMemo is
    // larger still, at 5000 bytes.
    const QByteArray longMemo = QByteArray("A memo that does not fit its record. ").repeated(8);
    const QByteArray hugeMemo = QByteArray(5000, 'x');
    // The day count times 86400 seconds, plus 8:30 in seconds, all in milliseconds; this reads
    // back as 2024-03-15 08:30.
    const double stampMs = (double(day(2024, 3, 15)) * 86400.0 + 8 * 3600 + 30 * 60) * 1000.0;
    test::makeTable(
        path, kEveryType,
        {{PxValue::text("Caf\xe9 Noir"), PxValue::number(day(2024, 3, 15)), PxValue::number(-7),
          PxValue::number(100000), PxValue::real(12.5), PxValue::real(-3.25), PxValue::number(1),
          PxValue::text("Short"), PxValue::number((13 * 3600 + 45 * 60 + 10) * 1000 + 250),
          PxValue::real(stampMs), PxValue::number(41)},
         {PxValue::text("Second"),
          {},
          PxValue::number(32767),
          PxValue::number(-5),
          {},
          PxValue::real(0.5),
          PxValue::number(0),
          PxValue::text(longMemo),
          {},
          {},
          PxValue::number(42)},
         {{}, {}, {}, {}, {}, {}, {}, PxValue::text(hugeMemo), {}, {}, PxValue::number(43)},
         {{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, PxValue::number(44)}});

    const ParadoxTable table(path);
    ASSERT_EQ(table.fields().size(), kEveryType.size());
    EXPECT_EQ(table.fields()[0], (Field{"ARTIST", FieldType::Alpha, 30, 0}));
    EXPECT_EQ(table.fields()[7], (Field{"NOTES", FieldType::Memo, 20, 0}));
    EXPECT_FALSE(table.isKeyed());
    ASSERT_EQ(table.rowCount(), 4);

    const Row first = table.row(0);
    EXPECT_EQ(first[0], QVariant(QStringLiteral("Café Noir")));
    EXPECT_EQ(first[1], QVariant(QDate(2024, 3, 15)));
    EXPECT_EQ(first[2], QVariant(-7));
    EXPECT_EQ(first[3], QVariant(100000));
    EXPECT_EQ(first[4], QVariant(12.5));
    EXPECT_EQ(first[5], QVariant(-3.25));
    EXPECT_EQ(first[6], QVariant(true));
    EXPECT_EQ(first[7], QVariant(QStringLiteral("Short")));
    EXPECT_EQ(first[8], QVariant(QTime(13, 45, 10, 250)));
    EXPECT_EQ(first[9], QVariant(QDateTime(QDate(2024, 3, 15), QTime(8, 30))));
    EXPECT_EQ(first[10], QVariant(41));

    const Row second = table.row(1);
    EXPECT_EQ(second[2], QVariant(32767));
    EXPECT_EQ(second[3], QVariant(-5));
    EXPECT_EQ(second[6], QVariant(false));
    EXPECT_EQ(second[7], QVariant(QString::fromLatin1(longMemo)));
    EXPECT_FALSE(second[1].isValid());

    EXPECT_EQ(table.row(2)[7], QVariant(QString::fromLatin1(hugeMemo)));
    const Row empty = table.row(3);
    // Only the first 10 fields are checked, since the ID field of row 3 holds 44 and is not null.
    for (std::size_t f = 0; f < 10; ++f)
        EXPECT_FALSE(empty[f].isValid()) << "field " << f;
}

TEST(ParadoxTableTest, DamagedOrForeignFilesGiveAMessageNamingThem)
{
    const QString good = pathOf("GOOD.DB");
    test::makeTable(good, {{"NAME", pxfAlpha, 20}},
                    {{PxValue::text("one")}, {PxValue::text("two")}});
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray whole = goodFile.readAll();

    // Repeatable bytes that form no valid table.
    QByteArray noise(6000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919) % 251);
    QByteArray tooManyBlocks = whole;
    // Each variant below changes one or two bytes of a valid table. ParadoxTable must then throw
    // an Error instead of opening the file or hanging.
    tooManyBlocks[0x0C] = char(0x40);
    QByteArray badRecordSize = whole;
    badRecordSize[0x00] = 0;
    badRecordSize[0x01] = 0;
    // pxlib would follow these for ever: a block that names itself as the
    // next one, and a key that makes it decrypt the blocks into garbage.
    const int headerSize = quint8(whole[2]) | quint8(whole[3]) << 8;
    QByteArray loop = whole;
    loop[headerSize] = 1;
    QByteArray key = whole;
    key[0x26] = 9;
    QByteArray moreRows = whole;
    moreRows[0x06] = 3;
    QByteArray version = whole;
    version[0x39] = 13;
    const std::pair<const char*, QByteArray> cases[] = {
        {"EMPTY.DB", QByteArray()},
        {"NOISE.DB", noise},
        {"HALF.DB", whole.left(whole.size() / 2)},
        {"BLOCKS.DB", tooManyBlocks},
        {"RECORD.DB", badRecordSize},
        {"LOOP.DB", loop},
        {"KEY.DB", key},
        {"ROWS.DB", moreRows},
        {"VERSION.DB", version},
    };
    // Each case is written under its own name, so the test can check that the message names that
    // file.
    for (const auto& [name, bytes] : cases) {
        const QString path = pathOf(QString::fromLatin1(name));
        kelvo::test::writeFile(path, bytes);
        try {
            ParadoxTable table(path);
            ADD_FAILURE() << name << " opened";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().contains(QString::fromLatin1(name))) << e.text().toStdString();
        }
    }
}

TEST(ParadoxTableTest, AMissingMemoFileIsNamedWhenAMemoIsRead)
{
    const QString path = pathOf("MEMOS.DB");
    test::makeTable(path, {{"NAME", pxfAlpha, 10}, {"NOTES", pxfMemoBLOb, 11}},
                    {{PxValue::text("a"), PxValue::text(QByteArray(300, 'm'))}});
    // The 300-byte memo cannot fit its 11-byte field, so it lives only in MEMOS.MB. Opening the
    // table still succeeds, and only reading the row must fail.
    ASSERT_TRUE(QFile::remove(pathOf("MEMOS.MB")));
    const ParadoxTable table(path);
    try {
        table.row(0);
        ADD_FAILURE() << "a memo without its file was read";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), "The memo file of MEMOS.DB is missing.");
    }
}

TEST(ParadoxTableTest, FamilyFilesAreFoundWithoutRegardToCase)
{
    const QString path = pathOf("Songs.db");
    test::makeTable(path, {{"NAME", pxfAlpha, 10}}, {});
    // Of these, only the index-family files of SONGS should be found, whatever their case. The
    // .TXT file, OTHER.PX and the .mb file are not index files; the .mb file is found instead by
    // blobFileOf.
    for (const char* name :
         {"SONGS.PX", "songs.x02", "Songs.Y02", "SONGS.VAL", "SONGS.TXT", "OTHER.PX", "songs.mb"})
        kelvo::test::writeFile(pathOf(QString::fromLatin1(name)), "x");
    QStringList found;
    for (const QString& file : indexFilesOf(path))
        found << QFileInfo(file).fileName();
    found.sort();
    EXPECT_EQ(found, QStringList({"SONGS.PX", "SONGS.VAL", "Songs.Y02", "songs.x02"}));
    EXPECT_EQ(QFileInfo(blobFileOf(path)).fileName(), "songs.mb");
}

} // namespace
} // namespace kelvo::paradox
