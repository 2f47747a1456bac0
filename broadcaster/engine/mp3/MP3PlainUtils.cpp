/*
 * Describes and stores the output formats of the plain MP3 driver. A fixed table is expanded once
 * into the list of supported formats, and texts are made for driver error codes, channel counts
 * and formats. A format is saved to or loaded from a config section through KeptNumbers; on load
 * each field is bounded by the least and most value it takes across the supported list. The
 * overloads without KeptNumbers pass a throwaway one.
 */
#include "broadcaster/engine/mp3/MP3PlainUtils.h"

#include "broadcaster/model/IConfigDoc.h"

#include <algorithm>
#include <initializer_list>

namespace kelvo {

namespace {

// One row stands for every pairing of its bit rates (kb/s) with its sample rates (Hz) at one
// channel count.
struct FormatRow
{
    std::uint8_t channels;
    std::initializer_list<int> kbps;
    std::initializer_list<int> rates;
};

// Mono and stereo only: the driver refuses every surround format ("No
// surround sound"), so none is offered.
QList<TMP3Format> buildFormats()
{
    // Rows run mono then stereo with bit rates ascending, which gives the order GetMP3Formats
    // promises: 56 mono and 51 stereo formats, 107 in all.
    const FormatRow rows[] = {
        {1, {8}, {8000, 11025}},
        {1, {16, 18, 20}, {11025, 12000, 16000}},
        {1, {24, 32}, {16000, 22050, 24000}},
        {1, {40, 48}, {22050, 24000, 32000}},
        {1, {56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}, {32000, 44100, 48000}},
        {2, {16, 18, 20}, {8000, 11025, 12000}},
        {2, {24, 32}, {11025, 12000, 16000}},
        {2, {40, 48}, {16000, 22050, 24000}},
        {2, {56, 64}, {22050, 24000}},
        {2, {80}, {22050, 32000, 44100}},
        {2, {96}, {32000, 44100}},
        {2, {112, 128, 160, 192, 224, 256, 320}, {32000, 44100, 48000}},
    };
    QList<TMP3Format> formats;
    // Expanded row by row, each bit rate against each rate: the first row gives 8000 bit/s at 8000
    // Hz and at 11025 Hz, mono.
    for (const FormatRow& row : rows)
        for (int kbps : row.kbps)
            for (int rate : row.rates)
                formats.append(TMP3Format{kbps * 1000, rate, row.channels});
    return formats;
}

} // namespace

QString MP3ErrorText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("No error");
    case 1:
        return QStringLiteral("Memory error");
    case 2:
        return QStringLiteral("Wrong parameters");
    case 3:
        return QStringLiteral("Initialization error");
    case 4:
        return QStringLiteral("Encoder error");
    case 5:
        return QStringLiteral("No surround sound");
    default:
        // Codes outside 0..5 keep their number in the text, e.g. "Unknown error (7)".
        return QStringLiteral("Unknown error (%1)").arg(code);
    }
}

QString ChannelsToText(int channels)
{
    switch (channels) {
    case 1:
        return QStringLiteral("Mono");
    case 2:
        return QStringLiteral("Stereo");
    case 6:
        return QStringLiteral("5.1 Surround");
    default:
        // Any other count is spelled out, e.g. "4 channels".
        return QStringLiteral("%1 channels").arg(channels);
    }
}

QString MP3FormatToText(const TMP3Format& format)
{
    // Bit rate in whole kb/s, sample rate with one decimal: {64000, 44100, 2} gives "64kb/s,
    // 44.1kHz, Stereo", and 8000 Hz shows as "8.0kHz".
    return QStringLiteral("%1kb/s, %2kHz, %3")
        .arg(QString::number(format.BitRate / 1000.0, 'f', 0),
             QString::number(format.SampleRate / 1000.0, 'f', 1), ChannelsToText(format.Channels));
}

const QList<TMP3Format>& GetMP3Formats()
{
    // Built on the first call only and shared after that.
    static const QList<TMP3Format> formats = buildFormats();
    return formats;
}

void SaveMP3Format(IConfigDoc& section, const TMP3Format& format, const KeptNumbers& kept)
{
    // Each field goes through kept under its own key, so a stored value kept at load, one no field
    // can hold, can be written in its place.
    kept.write(section, QStringLiteral("SampleRate"), format.SampleRate);
    kept.write(section, QStringLiteral("Channels"), format.Channels);
    kept.write(section, QStringLiteral("BitRate"), format.BitRate);
}

void LoadMP3Format(IConfigDoc& section, TMP3Format& format, KeptNumbers& kept)
{
    // Each value within what the formats offered span: the driver makes
    // nothing of the rest, and would only say its parameters are wrong.
    const auto offered = [&](const char* key, std::int64_t value, auto field) {
        const QList<TMP3Format>& formats = GetMP3Formats();
        // Scans all formats for the least and most of this one field. The list is never empty, so
        // both iterators can be dereferenced: SampleRate spans 8000 to 48000, Channels 1 to 2,
        // BitRate 8000 to 320000.
        const auto [least, most] = std::minmax_element(
            formats.begin(), formats.end(),
            [&](const TMP3Format& a, const TMP3Format& b) { return field(a) < field(b); });
        // The field's current value is the default given to kept.read. The caller narrows the
        // result back to the field's own type.
        return kept.read(section, QLatin1String(key), value, field(*least), field(*most));
    };
    // Each field is bounded on its own, so the three loaded values need not together match one
    // listed format.
    format.SampleRate = std::int32_t(
        offered("SampleRate", format.SampleRate, [](const TMP3Format& f) { return f.SampleRate; }));
    format.Channels = std::uint8_t(
        offered("Channels", format.Channels, [](const TMP3Format& f) { return f.Channels; }));
    format.BitRate = std::int32_t(
        offered("BitRate", format.BitRate, [](const TMP3Format& f) { return f.BitRate; }));
}

void SaveMP3Format(IConfigDoc& section, const TMP3Format& format)
{
    // An empty KeptNumbers stands in for one filled by a load.
    SaveMP3Format(section, format, KeptNumbers());
}

void LoadMP3Format(IConfigDoc& section, TMP3Format& format)
{
    // Whatever the load keeps is dropped on return.
    KeptNumbers unused;
    LoadMP3Format(section, format, unused);
}

} // namespace kelvo
