/*
 * Tests the Ogg converter end to end with the system's Vorbis libraries: it encodes synthetic
 * tones, writes the collected pages to a file and checks them with the ogginfo and oggdec tools.
 * The tests cover stream comments, chained links per song, short input, target formats and the
 * bitrate settings. Other tests check that serial numbers are not reused, and that VorbisLibrary
 * takes files from the program folder, then its plugins folder, then the system, and refuses
 * untrusted ones. The fixture feeds audio through encodeTone, gathers every output chunk into
 * m_stream through drain, and writes it out with writeStream.
 */
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/TConverter_Ogg.h"
#include "broadcaster/engine/ogg/tests/OggTestTools.h"
#include "broadcaster/model/TSongInfo.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "platform/core/Error.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {
namespace {

using test::suiteRoot;

// m_serials is declared before m_converter, so it is constructed first and is ready when the
// converter takes it.
class OggConverterTest : public ::testing::Test
{
protected:
    // No libraries beside the test program: the system's are used.
    OggConverterTest() : m_converter(m_serials, QString()) {}

    void encodeTone(int frames, double hz = 440.0)
    {
        // 4410 frames is 100 ms at 44.1 kHz; 44100 * 3 frames become 30 such blocks, and any
        // remainder becomes a shorter last block through the min.
        const int block = 4410;
        for (int done = 0; done < frames; done += block) {
            const QByteArray pcm = test::toneBlock(hz, std::min(block, frames - done), m_frame);
            // Four bytes per frame (1000 frames make 4000 bytes below), so m_frame counts the
            // frames fed so far, which is the start given to the next block.
            m_frame += pcm.size() / 4;
            IChunkPtr chunk;
            m_converter.Encode(reinterpret_cast<const std::uint8_t*>(pcm.constData()),
                               static_cast<std::int32_t>(pcm.size()), chunk);
            // Encode leaves its out-chunk empty here; finished pages are only taken through
            // GetOutputChunk in drain.
            EXPECT_FALSE(chunk);
            drain();
        }
    }

    void drain()
    {
        // Empties the converter's queue; a null chunk means nothing more is ready.
        while (IChunkPtr chunk = m_converter.GetOutputChunk())
            m_stream.append(reinterpret_cast<const char*>(chunk->GetData()), chunk->GetSize());
    }

    QString writeStream(const QString& name)
    {
        const QString path = suiteRoot() + QLatin1Char('/') + name;
        test::writeFile(path, m_stream);
        return path;
    }

    SongInfoPtr song(const QString& artist, const QString& title)
    {
        auto info = std::make_shared<TSongInfo>(-1, QString());
        info->SetArtist(artist);
        info->SetTitle(title);
        return info;
    }

    OggSerialNumbers m_serials{Random(7)};
    TConverter_Ogg m_converter;
    QByteArray m_stream;
    std::int64_t m_frame = 0;
};

TEST_F(OggConverterTest, EncodesAToneThatDecodesToTheSameFrequency)
{
    m_converter.setQuality(4);
    m_converter.Open(DefaultPCMFormat);
    ASSERT_TRUE(m_converter.IsOpen()) << m_converter.GetLastError().toStdString();
    // The name reports the bitrate the converter computed for quality 4, so the expected text
    // takes it from GetBitrate rather than a fixed number.
    EXPECT_EQ(
        m_converter.GetName(),
        QStringLiteral("Ogg: %1kb/s (Quality 4.00), 44kHz, Stereo").arg(m_converter.GetBitrate()));
    EXPECT_GT(m_converter.GetBitrate(), 64);
    encodeTone(44100 * 3);
    m_converter.EndStream();
    drain();
    const QString file = writeStream(QStringLiteral("tone.ogg"));
    const auto info = test::ogginfo(file);
    EXPECT_EQ(info.exitCode, 0) << info.output.toStdString();
    // With no song told, the stream carries the converter's own default comments, which ogginfo
    // lists.
    EXPECT_TRUE(info.output.contains(QLatin1String("ENCODER=Qor technology")));
    EXPECT_TRUE(info.output.contains(QLatin1String("ARTIST=MerrowAudio")));
    const QString wav = suiteRoot() + QStringLiteral("/tone.wav");
    ASSERT_TRUE(test::oggdec(file, wav));
    // Decoding the stream back and measuring the tone checks the audio itself, within 5 Hz of 440.
    EXPECT_NEAR(test::toneFrequency(wav), 440.0, 5.0);
}

TEST_F(OggConverterTest, APartChunkWaitsUntilTheStreamEnds)
{
    m_converter.Open(DefaultPCMFormat);
    drain();
    const qsizetype headers = m_stream.size();
    EXPECT_GT(headers, 0);
    const QByteArray pcm = test::toneBlock(440, 1000, 0); // 4000 bytes, under one chunk
    IChunkPtr chunk;
    // Encode accepts the data, but nothing beyond the header pages comes out until EndStream
    // flushes it.
    EXPECT_TRUE(
        m_converter.Encode(reinterpret_cast<const std::uint8_t*>(pcm.constData()), 4000, chunk));
    drain();
    EXPECT_EQ(m_stream.size(), headers);
    EXPECT_FALSE(m_converter.hasAudio());
    m_converter.EndStream();
    drain();
    EXPECT_GT(m_stream.size(), headers);
    const QString wav = suiteRoot() + QStringLiteral("/short.wav");
    ASSERT_TRUE(test::oggdec(writeStream(QStringLiteral("short.ogg")), wav));
    // 44 bytes of WAV header plus exactly the 4000 bytes fed: the short input is neither dropped
    // nor padded.
    EXPECT_EQ(QFileInfo(wav).size(), 44 + 4000);
}

TEST_F(OggConverterTest, SongChangesMakeLinksWithTheirOwnSerialAndComments)
{
    m_converter.Open(DefaultPCMFormat);
    // A stream without audio yet is not ended for a song.
    m_converter.SongChange(*song(QStringLiteral("Early"), QStringLiteral("Ignored")));
    // One second of audio, so the next song change has audio to end the first link with.
    encodeTone(44100);
    m_converter.SongChange(*song(QStringLiteral("First"), QStringLiteral("Kept")));
    // No audio since the last start: the second song changes nothing.
    m_converter.SongChange(*song(QStringLiteral("Second"), QStringLiteral("Ignored")));
    encodeTone(44100);
    auto third = song(QStringLiteral("Bj\u00f6rk"), QStringLiteral("J\u00f3ga"));
    third->SetValue(QStringLiteral("album"), QStringLiteral("   "));
    third->SetValue(QStringLiteral("trackno"), QStringLiteral("7"));
    // A blank album and a track number test which values become comments: the album of spaces is
    // left out and trackno appears as TRACKNUMBER.
    m_converter.SongChange(*third);
    encodeTone(44100);
    m_converter.EndStream();
    drain();

    const auto info = test::ogginfo(writeStream(QStringLiteral("chain.ogg")));
    EXPECT_EQ(info.exitCode, 0) << info.output.toStdString();
    EXPECT_TRUE(info.output.contains(QLatin1String("ARTIST=First")));
    EXPECT_FALSE(info.output.contains(QLatin1String("ARTIST=Second")));
    EXPECT_FALSE(info.output.contains(QLatin1String("ARTIST=Early")));
    EXPECT_TRUE(info.output.contains(QStringLiteral("ARTIST=Bj\u00f6rk")));
    EXPECT_TRUE(info.output.contains(QStringLiteral("TITLE=J\u00f3ga")));
    EXPECT_TRUE(info.output.contains(QLatin1String("TRACKNUMBER=7")));
    EXPECT_FALSE(info.output.contains(QLatin1String("ALBUM=")));
    QSet<QString> serials;
    const QRegularExpression serial(QStringLiteral("serial: (\\d+)"));
    for (auto match = serial.globalMatch(info.output); match.hasNext();)
        serials.insert(match.next().captured(1));
    // Three links: the one opened by Open, then First's, then the third song's; Early and Second
    // each came with no audio since the last start and added none.
    EXPECT_EQ(serials.size(), 3) << info.output.toStdString();
}

TEST_F(OggConverterTest, ConvertsToTheTargetFormat)
{
    struct Case
    {
        int rate;
        int channels;
        const char* name;
    };
    // Each case reopens the converter with a new output rate or channel count, from the same 44.1
    // kHz stereo input.
    for (const Case c : {Case{22050, 2, "22kHz, Stereo"}, Case{44100, 1, "44kHz, Mono"}}) {
        SCOPED_TRACE(c.name);
        // Each case's file holds only its own stream.
        m_stream.clear();
        m_converter.setTargetFormat(c.rate, c.channels);
        m_converter.Open(DefaultPCMFormat);
        ASSERT_TRUE(m_converter.IsOpen()) << m_converter.GetLastError().toStdString();
        EXPECT_TRUE(m_converter.GetName().endsWith(QLatin1String(c.name)));
        encodeTone(44100 * 2, 1000.0);
        m_converter.EndStream();
        drain();
        // Closed before the next case opens the converter again with its own target format.
        m_converter.Close();
        const QString file = writeStream(QStringLiteral("target.ogg"));
        const auto info = test::ogginfo(file);
        EXPECT_TRUE(info.output.contains(QStringLiteral("Rate: %1").arg(c.rate)))
            << info.output.toStdString();
        EXPECT_TRUE(info.output.contains(QStringLiteral("Channels: %1").arg(c.channels)));
        const QString wav = suiteRoot() + QStringLiteral("/target.wav");
        ASSERT_TRUE(test::oggdec(file, wav));
        // The 1000 Hz tone must still decode at 1000 Hz after conversion to the target rate, which
        // a wrong rate conversion would shift.
        EXPECT_NEAR(test::toneFrequency(wav), 1000.0, 5.0) << info.output.toStdString();
    }
}

TEST_F(OggConverterTest, SettingsChooseTheBitrateModeAndAnUnknownModeIsKeptNotUsed)
{
    auto document = std::make_shared<TConfigDoc_XML>(suiteRoot() + QStringLiteral("/c.xml"));
    auto section = document->GetSection(QStringLiteral("Converter"));
    // Mode 2 is CBR at NomBitrate, so the reported bitrate is exactly 128.
    section->WriteInteger(QStringLiteral("Mode"), 2);
    section->WriteInteger(QStringLiteral("NomBitrate"), 128);
    m_converter.Load(*section);
    EXPECT_EQ(m_converter.GetBitrate(), 128);
    EXPECT_EQ(m_converter.GetName(), QStringLiteral("Ogg: 128kb/s (CBR), 44kHz, Stereo"));

    section->WriteInteger(QStringLiteral("Mode"), 1);
    m_converter.Load(*section);
    EXPECT_EQ(m_converter.GetName(), QStringLiteral("Ogg: 32-128-96 kb/s (ABR), 44kHz, Stereo"));

    // No mode the settings window offers: the one it had goes on.
    section->WriteInteger(QStringLiteral("Mode"), 3);
    m_converter.Load(*section);
    m_converter.Open(DefaultPCMFormat);
    EXPECT_TRUE(m_converter.IsOpen()) << m_converter.GetLastError().toStdString();
    EXPECT_EQ(m_converter.GetName(), QStringLiteral("Ogg: 32-128-96 kb/s (ABR), 44kHz, Stereo"));

    auto saved = document->GetSection(QStringLiteral("Saved"));
    m_converter.Save(*saved);
    // The unknown mode 3 is written back as loaded while the converter runs on ABR; Samplerate is
    // saved as 44100 though it was never written to the section.
    EXPECT_EQ(saved->ReadInteger(QStringLiteral("Mode"), -1), 3);
    EXPECT_EQ(saved->ReadInteger(QStringLiteral("Samplerate"), -1), 44100);
}

TEST(OggSerialNumbersTest, NoSerialIsHandedOutTwice)
{
    OggSerialNumbers serials(Random(1));
    QSet<int> seen;
    // 20000 draws, each within 0 to kRange - 1; the set's size equals the number of draws only if
    // none repeated.
    for (int i = 0; i < 20000; ++i) {
        const int serial = serials.next();
        EXPECT_GE(serial, 0);
        EXPECT_LT(serial, OggSerialNumbers::kRange);
        seen.insert(serial);
    }
    EXPECT_EQ(seen.size(), 20000);
}

TEST(VorbisLibraryTest, LibrariesComeFromTheProgramFolderThenPluginsNeverTheWorkingFolder)
{
    const QString program = suiteRoot() + QStringLiteral("/program");
    const QString plugins = program + QStringLiteral("/plugins");
    const QString work = suiteRoot() + QStringLiteral("/work");
    QDir().mkpath(plugins);
    QDir().mkpath(work);
    // A file the loader cannot use names itself in the error, proving it was chosen.
    test::writeFile(work + QStringLiteral("/libogg.so.0"), "not a library");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work));
    // The working folder holds a broken libogg.so.0, so succeeding here shows it was never picked
    // up.
    EXPECT_NO_THROW(VorbisLibrary{program});

    // A broken file in plugins is chosen over the system's library, and the error names its path.
    test::writeFile(plugins + QStringLiteral("/libvorbisenc.so.2"), "not a library");
    try {
        VorbisLibrary library(program);
        ADD_FAILURE() << "loaded a broken library";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(),
                  plugins + QStringLiteral("/libvorbisenc.so.2 library could not be loaded."));
    }
    // A file in the program folder itself wins over the one in plugins; here it is reached through
    // the converter's constructor, which lets the library's error through.
    test::writeFile(program + QStringLiteral("/libvorbisenc.so.2"), "not a library");
    try {
        OggSerialNumbers serials(Random(1));
        TConverter_Ogg converter(serials, program);
        ADD_FAILURE() << "loaded a broken library";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(),
                  program + QStringLiteral("/libvorbisenc.so.2 library could not be loaded."));
    }
    // An empty program folder gives the bare name, left to the system's search.
    EXPECT_EQ(VorbisLibrary::chooseLibraryPath(QString(), QStringLiteral("libogg.so.0")),
              QStringLiteral("libogg.so.0"));
    QDir::setCurrent(previous);
}

// Where the system's Ogg library lives, to copy it beside a program.
QString systemOggLibrary()
{
    // dladdr on an exported symbol gives the file the system actually loaded, which the handle
    // alone does not tell.
    void* library = ::dlopen("libogg.so.0", RTLD_NOW | RTLD_LOCAL);
    Dl_info info{};
    if (!library || ::dladdr(::dlsym(library, "ogg_stream_init"), &info) == 0)
        return QString();
    // Copied before dlclose, since dli_fname points into the loader's data for that library.
    const QString path = QFile::decodeName(info.dli_fname);
    ::dlclose(library);
    return path;
}

TEST(VorbisLibraryTest, ALibraryBesideTheProgramPassesThePluginTrustCheck)
{
    const QString original = systemOggLibrary();
    ASSERT_FALSE(original.isEmpty());
    const auto chmodPath = [](const QString& path, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    struct Case
    {
        const char* name;
        std::function<void(const QString& folder, const QString& file)> prepare;
        QString refusal;
    };
    // Each case gives its expected refusal reason; an empty reason means the library must load.
    const Case cases[] = {
        {"good", [&](const QString&, const QString& file) { chmodPath(file, 0644); }, ""},
        {"group-writable", [&](const QString&, const QString& file) { chmodPath(file, 0664); },
         "writable by group or others"},
        {"folder-writable",
         [&](const QString& folder, const QString& file) {
             chmodPath(file, 0644);
             chmodPath(folder, 0777);
         },
         "folder writable by group or others"},
        {"symlink",
         [&](const QString&, const QString& file) { ASSERT_TRUE(QFile::link(original, file)); },
         "a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = suiteRoot() + QStringLiteral("/trust-") + QLatin1String(c.name);
        const QString plugins = program + QStringLiteral("/plugins");
        ASSERT_TRUE(QDir().mkpath(plugins));
        // The plugins folder starts at 0755, so only the case's own change can make it writable by
        // others.
        chmodPath(plugins, 0755);
        const QString file = plugins + QStringLiteral("/libogg.so.0");
        // The symlink case makes its link in prepare, so no copy is placed there first.
        if (QLatin1String(c.name) != QLatin1String("symlink")) {
            ASSERT_TRUE(QFile::copy(original, file));
        }
        c.prepare(plugins, file);
        try {
            VorbisLibrary library(program);
            EXPECT_TRUE(c.refusal.isEmpty());
        } catch (const Error& error) {
            // A refusal's text is the load failure followed by the trust check's reason; in the
            // good case any exception fails, since its expected reason is empty.
            EXPECT_EQ(error.text(), file +
                                        QStringLiteral(" library could not be loaded. The file "
                                                       "is not trusted: ") +
                                        c.refusal + QLatin1Char('.'));
        }
    }
}

TEST(VorbisLibraryTest, NominalBitrateOfAQuality)
{
    // Quality 0 and 6 at 44.1 kHz stereo, with the empty folder choosing the system's libraries; a
    // higher quality must give a higher nominal bitrate.
    const int low = VorbisNominalBitrate(2, 44100, 0, QString());
    const int high = VorbisNominalBitrate(2, 44100, 6, QString());
    EXPECT_GT(low, 32000);
    EXPECT_GT(high, low);
}

} // namespace
} // namespace kelvo
