/*
 * Holds fixed info records for four encoder kinds built into the program. Each accessor returns
 * the address of a constant record that lasts for the whole run. A record's create function only
 * throws kelvo::Error naming the kind, so an instance of these kinds comes only from a maker the
 * program supplies.
 */
#include "broadcaster/plugins/BuiltinEncoderRecords.h"

#include "platform/core/Error.h"

namespace kelvo {
namespace {

// The built-in encoders need the program's clock, streamers and timers,
// which a record cannot carry; the program creates them through their makers.
[[noreturn]] void createdByProgram(const char* kind)
{
    throw Error(QStringLiteral("Encoder: %1 is created by the program only")
                    .arg(QString::fromLatin1(kind)));
}

// Matches the record's create-function signature, and ignores both arguments.
void refuseOgg(PluginInstancePtr*, std::intptr_t)
{
    createdByProgram("Ogg (Vorbis)");
}

void refuseMp3Pro(PluginInstancePtr*, std::intptr_t)
{
    createdByProgram("mp3PRO");
}

void refuseWma(PluginInstancePtr*, std::intptr_t)
{
    createdByProgram("WMA (v9 advanced)");
}

void refuseMp3(PluginInstancePtr*, std::intptr_t)
{
    createdByProgram("MP3 (Normal)");
}

// The fields in order are name, description, version number, GUID and create function. Versions
// are written as given: 304 here is decimal and the others are hex.
constexpr PluginInfo kOggInfo{
    "Ogg (Vorbis)",
    "PCM->Ogg Encoder with ability to stream data to streaming server and archive stream to file.",
    304, "{D8B3E954-9175-414D-B92E-F2F21AC4F2A8}", &refuseOgg};

constexpr PluginInfo kMp3ProInfo{
    "mp3PRO",
    // The driver has no mp3PRO encoder: the description says what comes out.
    "PCM->mp3PRO Encoder with ability to stream data to streaming server and archive stream to "
    "file.\r\nThis version produces plain MP3 (MPEG Layer III): no mp3PRO encoder is installed.",
    0x0220, "{87D98916-4E41-4368-A71C-AFF10CA88F91}", &refuseMp3Pro};

constexpr PluginInfo kWmaInfo{
    "WMA (v9 advanced)",
    "PCM->WMA9 Encoder with ability to stream data to streaming server and archive stream to "
    "file.\r\nWMA or Windows Media Audio is a very advanced encoding codec with superior sound "
    "quality at low bitrates.",
    0x0310, "{A33CB23A-8861-42D8-A7BA-29B66ACD2B3B}", &refuseWma};

constexpr PluginInfo kMp3Info{
    "MP3 (Normal)",
    "PCM->MP3 Encoder with ability to stream data to streaming server and archive stream to "
    "file.\r\nThis version will use a fully licensed MP3 encoder to do the actual encoding.",
    0x0300, "{BCD4936B-F79E-44CB-8EFA-84A319D3F3A6}", &refuseMp3};

} // namespace

// The record is a namespace constant, so the pointer stays valid for the life of the program and
// must not be freed.
const PluginInfo* oggEncoderInfo()
{
    return &kOggInfo;
}

const PluginInfo* mp3ProEncoderInfo()
{
    return &kMp3ProInfo;
}

const PluginInfo* wmaEncoderInfo()
{
    return &kWmaInfo;
}

const PluginInfo* mp3EncoderInfo()
{
    return &kMp3Info;
}

} // namespace kelvo
