/*
 * Prints the search form's current rows to a PDF through TGrpListForm and reads the file back with
 * the pdftotext and pdfinfo command-line tools. Each test first sets a filter through the
 * SearchEngine, then calls writePdf, whose return value is the page count. The row lines taken
 * from the PDF text must equal the cells of the engine's first four grid columns, so the printed
 * report and the form agree row for row. The tests also cover page splitting, the header and
 * footer on each page, the title printed once, and the case where no row passes.
 */
#include "library_search/engine/SearchEngine.h"
#include "library_search/tests/SearchFixture.h"
#include "library_search/ui/TGrpListForm.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Runs a tool until it exits and returns its standard output decoded as UTF-8. A run longer than
// 60 seconds or a non-zero exit code is recorded as a test failure, but whatever output was read
// is still returned, so the calling test carries on.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The lines pdftotext reads from the report, in page order.
QStringList pdfLines(const QString& pdf)
{
    // -layout keeps the columns of a report row on one text line, and the trailing "-" sends the
    // text to standard output, so each printed row becomes one element after the split.
    return run("pdftotext", {"-layout", pdf, "-"}).split('\n');
}

int pdfPages(const QString& pdf)
{
    // pdfinfo prints a "Pages:" line; output without one gives -1, so a failed run cannot pass as
    // a real page count.
    const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The report lines that are rows: they carry a time.
QStringList rowLines(const QStringList& lines)
{
    // Any line holding an hh:mm:ss time counts as a row. simplified() collapses the layout padding
    // to single spaces so the result compares directly with formRowLines, which joins cells with
    // one space.
    QStringList rows;
    for (const QString& line : lines)
        if (line.contains(QRegularExpression("\\d\\d:\\d\\d:\\d\\d")))
            rows << line.simplified();
    return rows;
}

class PrintedListTest : public ::testing::Test
{
protected:
    // Every test writes the same file in the suite root, which is why later steps remove it before
    // checking what a new write produced.
    QString pdf() const { return QDir(test::suiteRoot()).filePath("list.pdf"); }
    // Builds the text a printed row should show from the first four grid columns, e.g. "Brass
    // Harbour", "Tide Song", "00:00:09" and "Music" give "Brass Harbour Tide Song 00:00:09 Music".
    QStringList formRowLines()
    {
        QStringList rows;
        auto& m = engine.rows();
        for (int r = 0; r < m.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c)
                cells << m.data(m.index(r, c), Qt::DisplayRole).toString();
            rows << cells.join(' ').simplified();
        }
        return rows;
    }

    test::SearchLibrary lib;
    test::RecordingCartSlots carts;
    // The engine and the report both work on lib.library, so the filter the engine sets is the one
    // writePdf prints.
    SearchEngine engine{searchSettings(StudioProgram::Pomwall), *lib.library,
                        [this] { return lib.dataFolder(); }, &carts};
    TGrpListForm report{*lib.session, lib.clock};
};

TEST_F(PrintedListTest, PdfShowsTitleHeadsTheFormsRowsInArtistOrderAndThePage)
{
    engine.letterClicked(QLatin1Char('B')); // case-insensitive: "b-side collective" too
    // writePdf returns the number of pages written; the three B rows fit on one page.
    ASSERT_EQ(report.writePdf(*lib.library, pdf()), 1);

    const QStringList lines = pdfLines(pdf());
    const QString text = lines.join('\n');
    EXPECT_TRUE(text.contains("Kelvo - The radio automation software"));
    EXPECT_TRUE(text.contains(QRegularExpression("Artist\\s+Title\\s+Time\\s+Type")));
    EXPECT_TRUE(text.contains(QRegularExpression("Printed \\S+.*Page 1")));
    // The printed rows must match the form row for row in the same ARTIST index order; the literal
    // list below pins that order, with the lower-case artist after the capitalised ones.
    EXPECT_EQ(rowLines(lines), formRowLines());
    EXPECT_EQ(rowLines(lines), (QStringList{"Brass Harbour Tide Song 00:00:09 Music",
                                            "Brass Harbour Lanterns 00:00:06 Music",
                                            "b-side collective Bells 00:00:07 Music"}));
    // The document title in the PDF metadata, read by pdfinfo, is a different text from the
    // heading printed on page one.
    EXPECT_TRUE(run("pdfinfo", {pdf()}).contains("Kelvo - Database Search Engine"));
}

TEST_F(PrintedListTest, PageCountGrowsWithTheRowsAndEveryPageHasItsFooter)
{
    // The table file is rewritten with 120 generated rows while the cursor is closed, and the
    // cursor is reopened so it sees them.
    lib.library->close();
    demo::writeLargeLibrary(lib.tablePath(), 120, lib.clock);
    lib.library->open();
    engine.typeTextChanged("All");
    // The returned page count must agree with the count pdfinfo reads from the file.
    ASSERT_EQ(report.writePdf(*lib.library, pdf()), 3);
    EXPECT_EQ(pdfPages(pdf()), 3);
    const QStringList lines = pdfLines(pdf());
    EXPECT_EQ(rowLines(lines), formRowLines());
    const QString text = lines.join('\n');
    for (const char* page : {"Page 1", "Page 2", "Page 3"})
        EXPECT_TRUE(text.contains(page)) << page;
    EXPECT_EQ(text.count("Kelvo - The radio automation software"), 1) << "title on page one only";
    // The column heads repeat on every page, so they appear once per page: three times.
    EXPECT_EQ(text.count(QRegularExpression("Artist\\s+Title\\s+Time\\s+Type")), 3);

    engine.typeTextChanged("Jingle");
    // The old file is removed first, so the page count checked next comes only from the new write.
    QFile::remove(pdf());
    ASSERT_EQ(report.writePdf(*lib.library, pdf()), 1);
    EXPECT_EQ(pdfPages(pdf()), 1);
}

TEST_F(PrintedListTest, NoPassingRowGivesNoPages)
{
    // Removing any earlier file first means the existence check below sees only what this write
    // produces.
    QFile::remove(pdf());
    engine.typeTextChanged("Sweeper");
    // With no row passing the filter, writePdf reports zero pages and leaves no file behind.
    EXPECT_EQ(report.writePdf(*lib.library, pdf()), 0);
    EXPECT_FALSE(QFileInfo::exists(pdf()));
}

} // namespace
} // namespace kelvo
