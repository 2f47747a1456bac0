#include "broadcaster/engine/encoder/tests/ManualEncoderTimers.h"
#include "broadcaster/engine/mp3/TEncoder_mp3_plain.h"
#include "broadcaster/engine/mp3/tests/Mp3TestTools.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/TEncoder_ogg.h"
#include "broadcaster/engine/ogg/tests/OggTestTools.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/StreamerFactory.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Twelve seconds of two tones, as the capture hands it over.
const QByteArray& capturedPcm()
{
    static const QByteArray pcm = test::twoToneBlock(12 * 44100, 0);
    return pcm;
}

// The capture's block sizes, old and new, and an odd one, in bytes.
constexpr int kBlockSizes[] = {8820, 17640, 4100};

// An encoder without a server archiving what it makes, fed the same audio
// in blocks of one size; the archive's bytes.
QByteArray archiveOf(bool ogg, int blockBytes)
{
    const QString folder = test::suiteRoot() + QStringLiteral("/blocks%1").arg(blockBytes);
    QDir(folder).removeRecursively();
    ManualClock clock;
    ManualMainLoop loop;
    HttpWorker http{loop};
    StreamerFactory streamers{clock, http};
    OggSerialNumbers serials{Random(blockBytes)};
    test::ManualEncoderTimers timers;
    EncoderServices services{clock, streamers, serials, timers, QStringLiteral(KELVO_DRIVER_FOLDER),
                             folder};
    TConfigDoc_XML document{QString()};
    const ConfigDocPtr section = document.GetSection(QStringLiteral("Encoder0"));
    section->WriteBool(QStringLiteral("MustArchiveStream"), true);
    section->GetSection(QStringLiteral("FileSink"))
        ->WriteString(QStringLiteral("Filename"), QStringLiteral("out"));
    const ConfigDocPtr converter = section->GetSection(QStringLiteral("Converter"));
    std::shared_ptr<TEncoder> encoder;
    if (ogg) {
        section->WriteBool(QStringLiteral("NoServer"), true);
        converter->WriteFloat(QStringLiteral("Quality"), 4.0);
        encoder = std::make_shared<TEncoder_ogg>(services);
    } else {
        section->WriteInteger(QStringLiteral("ServerType"), 3); // none
        converter->WriteInteger(QStringLiteral("BitRate"), 128000);
        encoder = std::make_shared<TEncoder_mp3_plain>(services);
    }
    encoder->Load(*section);
    encoder->Start(DefaultPCMFormat);
    const QByteArray& pcm = capturedPcm();
    for (qsizetype at = 0; at < pcm.size(); at += blockBytes) {
        const qsizetype size = std::min<qsizetype>(blockBytes, pcm.size() - at);
        encoder->Encode(reinterpret_cast<const std::uint8_t*>(pcm.constData() + at),
                        std::int32_t(size));
    }
    encoder->Stop();
    const QStringList files = QDir(folder).entryList(QDir::Files);
    if (files.size() != 1)
        return {};
    QFile file(folder + QLatin1Char('/') + files.first());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The pages of an Ogg stream, each with its serial number and checksum
// zeroed; empty when the bytes are not whole pages end to end.
QList<QByteArray> oggPagesWithoutSerialOrCrc(const QByteArray& stream)
{
    QList<QByteArray> pages = test::oggPages(stream);
    qsizetype length = 0;
    for (QByteArray& page : pages) {
        length += page.size();
        page.replace(14, 4, QByteArray(4, '\0'));
        page.replace(22, 4, QByteArray(4, '\0'));
    }
    return length == stream.size() ? pages : QList<QByteArray>();
}

// The capture's block size is the program's to choose: what the encoders
// make of the same audio does not depend on it.
TEST(CaptureBlockOutputTest, TheMp3ArchiveIsByteForByteTheSameWhateverTheBlockSize)
{
    const QByteArray first = archiveOf(false, kBlockSizes[0]);
    ASSERT_GT(first.size(), 12 * 16000 * 9 / 10);
    for (const int blockBytes : kBlockSizes)
        EXPECT_TRUE(archiveOf(false, blockBytes) == first) << blockBytes;
}

TEST(CaptureBlockOutputTest, TheOggArchiveIsPageForPageTheSameApartFromSerialAndCrc)
{
    const QList<QByteArray> first = oggPagesWithoutSerialOrCrc(archiveOf(true, kBlockSizes[0]));
    ASSERT_GT(first.size(), 10);
    for (const int blockBytes : kBlockSizes) {
        const QList<QByteArray> pages = oggPagesWithoutSerialOrCrc(archiveOf(true, blockBytes));
        ASSERT_EQ(pages.size(), first.size()) << blockBytes;
        for (qsizetype i = 0; i < pages.size(); ++i)
            EXPECT_TRUE(pages[i] == first[i]) << blockBytes << " page " << i;
    }
}

} // namespace
} // namespace kelvo
