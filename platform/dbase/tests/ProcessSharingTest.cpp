#include "TestTables.h"

#include "platform/core/AtomicFile.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace kelvo::dbase {
namespace {

using test::DataFolder;

TEST(ProcessSharingTest, TwoProcessesAppendingAtOnceLoseNothing)
{
    DataFolder data;
    data.makeTable("Shared.dbf", {{"seed", "-1", ""}});
    constexpr int kRows = 2000;

    std::vector<std::unique_ptr<QProcess>> writers;
    for (const char* label : {"left", "right"}) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(KELVO_DBASE_APPENDER, {data.path("Shared.dbf"), label, QString::number(kRows)});
        writers.push_back(std::move(p));
    }
    for (auto& p : writers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0);
    }

    Cursor c(data.session, "KELVODATA", "Shared.dbf");
    c.open();
    EXPECT_TRUE(c.damageReport().isEmpty());
    EXPECT_EQ(c.recordCount(), 1u + 2 * kRows);
    std::map<QString, std::vector<int>> seen;
    for (c.first(); !c.eof(); c.next())
        seen[c.fieldText("ARTIST")].push_back(c.fieldText("TITLE").toInt());
    ASSERT_EQ(seen.size(), 3u);
    for (const char* label : {"left", "right"}) {
        const auto& numbers = seen[label];
        ASSERT_EQ(numbers.size(), std::size_t(kRows)) << label;
        for (int i = 0; i < kRows; ++i)
            EXPECT_EQ(numbers[std::size_t(i)], i) << label << " rows keep their own order";
    }
    const QByteArray file = readWholeFile(data.path("Shared.dbf"));
    EXPECT_EQ(file.size(), 32 + 3 * 32 + 1 + (1 + 2 * kRows) * 73 + 1);
    EXPECT_EQ(file.back(), 0x1A);
}

} // namespace
} // namespace kelvo::dbase
