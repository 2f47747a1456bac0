/*
 * Asks the mp3PRO driver which formats it offers and what it would make of a requested format.
 * Each call loads the driver through a local Mp3DriverLibrary, copies its table into a
 * TMP3ProDriverAPI, opens a temporary encoder handle, queries it and closes it. The library
 * unloads when the function returns.
 */
#include "broadcaster/engine/mp3/Mp3ProFormats.h"

#include "broadcaster/engine/mp3/Mp3DriverLibrary.h"
#include "platform/core/Error.h"

#include <cstring>

namespace kelvo {

QList<TMP3ProConfig> GetMP3ProFormats(const QString& programFolder)
{
    Mp3DriverLibrary driver(programFolder, QStringLiteral("mp3prodriver.drv"));
    const void* table = driver.load();
    if (!table)
        throw Error(QStringLiteral("Unable to open MP3 Pro driver"));
    TMP3ProDriverAPI api;
    std::memcpy(&api, table, sizeof api);
    QList<TMP3ProConfig> formats;
    // When the driver cannot create an encoder, the result is an empty list rather than an error.
    const Mp3ProHandle handle = api.mp3PROencCreate(44100, 2, 0);
    if (!handle)
        return formats;
    // Only the mode field is set, to 1 (mp3PRO); the other fields are zero.
    const TMP3ProConfig mp3ProOnly{0, 0, 1, 0, 0};
    if (const Mp3ProFormatList* list = api.mp3PROencGetOutputFormats(handle, mp3ProOnly, 1, 1)) {
        for (std::uint32_t i = 0; i < list->count; ++i)
            formats.append(list->formats[i]);
    }
    api.mp3PROencClose(handle);
    return formats;
}

TMP3ProConfig ProducedMP3ProFormat(const TMP3ProDriverAPI& api, const TMP3ProConfig& asked)
{
    const Mp3ProHandle handle =
        api.mp3PROencCreate(asked.SampleRate, asked.ChannelMode == 1 ? 1 : 2, 0);
    if (!handle)
        return asked;
    TMP3ProConfig produced = asked;
    // If the driver accepts the format, the format it really puts out is read back into produced.
    // If it refuses (returns 0), the asked format is returned unchanged.
    if (api.mp3PROencSetOutputFormat(handle, &produced) != 0)
        api.mp3PROencGetOutputFormat(handle, &produced);
    else
        produced = asked;
    api.mp3PROencClose(handle);
    return produced;
}

TMP3ProConfig ProducedMP3ProFormat(const QString& programFolder, const TMP3ProConfig& asked)
{
    Mp3DriverLibrary driver(programFolder, QStringLiteral("mp3prodriver.drv"));
    const void* table = driver.load();
    if (!table)
        return asked;
    TMP3ProDriverAPI api;
    std::memcpy(&api, table, sizeof api);
    return ProducedMP3ProFormat(api, asked);
}

} // namespace kelvo
