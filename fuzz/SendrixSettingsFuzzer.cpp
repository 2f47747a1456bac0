// A section of the broadcaster's settings as a user may have edited it (the
// input is its XML text), loaded by every object that keeps settings:
// relays of each kind, streamers, converters, the archive, the capture, the
// station, the member, the services and the log. Each either refuses the
// section with a message, or saves what it loaded. Read apart from the
// program by Qt's XML reader, every value the object saves under a name the
// input holds says what the input said, by the kind each object's settings
// give that name: the same text, or the same integer, Boolean or number
// written in the program's own spelling; a whole number the kind cannot
// hold, or one outside what its settings window offers, comes back as
// stored, never cut nor replaced;
// only a text that does not read as the kind gives way to the object's own
// value, or is kept as stored. A fresh object loading what was saved saves
// it again the same; the services' addresses are the ones stored, tidied.
#include "broadcaster/engine/archive/TFileSink.h"
#include "broadcaster/engine/mp3/TConverter_mp3_plain.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/TConverter_Ogg.h"
#include "broadcaster/engine/pcm/TfoSoundCapture.h"
#include "broadcaster/model/ServiceAddresses.h"
#include "broadcaster/shell/core/TLogger.h"
#include "broadcaster/shell/settings/ServiceSettings.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/relays/TMemberInfo.h"
#include "broadcaster/streaming/relays/TRelay_Abacast.h"
#include "broadcaster/streaming/relays/TRelay_Icecast.h"
#include "broadcaster/streaming/relays/TRelay_Icecast2.h"
#include "broadcaster/streaming/relays/TRelay_Live365.h"
#include "broadcaster/streaming/relays/TRelay_OSV.h"
#include "broadcaster/streaming/relays/TRelay_P2PStreamer.h"
#include "broadcaster/streaming/relays/TRelay_Shoutcast.h"
#include "broadcaster/streaming/relays/TRelay_Shoutcast_old.h"
#include "broadcaster/streaming/relays/TRelay_Steamcast.h"
#include "broadcaster/streaming/relays/TStation.h"
#include "broadcaster/streaming/sources/TStreamer_Icecast.h"
#include "broadcaster/streaming/sources/TStreamer_Live365.h"
#include "fuzz/RelayFuzzing.h"
#include "fuzz/oracle/PlainSetting.h"
#include "fuzz/oracle/PlainValues.h"
#include "fuzz/oracle/PlainXml.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/Random.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace kelvo;
using fuzz::oracle::SettingKind;
using fuzz::oracle::XmlElement;

// The names an object keeps and the kind of each, as its settings give them.
struct Setting
{
    const char* name;
    SettingKind kind;
    // A number used only within what the settings window offers.
    std::optional<fuzz::oracle::Offered> offered = std::nullopt;
};
using Settings = std::vector<Setting>;

Settings operator+(Settings first, const Settings& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

constexpr SettingKind kText = SettingKind::Text;
constexpr SettingKind kInteger = SettingKind::Integer;
constexpr SettingKind kUnsigned = SettingKind::Unsigned;
constexpr SettingKind kByte = SettingKind::Byte;
constexpr SettingKind kBoolean = SettingKind::Boolean;

const Settings kRelay = {{"relayID", kInteger},   {"Host", kText},
                         {"Port", kText},         {"Alias", kText},
                         {"Server", kText},       {"Format", kText},
                         {"URL", kText},          {"Bitrate", kInteger},
                         {"Color", kUnsigned},    {"ShowOnGraph", kBoolean},
                         {"IsPrivate", kBoolean}, {"Details", kText}};
const Settings kPassword = {{"Password", kText}};
const Settings kUserAndPassword = {{"Username", kText}, {"Password", kText}};
const Settings kShoutcastStreamer = {{"captiontemplate", kText},
                                     {"host", kText},
                                     {"port", kText},
                                     {"password", kText},
                                     {"name", kText},
                                     {"genre", kText},
                                     {"url", kText},
                                     {"aim", kText},
                                     {"icq", kText},
                                     {"irc", kText},
                                     {"public", kBoolean},
                                     {"metadata", kBoolean}};
const Settings kIcecastStreamer = {
    {"captiontemplate", kText}, {"version", kInteger}, {"host", kText},     {"port", kText},
    {"password", kText},        {"mount", kText},      {"name", kText},     {"description", kText},
    {"genre", kText},           {"url", kText},        {"dumpfile", kText}, {"public", kBoolean},
    {"metadata", kBoolean}};
const Settings kLive365Streamer =
    Settings{{"username", kText}, {"songdata", kBoolean}} + kShoutcastStreamer;
// What the settings windows offer: the MP3 formats' rates, channels and bit
// rates; the Ogg window's modes, bit rate lists (kb/s), channels and rates;
// the archive's split options, minutes (stored as seconds) and megabytes
// (stored as bytes). The Ogg quality is a number: outside -1 to 10 it is kept
// as stored, which the rule for numbers holds already.
const Settings kMp3Converter = {{"SampleRate", kInteger, {{8000, 48000}}},
                                {"Channels", kByte, {{1, 2}}},
                                {"BitRate", kInteger, {{8000, 320000}}},
                                {"Quality", kByte}};
const Settings kOggConverter = {{"Mode", kByte, {{0, 2}}},
                                {"MinBitrate", kInteger, {{0, 500}}},
                                {"NomBitrate", kInteger, {{0, 500}}},
                                {"MaxBitrate", kInteger, {{0, 500}}},
                                {"Quality", SettingKind::Number},
                                {"Channels", kInteger, {{1, 2}}},
                                {"Samplerate", kInteger, {{11025, 44100}}}};
const Settings kFileSink = {{"Filename", kText},
                            {"SplitType", kByte, {{0, 4}}},
                            {"SplitInterval", kInteger, {{60, 999999 * 60}}},
                            {"SplitSize", kInteger, {{1048576, 1999 * 1048576LL}}}};
const Settings kCapture = {{"SampleSize", SettingKind::WholeFrames}, {"DeviceID", kInteger}};
const Settings kStation = {
    {"StationID", kInteger}, {"Shortname", kText}, {"Name", kText},   {"Description", kText},
    {"Genre1", kText},       {"Genre2", kText},    {"Genre3", kText}, {"Website", kText},
    {"Email", kText},        {"ICQ", kText},       {"AIM", kText},    {"TouchZorvel", kBoolean}};
const Settings kMember = {{"MemberID", kInteger}, {"Username", kText}, {"Password", kText}};
const Settings kLog = {{"LogToFile", kBoolean}, {"Filename", kText}, {"MaxSize", kInteger}};

struct Program
{
    fuzz::RelayServicesForFuzzing relays;
    ManualClock clock;
    OggSerialNumbers serials{Random(1)};
    const QString folder = QStringLiteral("/nonexistent/kelvo");
};

QString savedText(const std::function<void(IConfigDoc&)>& save)
{
    TConfigDoc_XML document{QString()};
    const ConfigDocPtr section = document.GetSection(QStringLiteral("Section"));
    save(*section);
    return section->GetSectionText();
}

// A value an object keeps in a form of its own: the text it saves, from the
// text stored (null when none was) and the other values it saved; nullopt
// when nothing is expected.
struct OwnForm
{
    QString name;
    std::function<std::optional<QString>(const XmlElement* stored, const XmlElement& saved)> text;
};
using OwnForms = std::vector<OwnForm>;

QString textOf(const XmlElement& saved, const char* name)
{
    const XmlElement* value = saved.child(QString::fromLatin1(name));
    return value ? value->text : QString();
}

// A value worked out from the other values saved, whatever was stored.
template <class Make> OwnForm derived(const char* name, Make make)
{
    return {QString::fromLatin1(name),
            [make](const XmlElement*, const XmlElement& saved) -> std::optional<QString> {
                return make(saved);
            }};
}

// A stored mount or alias begins with "/"; none stored keeps the object's own.
OwnForm rooted(const char* name, const char* empty)
{
    return {QString::fromLatin1(name),
            [empty](const XmlElement* stored, const XmlElement&) -> std::optional<QString> {
                if (!stored)
                    return std::nullopt;
                if (stored->text.isEmpty() && empty)
                    return QString::fromLatin1(empty);
                return stored->text.startsWith(u'/') ? stored->text : u'/' + stored->text;
            }};
}

// A Live365 relay's server follows its stream type, its link its member name.
const OwnForms kLive365 = {
    derived("Server",
            [](const XmlElement& saved) {
                const QString type = textOf(saved, "StreamType");
                return type == QLatin1String("Live")    ? QStringLiteral("Live365 (L)")
                       : type == QLatin1String("Relay") ? QStringLiteral("Live365 (R)")
                                                        : QStringLiteral("Live365 (?)");
            }),
    derived("URL",
            [](const XmlElement& saved) {
                return QStringLiteral("javascript:live365('%1')").arg(textOf(saved, "Username"));
            }),
    derived("Details", [](const XmlElement& saved) { return textOf(saved, "URL"); })};
// A relay whose link (its details, and its URL the same) is made of two of
// its values: an OSV relay's of its host and alias, a P2PStreamer relay's
// of its host and port.
OwnForms linkOf(const char* pattern, const char* first, const char* second)
{
    return {derived("Details",
                    [=](const XmlElement& saved) {
                        return QString::fromLatin1(pattern).arg(textOf(saved, first),
                                                                textOf(saved, second));
                    }),
            derived("URL", [](const XmlElement& saved) { return textOf(saved, "Details"); })};
}
const OwnForms kOsv = linkOf("mms://%1/%2", "Host", "Alias");
const OwnForms kP2PStreamer = linkOf("http://%1:%2", "Host", "Port");
// An Icecast relay's alias and an Icecast streamer's mount are rooted; an
// empty mount is the root itself.
const OwnForms kIcecastRelay = {rooted("Alias", nullptr)};
const OwnForms kIcecastStreamerForms = {rooted("mount", "/")};
// The log keeps its file by name: the same file, whichever way written, a
// name within folder as relative to it.
OwnForms logForms(const QString& folder)
{
    return {{QStringLiteral("Filename"),
             [folder](const XmlElement* stored, const XmlElement& saved) -> std::optional<QString> {
                 if (!stored)
                     return std::nullopt;
                 const QString written = textOf(saved, "Filename");
                 const auto file = [&](const QString& name) {
                     return QDir::cleanPath(QDir(folder).absoluteFilePath(name));
                 };
                 return file(stored->text) == file(written) ? written : stored->text;
             }}};
}

// Whether a value saved as saved says what the input's stored text said,
// by the kind the object's settings give its name.
bool sameValue(const Setting& setting, const QString& stored, const QString& saved)
{
    // A server's host loses a leading scheme, up to and including "://".
    if (QString::fromLatin1(setting.name).compare(QLatin1String("Host"), Qt::CaseInsensitive) ==
            0 &&
        stored.endsWith(saved) && stored.chopped(saved.size()).endsWith(QLatin1String("://")))
        return true;
    if (setting.offered)
        return fuzz::oracle::savedAsStored(*setting.offered, stored, saved);
    return fuzz::oracle::savedAsStored(setting.kind, stored, saved);
}

void fail(const XmlElement& value, const QString& expected)
{
    std::fprintf(stderr, "%s: expected \"%s\", saved \"%s\"\n", qPrintable(value.name),
                 qPrintable(expected), qPrintable(value.text));
    std::abort();
}

void failUnknown(const XmlElement& value)
{
    std::fprintf(stderr, "%s: saved, but the object keeps no such setting\n",
                 qPrintable(value.name));
    std::abort();
}

// Every value saved under a name the input holds (the first of each name, as
// the objects read them); a value the object keeps in a form of its own as
// that form makes it.
void checkSaved(const XmlElement& input, const XmlElement& saved, const Settings& settings,
                const OwnForms& forms)
{
    for (const XmlElement& value : saved.children) {
        if (saved.child(value.name) != &value)
            continue;
        const XmlElement* stored = input.child(value.name);
        const auto form = std::find_if(forms.begin(), forms.end(),
                                       [&](const OwnForm& f) { return f.name == value.name; });
        if (form != forms.end()) {
            const std::optional<QString> expected = form->text(stored, saved);
            if (expected && value.text != *expected)
                fail(value, *expected);
            continue;
        }
        if (!stored)
            continue;
        const auto setting = std::find_if(settings.begin(), settings.end(), [&](const Setting& s) {
            return value.name == QLatin1String(s.name);
        });
        if (setting == settings.end())
            failUnknown(value);
        if (!value.children.empty() || !sameValue(*setting, stored->text, value.text))
            fail(value, stored->text);
    }
}

// Loads the input with a fresh object; what it saves, a fresh object loads
// and saves the same.
// plain: the input read plainly; null when Qt's reader does not take it.
template <class Make>
void roundTrip(IConfigDoc& input, const XmlElement* plain, Make make, const Settings& settings,
               const OwnForms& forms = {})
{
    const auto first = make();
    try {
        first->Load(input);
    } catch (const Error&) {
        return; // refused with a message
    }
    const QString saved = savedText([&](IConfigDoc& s) { first->Save(s); });
    if (plain) {
        const std::optional<XmlElement> plainSaved = fuzz::oracle::readXmlFragment(saved);
        if (!plainSaved)
            std::abort(); // what was read as XML is saved as XML
        checkSaved(*plain, *plainSaved, settings, forms);
    }
    TConfigDoc_XML document{QString()};
    const ConfigDocPtr section = document.GetSection(QStringLiteral("Section"));
    section->SetSectionText(saved);
    const auto second = make();
    second->Load(*section);
    if (savedText([&](IConfigDoc& s) { second->Save(s); }) != saved)
        std::abort();
}

template <class Relay>
void relayRoundTrip(Program& p, IConfigDoc& input, const XmlElement* plain,
                    const Settings& extra = {}, const OwnForms& forms = {})
{
    roundTrip(
        input, plain, [&] { return std::make_unique<Relay>(p.relays.services); }, kRelay + extra,
        forms);
}

void everyRelay(Program& p, IConfigDoc& input, const XmlElement* plain)
{
    relayRoundTrip<TRelay_Shoutcast>(p, input, plain, kPassword);
    relayRoundTrip<TRelay_Shoutcast_old>(p, input, plain);
    relayRoundTrip<TRelay_Icecast>(p, input, plain, kPassword, kIcecastRelay);
    relayRoundTrip<TRelay_Icecast2>(p, input, plain,
                                    {{"AdminUsername", kText}, {"AdminPassword", kText}});
    relayRoundTrip<TRelay_Live365>(p, input, plain,
                                   kUserAndPassword + Settings{{"StreamType", kText}}, kLive365);
    relayRoundTrip<TRelay_Steamcast>(p, input, plain, kUserAndPassword);
    relayRoundTrip<TRelay_OSV>(p, input, plain, kUserAndPassword + Settings{{"OstrelID", kInteger}},
                               kOsv);
    relayRoundTrip<TRelay_Abacast>(p, input, plain);
    relayRoundTrip<TRelay_P2PStreamer>(p, input, plain, kPassword, kP2PStreamer);
}

void everyLoader(Program& p, IConfigDoc& input, const XmlElement* plain)
{
    everyRelay(p, input, plain);
    HttpWorker& http = p.relays.http;
    roundTrip(
        input, plain, [&] { return std::make_unique<TStreamer_shoutcast>(p.clock, http); },
        kShoutcastStreamer);
    roundTrip(
        input, plain, [&] { return std::make_unique<TStreamer_Icecast>(p.clock, http); },
        kIcecastStreamer, kIcecastStreamerForms);
    roundTrip(
        input, plain,
        [&] {
            return std::make_unique<TStreamer_Live365>(p.clock, http,
                                                       QStringLiteral("http://l.example"));
        },
        kLive365Streamer);
    roundTrip(
        input, plain, [&] { return std::make_unique<TConverter_mp3_plain>(p.folder); },
        kMp3Converter);
    roundTrip(
        input, plain, [&] { return std::make_unique<TConverter_Ogg>(p.serials, p.folder); },
        kOggConverter);
    roundTrip(
        input, plain, [&] { return std::make_unique<TFileSink>(p.clock, p.folder); }, kFileSink);
    roundTrip(
        input, plain,
        [&] {
            return std::make_unique<TfoSoundCapture>(p.relays.loop, CaptureSourceMaker{},
                                                     CaptureLog{});
        },
        kCapture);
    roundTrip(
        input, plain, [] { return std::make_unique<TStation>(); }, kStation);
    roundTrip(
        input, plain, [] { return std::make_unique<TMemberInfo>(); }, kMember);
    roundTrip(
        input, plain,
        [&] {
            return std::make_unique<TLogger>(QStringLiteral("Sendrix"), QStringLiteral("1.0"),
                                             p.clock, p.folder + QStringLiteral("/sendrix.log"));
        },
        kLog, logForms(p.folder));
}

// A service's address as stored, blanks around it and slashes after it
// dropped; none stored, or nothing left, is the service's own.
QString storedAddress(const XmlElement* input, const char* name, const QString& own)
{
    const XmlElement* stored = input ? input->child(QString::fromLatin1(name)) : nullptr;
    QString address = stored ? stored->text.trimmed() : QString();
    while (address.endsWith(u'/'))
        address = address.chopped(1).trimmed();
    return address.isEmpty() ? own : address;
}

// The services read their addresses and write back what they use.
void checkServices(IConfigDoc& input, const XmlElement* plain)
{
    const ServiceSettings services = ServiceSettings::Load(input);
    if (!plain)
        return;
    const QString directory = storedAddress(plain, "Directory", kDirectoryAddress);
    const QString live365Api = storedAddress(plain, "Live365Api", kLive365ApiAddress);
    if (services.directory != directory || services.live365Api != live365Api)
        std::abort();
    const std::optional<XmlElement> written = fuzz::oracle::readXmlFragment(input.GetSectionText());
    const auto writtenText = [&](const char* name) {
        const XmlElement* value = written ? written->child(QString::fromLatin1(name)) : nullptr;
        return value ? value->text : QString();
    };
    if (writtenText("Directory") != directory || writtenText("Live365Api") != live365Api)
        std::abort();
}

} // namespace

// The Vorbis library keeps what it set up for a channel count it then
// refuses (vorbis_encode_setup_init); the converter asks it for the bit rate
// of whatever the settings hold. The library's, not this program's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_encode_setup_init\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Program program;
    TConfigDoc_XML document{QString()};
    const ConfigDocPtr input = document.GetSection(QStringLiteral("Section"));
    try {
        input->SetSectionText(
            QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const Error&) {
        return 0; // no XML: refused with a message
    }
    const std::optional<XmlElement> plain = fuzz::oracle::readXmlFragment(
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    everyLoader(program, *input, plain ? &*plain : nullptr);
    checkServices(*input, plain ? &*plain : nullptr);
    return 0;
}
