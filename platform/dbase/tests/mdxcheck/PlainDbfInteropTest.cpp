/*
 * Writes a three-record table with character, numeric and date fields. The fields and records are
 * then listed twice, once by python's dbfread and once by PlainDbf, and the test requires both
 * listings to match line for line.
 */
#include "platform/core/Cp1252.h"
#include "platform/dbase/tests/mdxcheck/HandBuiltFiles.h"
#include "platform/dbase/tests/mdxcheck/PlainDbf.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The checker's own table reader must see a table as python's dbfread does,
// or the checker would grade indexes against the wrong records.
TEST(PlainDbf, ReadsTablesAsDbfreadDoes)
{
    const QString path = QDir(test::suiteRoot()).filePath("LyoDat.dbf");
    const QList<test::HandField> fields = {
        {"ARTIST", 'C', 10, 0, true}, {"AMOUNT", 'N', 8, 2, false}, {"RELEASED", 'D', 8, 0, false}};
    // The second name holds byte E9, the cp1252 é, so both readers must decode the same non-ASCII
    // character. The last record leaves its date blank.
    test::writeFile(path, test::handDbf(fields, {{{"Zappa", "   20.50", "19740301"}},
                                                 {{"Caf\xE9", "   -3.50", "20000101"}, true},
                                                 {{"Abba", "    0.00", ""}}}));

    QProcess python;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Python then writes its output as UTF-8 whatever the locale, which matches the fromUtf8
    // below.
    env.insert("PYTHONIOENCODING", "utf-8");
    python.setProcessEnvironment(env);
    // raw=True keeps field values as bytes, and strict decoding makes any bad byte fail the run.
    // The script prints field lines first, then live records, then deleted ones.
    python.start("/usr/bin/python3",
                 {"-c",
                  "import sys\n"
                  "from dbfread import DBF\n"
                  "t = DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict', "
                  "raw=True)\n"
                  "for f in t.fields: print('F', f.name, f.type, f.length, f.decimal_count)\n"
                  "for r in t.records: print('L', r['ARTIST'].decode('cp1252').rstrip())\n"
                  "for r in t.deleted: print('D', r['ARTIST'].decode('cp1252').rstrip())\n",
                  path});
    ASSERT_TRUE(python.waitForFinished(30000));
    // A non-zero exit, such as from a missing dbfread module, fails the test with python's error
    // text.
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList expected =
        QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

    PlainDbf dbf;
    QString error;
    ASSERT_TRUE(dbf.load(path, error)) << error.toStdString();
    QStringList seen;
    for (const PlainDbf::Field& f : dbf.fields()) {
        seen << QStringLiteral("F %1 %2 %3 %4")
                    .arg(QString::fromLatin1(f.name), QString(QLatin1Char(f.type)))
                    .arg(f.length)
                    .arg(f.decimals);
    }
    QStringList deleted;
    for (quint32 r = 1; r <= dbf.recordCount(); ++r) {
        // The lower-case name also exercises the case-insensitive field lookup.
        const QString artist = cp1252::decode(dbf.value(r, *dbf.field("artist")).trimmed());
        if (dbf.isDeleted(r))
            deleted << "D " + artist;
        else
            seen << "L " + artist;
    }
    // Appending the deleted lines after the live ones reproduces the script's output order.
    EXPECT_EQ(seen + deleted, expected);
}

} // namespace
} // namespace kelvo
