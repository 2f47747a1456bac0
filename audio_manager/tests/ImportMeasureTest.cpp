#include "audio_manager/engine/BatchImport.h"
#include "platform/core/Clock.h"
#include "platform/dbase/Cursor.h"
#include "studio_common/LibraryTable.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/media/SimulatedMediaPlayer.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The import's measurement on a busy machine: the 10 ms pump may not run
// again until a short file has played to its end.
class ImportMeasureTest : public testing::TestWithParam<std::int64_t>, public BatchImport::Listener
{
protected:
    ImportMeasureTest()
        : m_root(test::suiteRoot()), m_clock(QDateTime(QDate(2031, 3, 9), QTime(10, 0))),
          m_session(dbase::AliasStore::inSuiteRoot(m_root.path()), m_clock),
          m_player(m_clock, m_catalogue, m_log)
    {
        m_root.mkpath(QStringLiteral("data"));
        m_root.mkpath(QStringLiteral("audio"));
        demo::writeItemTable(table(), {}, m_clock, libraryIndexTags());
        m_library = std::make_unique<dbase::Cursor>(m_session, QString(), table());
        m_library->setIndexName(QStringLiteral("ARTIST"));
        m_library->open();
        m_import = std::make_unique<BatchImport>(*m_library, m_player, m_clock, m_dialogs, *this);
        m_import->setAudioFolders({m_root.filePath(QStringLiteral("audio"))});
    }

    QString table() const { return m_root.filePath(QStringLiteral("data/LyoDat.dbf")); }

    QString audioFile(const QString& name, double seconds)
    {
        const QString path = m_root.filePath(QStringLiteral("audio/") + name);
        test::writeFile(path, QByteArray("RIFF"));
        // As GStreamer does, the player starts a little after play().
        m_catalogue.add(path, SimulatedMedia{seconds, {}, 0, 0, 200});
        return path;
    }

    void pathFailure(const QString& path) override { ADD_FAILURE() << path.toStdString(); }
    void rowsChanged() override {}
    void importFinished(int) override { m_finished = true; }

    QDir m_root;
    ManualClock m_clock;
    dbase::Session m_session;
    SimulatedMediaCatalogue m_catalogue;
    SimulatedMediaLog m_log;
    SimulatedMediaPlayer m_player;
    test::ScriptedDialogs m_dialogs;
    std::unique_ptr<dbase::Cursor> m_library;
    std::unique_ptr<BatchImport> m_import;
    bool m_finished = false;
};

// Each file gets its row with its length, however far apart the ticks are,
// and nothing is called damaged (an unexpected message fails the test).
TEST_P(ImportMeasureTest, AShortFileThatEndsBetweenTwoTicksIsMeasured)
{
    const std::int64_t tickGapMs = GetParam();
    m_import->start(
        {audioFile(QStringLiteral("one.wav"), 1.0), audioFile(QStringLiteral("three.wav"), 3.0)});
    for (int i = 0; i < 2000 && (m_import->running() || !m_finished); ++i) {
        m_clock.advance(tickGapMs);
        m_import->tick();
    }
    ASSERT_TRUE(m_finished);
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
