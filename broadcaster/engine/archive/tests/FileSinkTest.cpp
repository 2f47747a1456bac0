/*
 * GoogleTest cases for the archive: ArchiveFaults' report sequence, template filling, numbering of
 * taken names, and TFileSink's folder, session modes, time and size splits, and split Ogg files
 * checked with external tools. The fixture drives a ManualClock by hand. Its wall time names the
 * files and its advancing milliseconds time the splits. Each fixture test starts with the archive
 * folder removed.
 */
#include "broadcaster/engine/archive/ArchiveFaults.h"
#include "broadcaster/engine/archive/ArchiveName.h"
#include "broadcaster/engine/archive/TFileSink.h"
#include "broadcaster/engine/ogg/OggArchive.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/TConverter_Ogg.h"
#include "broadcaster/engine/ogg/tests/OggTestTools.h"
#include "platform/core/Error.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::suiteRoot;

// Every field differs, so each token's output is recognizable: "hh" gives "09", "nn" "30", "ss"
// "05", "zzz" "042".
const QDateTime kMorning(QDate(2006, 3, 14), QTime(9, 30, 5, 42));

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing file reads as empty and so fails any content check.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failing archive is told once per change: when it starts failing, when
// it fails otherwise, and when it is written again.
TEST(ArchiveFaultsTest, AFailureIsToldOncePerChangeOfState)
{
    QStringList told;
    ArchiveFaults faults([&](const QString& text, int level) {
        told << QStringLiteral("%1 %2").arg(level).arg(text);
    });
    const auto fail = [](const char* why) { return [why] { throw Error(QLatin1String(why)); }; };
    const auto works = [] {};
    // A success with no earlier failure reports nothing.
    faults.run(works);
    faults.run(fail("disk full"));
    // Same text as the failure told last: silent.
    faults.run(fail("disk full"));
    EXPECT_TRUE(faults.failing());
    faults.run(works);
    // The second success is silent, because the first already cleared the failure.
    faults.run(works);
    faults.run(fail("disk full"));
    // A different text is told even without a success in between.
    faults.run(fail("read-only"));
    faults.run(fail("read-only"));
    faults.reset(); // a new start
    // After reset the same text is told again.
    faults.run(fail("read-only"));
    EXPECT_EQ(told, QStringList({"0 disk full", "2 The archive is written again.", "0 disk full",
                                 "0 read-only", "0 read-only"}));
}

TEST(ArchiveNameTest, TemplatesFillInTheDateAndTime)
{
    struct Case
    {
        const char* templ;
        const char* name;
    };
    // The second "%mm%" section starts without an hour, so it is the month "03". In
    // "x%yy.zzz%y%dd" the lone "y" is literal and the trailing "dd" is a pattern.
    const Case cases[] = {
        {"stream.%yyyy-mm-dd.hhnnss%.mp3", "stream.2006-03-14.093005.mp3"},
        {"archive.ogg", "archive.ogg"},
        {"%hh:mm%-%mm%", "09:30-03"},
        {"x%yy.zzz%y%dd", "x06.042y14"},
        {"%hhmm%", "0930"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatArchiveTemplate(QString::fromLatin1(c.templ), kMorning),
                  QString::fromLatin1(c.name))
            << c.templ;
}

TEST(ArchiveNameTest, ExistingNamesGetTheNextFreeNumber)
{
    const QString folder = suiteRoot() + QStringLiteral("/numbering");
    QDir().mkpath(folder);
    // Type 0 with nothing on disk keeps the plain name.
    const QString first =
        ExpandArchiveName(QStringLiteral("stream.%yyyy-mm-dd.hhnnss%.mp3"), 0, kMorning, folder);
    EXPECT_EQ(first, folder + QStringLiteral("/stream.2006-03-14.093005.mp3"));
    test::writeFile(first, "x");
    // One file now matches base and extension, so numbering starts at 1.
    EXPECT_EQ(
        ExpandArchiveName(QStringLiteral("stream.%yyyy-mm-dd.hhnnss%.mp3"), 0, kMorning, folder),
        folder + QStringLiteral("/stream.2006-03-14.093005.1.mp3"));

    test::writeFile(folder + QStringLiteral("/archive.ogg"), "x");
    // Interval (3) and size (4) number like type 0: archive.ogg gives .1, and once that is
    // written, the next gets .2.
    const QString second = ExpandArchiveName(QStringLiteral("archive.ogg"), 3, kMorning, folder);
    EXPECT_EQ(second, folder + QStringLiteral("/archive.1.ogg"));
    test::writeFile(second, "x");
    EXPECT_EQ(ExpandArchiveName(QStringLiteral("archive.ogg"), 4, kMorning, folder),
              folder + QStringLiteral("/archive.2.ogg"));
    // Overwrite and resume reuse the name although it exists.
    for (int type : {1, 2})
        EXPECT_EQ(ExpandArchiveName(QStringLiteral("archive.ogg"), type, kMorning, folder),
                  folder + QStringLiteral("/archive.ogg"));
}

class FileSinkTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so m_clock and m_archive exist before m_sink takes
    // them.
    FileSinkTest() : m_archive(suiteRoot() + QStringLiteral("/archive")), m_sink(m_clock, m_archive)
    {
        // The sink remakes the folder on Open, since it lies in the archive folder.
        QDir(m_archive).removeRecursively();
        m_clock.setWallTime(kMorning);
    }

    QStringList archiveFiles() const { return QDir(m_archive).entryList(QDir::Files, QDir::Name); }

    ManualClock m_clock;
    QString m_archive;
    TFileSink m_sink;
};

TEST_F(FileSinkTest, ARelativeNameLiesInTheSuiteArchiveFolder)
{
    m_sink.setFileNameTemplate(QStringLiteral("show.%yyyymmdd%.ogg"));
    m_sink.Open();
    // Relative template, so the file lands in the archive folder. "mm" after "yyyy" is the month.
    EXPECT_EQ(m_sink.currentFileName(), m_archive + QStringLiteral("/show.20060314.ogg"));
    m_sink.Write("abc", 3);
    m_sink.Close();
    EXPECT_EQ(readAll(m_archive + QStringLiteral("/show.20060314.ogg")), QByteArray("abc"));
    try {
        // Write on a closed sink reaches Append's inactive check, because SplitDue is false while
        // inactive.
        m_sink.Write("abc", 3);
        ADD_FAILURE() << "wrote while inactive";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), QStringLiteral("FileSink not active, unable to write data."));
    }
}

TEST_F(FileSinkTest, SessionsOverwriteResumeOrNumber)
{
    struct Case
    {
        int type;
        QByteArray content;
        int files;
    };
    // Overwrite leaves only "22". Resume appends to "1122". New-per-session puts "22" into
    // archive.1.ogg, leaving archive.ogg with "11" and two files.
    const Case cases[] = {{TFileSink::kOverwritePerSession, "22", 1},
                          {TFileSink::kResumePerSession, "1122", 1},
                          {TFileSink::kNewFilePerSession, "11", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Cleared per case so the files of an earlier case don't shift the numbering.
        QDir(m_archive).removeRecursively();
        m_sink.setFileNameTemplate(QStringLiteral("archive.ogg"));
        m_sink.setSplitType(c.type);
        m_sink.Open();
        m_sink.Write("11", 2);
        m_sink.Reopen();
        m_sink.Write("22", 2);
        m_sink.Close();
        EXPECT_EQ(readAll(m_archive + QStringLiteral("/archive.ogg")), c.content);
        EXPECT_EQ(archiveFiles().size(), c.files);
    }
}

TEST_F(FileSinkTest, SplitsByTimeAfterTheFilesFirstWrite)
{
    m_sink.setFileNameTemplate(QStringLiteral("t.%hhnnss%.raw"));
    m_sink.setSplitType(TFileSink::kNewFileEveryInterval);
    m_sink.setSplitInterval(60);
    m_sink.Open();
    // Time passing before the first write does not count toward the split.
    m_clock.advance(5000);
    m_sink.Write("a", 1); // the file's time starts here
    // Exactly 60000 ms after the first write: not past the interval, so "b" joins "a".
    m_clock.advance(60000);
    m_sink.Write("b", 1);
    EXPECT_EQ(archiveFiles().size(), 1);
    // One more millisecond passes the interval. The new wall time 09:31:11 names the second file.
    m_clock.advance(1);
    m_clock.setWallTime(kMorning.addSecs(66));
    m_sink.Write("c", 1);
    m_sink.Close();
    EXPECT_EQ(archiveFiles(),
              QStringList({QStringLiteral("t.093005.raw"), QStringLiteral("t.093111.raw")}));
    EXPECT_EQ(readAll(m_archive + QStringLiteral("/t.093005.raw")), QByteArray("ab"));
}

TEST_F(FileSinkTest, SplitsBySizeBetweenChunks)
{
    m_sink.setFileNameTemplate(QStringLiteral("s.raw"));
    m_sink.setSplitType(TFileSink::kNewFileEverySize);
    m_sink.setSplitSize(1048576);
    m_sink.Open();
    const QByteArray chunk(4096, 'x');
    // 256 chunks fill exactly 1 MB, the 257th still fits, and the 258th goes to s.1.raw.
    for (int i = 0; i < 258; ++i)
        m_sink.Write(chunk.constData(), chunk.size());
    m_sink.Close();
    EXPECT_EQ(archiveFiles(), QStringList({QStringLiteral("s.1.raw"), QStringLiteral("s.raw")}));
    EXPECT_EQ(QFileInfo(m_archive + QStringLiteral("/s.raw")).size(), 257 * 4096);
}

TEST_F(FileSinkTest, EverySplitOggFileDecodesOnItsOwn)
{
    OggSerialNumbers serials(Random(3));
    TConverter_Ogg converter(serials, QString());
    VorbisLibrary vorbis{QString()};
    OggArchive archive(m_sink, vorbis);
    m_sink.setFileNameTemplate(QStringLiteral("split.%hhnnss%.ogg"));
    m_sink.setSplitType(TFileSink::kNewFileEveryInterval);
    // A 2 s interval over 7 s of audio should give at least three files.
    m_sink.setSplitInterval(2);
    m_sink.Open();
    converter.Open(DefaultPCMFormat);
    std::int64_t frame = 0;
    // 7 s of tone in 100 ms blocks, the clock following the audio; odd cuts
    // of the page stream test the page reassembly.
    for (int block = 0; block < 70; ++block) {
        const QByteArray pcm = test::toneBlock(440, 4410, frame);
        frame += 4410;
        IChunkPtr unused;
        converter.Encode(reinterpret_cast<const std::uint8_t*>(pcm.constData()),
                         static_cast<std::int32_t>(pcm.size()), unused);
        while (IChunkPtr chunk = converter.GetOutputChunk()) {
            const char* data = reinterpret_cast<const char*>(chunk->GetData());
            archive.Write(data, 1000);
            archive.Write(data + 1000, chunk->GetSize() - 1000);
        }
        // Both clocks follow the audio, so split times and file names match the stream's position.
        m_clock.advance(100);
        m_clock.setWallTime(kMorning.addMSecs(100 * (block + 1)));
    }
    converter.EndStream();
    while (IChunkPtr chunk = converter.GetOutputChunk())
        archive.Write(chunk->GetData(), chunk->GetSize());
    archive.Flush();
    m_sink.Close();

    const QStringList files = archiveFiles();
    EXPECT_GE(files.size(), 3) << files.join(QLatin1Char(' ')).toStdString();
    // The first file is named from the wall time at Open, 09:30:05.
    EXPECT_TRUE(files.first().startsWith(QLatin1String("split.093005")));
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QString path = m_archive + QLatin1Char('/') + name;
        const auto info = test::ogginfo(path);
        EXPECT_EQ(info.exitCode, 0) << info.output.toStdString();
        EXPECT_FALSE(info.output.contains(QLatin1String("WARNING"))) << info.output.toStdString();
        // One wav path is reused for every file, each decode replacing the last.
        const QString wav = suiteRoot() + QStringLiteral("/part.wav");
        ASSERT_TRUE(test::oggdec(path, wav));
        EXPECT_NEAR(test::toneFrequency(wav), 440.0, 5.0);
    }
}

} // namespace
} // namespace kelvo
