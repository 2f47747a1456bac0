#include "audio_manager/tests/SimulatedImportFixture.h"
#include "studio_common/LibraryTable.h"
#include "tools/demodata/TableFixtures.h"

namespace kelvo {
namespace {

// The import's measurement on a busy machine: the 10 ms pump may not run
// again until a short file has played to its end.
class ImportMeasureTest : public testing::TestWithParam<std::int64_t>,
                          public test::SimulatedImportFixture
{
protected:
    ImportMeasureTest()
    {
        demo::writeItemTable(table(), {}, m_clock, libraryIndexTags());
        openLibrary();
        openImport();
    }

    // As GStreamer does, the player starts a little after play().
    QString audioFile(const QString& name, double seconds)
    {
        return SimulatedImportFixture::audioFile(name, SimulatedMedia{seconds, {}, 0, 0, 200});
    }
};

// Each file gets its row with its length, however far apart the ticks are,
// and nothing is called damaged (an unexpected message fails the test).
TEST_P(ImportMeasureTest, AShortFileThatEndsBetweenTwoTicksIsMeasured)
{
    runImport(
        {audioFile(QStringLiteral("one.wav"), 1.0), audioFile(QStringLiteral("three.wav"), 3.0)},
        GetParam());
    dbase::Table& rows = *m_library->table();
    ASSERT_EQ(rows.recordCount(), 2u);
    const auto text = [&](std::uint32_t recno, const char* field) {
        return rows.rowFieldText(recno, rows.requireField(QString::fromLatin1(field)));
    };
    EXPECT_EQ(text(1, "MPNAME"), QStringLiteral("one.wav"));
    EXPECT_EQ(text(1, "TIME"), QStringLiteral("00:00:01"));
    EXPECT_EQ(text(2, "MPNAME"), QStringLiteral("three.wav"));
    EXPECT_EQ(text(2, "TIME"), QStringLiteral("00:00:03"));
}

// The pump as it runs, a tick held up past the first file's end, and one
// held up past both.
INSTANTIATE_TEST_SUITE_P(TickGaps, ImportMeasureTest, testing::Values(10, 1500, 4000));

} // namespace
} // namespace kelvo
