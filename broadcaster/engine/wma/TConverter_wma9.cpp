/*
 * Turns an encoder's settings into a TWMEncoder writer and lets that writer carry the stream. Load
 * fills both the converter's own fields and the writer's, loads the profile through a profile
 * manager made on first use, and rebuilds the display name; Save writes the same keys back. DoOpen
 * checks the profile and the pull port, sets up the script stream and the archive file, then opens
 * the writer. Encode only hands PCM to the writer and never returns a chunk. Errors are read from
 * the writer's LastError first and from m_lastError after that.
 */
#include "broadcaster/engine/wma/TConverter_wma9.h"

#include "broadcaster/engine/archive/ArchiveName.h"
#include "broadcaster/engine/wma/WMUtils.h"
#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/MiscFunc.h"
#include "platform/core/Error.h"
#include "platform/winmedia/WmProfileManager.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace kelvo {
namespace {

// Bits per second become whole kilobits, rounded to no decimals. For example, 44100 gives "44", so
// updateName shows a 44.1 kHz rate as "44kHz".
QString kb(double bitsPerSecond)
{
    return QString::number(bitsPerSecond / 1000.0, 'f', 0);
}

// Only 1 and 2 have names; any other count, 0 included, is written as a number.
QString channelsText(int channels)
{
    if (channels == 1)
        return QStringLiteral("Mono");
    if (channels == 2)
        return QStringLiteral("Stereo");
    return QStringLiteral("%1 channels").arg(channels);
}

} // namespace

TConverter_wma9::TConverter_wma9(Clock& clock, const QString& archiveFolder)
    : m_clock(clock), m_archiveFolder(archiveFolder), m_writer(std::make_unique<TWMEncoder>(clock))
{
}

TConverter_wma9::~TConverter_wma9()
{
    Close();
}

// The manager is stored only after both calls have returned. If one of them throws, nothing is
// kept and the next call starts over.
WmProfileManager& TConverter_wma9::profileManager()
{
    if (!m_profileManager) {
        auto manager = WMCall(QStringLiteral("Unable to create ProfileManager"),
                              [] { return std::make_unique<WmProfileManager>(); });
        WMCall(QStringLiteral("Unable to set system profile version to WMT_VER_7_0"),
               [&] { manager->setSystemProfileVersion(kWmProfileVersion7); });
        m_profileManager = std::move(manager);
    }
    return *m_profileManager;
}

void TConverter_wma9::Load(IConfigDoc& section)
{
    const auto readBool = [&section](const char* key, bool fallback) {
        return section.ReadBool(QLatin1String(key), fallback);
    };
    const auto readText = [&section](const char* key, const QString& fallback) {
        return section.ReadString(QLatin1String(key), fallback);
    };
    // Numbers are read through m_kept, and Save writes them through m_kept too, so the two stay
    // paired.
    const auto readNumber = [&](const char* key, std::uint32_t fallback) {
        return std::uint32_t(m_kept.read(section, QLatin1String(key), fallback));
    };
    TWMEncoder& writer = *m_writer;

    m_mustArchiveStream = readBool("MustArchiveStream", m_mustArchiveStream);
    m_archiveFile = readText("ArchiveFile", m_archiveFile);
    // m_kept.read gets 0 and the uint8_t maximum of 255 as the bounds for the split type.
    m_splitType = int(m_kept.read(section, QStringLiteral("SplitType"), m_splitType, 0,
                                  std::numeric_limits<std::uint8_t>::max()));
    m_scripting = readBool("Scripting", m_scripting);
    m_bufferWindow = readNumber("BufferWindow", m_bufferWindow);
    m_scriptBitrate = readNumber("Bitrate", m_scriptBitrate);
    // Outputs are rebuilt from scratch on each Load. A missing UsePull or UsePush therefore turns
    // that output off instead of keeping the bit from an earlier Load.
    writer.Outputs = 0;
    if (readBool("UsePull", false))
        writer.Outputs |= TWMEncoder::kNetwork;
    loadPort(section);
    writer.MaxClients = readNumber("Pull_MaxClients", writer.MaxClients);
    writer.PullAddress = readText("Pull_Address", writer.PullAddress);
    if (readBool("UsePush", false))
        writer.Outputs |= TWMEncoder::kPush;
    QString host = readText("Push_Host", writer.PushHost());
    AddURLScheme(host, QStringLiteral("http://"));
    writer.SetPushHost(host);
    writer.PushMount = readText("Push_Mount", writer.PushMount);
    writer.PushAutoDestroy = readBool("Push_AutoDestroy", writer.PushAutoDestroy);
    writer.PushAliasClone = readText("Push_AliasClone", writer.PushAliasClone);
    writer.PushUser = readText("Push_Username", writer.PushUser);
    writer.PushPassword = readText("Push_Password", writer.PushPassword);
    writer.Author = readText("Artist", writer.Author);
    writer.Title = readText("Title", writer.Title);
    writer.Copyright = readText("Copyright", writer.Copyright);

    // A missing section or key gives empty XML, and empty XML means the default profile. If
    // loading the XML throws, the fields above are already set, while writer.Profile and the name
    // keep their old values.
    const QString xml = section.GetSection(QStringLiteral("Profile"))
                            ->ReadString(QStringLiteral("Profile"), QString());
    WmProfileManager& manager = profileManager();
    WmProfilePtr profile = xml.isEmpty()
                               ? WMLoadDefaultProfile(manager)
                               : WMCall(QStringLiteral("Unable to load Profile from data"),
                                        [&] { return manager.loadProfileByData(xml); });
    writer.Profile = std::move(profile);
    updateName();
}

// An empty or missing "Pull_Port" leaves writer.Port as it was. The text is trimmed, so " 8080 "
// is taken, but "abc" or "70000" is kept in m_refusedPort and writer.Port does not change.
void TConverter_wma9::loadPort(IConfigDoc& section)
{
    const QString stored = section.ReadString(QStringLiteral("Pull_Port"), QString());
    // Cleared first, so a refusal from an earlier Load does not outlive a later one that is valid
    // or empty.
    m_refusedPort.clear();
    if (stored.isEmpty())
        return;
    bool number = false;
    const qlonglong port = stored.trimmed().toLongLong(&number);
    if (number && port >= 0 && port <= kHighestPort)
        m_writer->Port = static_cast<std::uint32_t>(port);
    else
        m_refusedPort = stored;
}

QString TConverter_wma9::RefusedPort() const
{
    // The stored text is cut to 32 characters in the message.
    if (m_refusedPort.isEmpty())
        return {};
    return QStringLiteral("Pull port \"%1\" refused: a port is a number from 1 to %2; "
                          "set one in the encoder's settings")
        .arg(m_refusedPort.left(32))
        .arg(kHighestPort);
}

void TConverter_wma9::Save(IConfigDoc& section)
{
    const TWMEncoder& writer = *m_writer;
    section.WriteBool(QStringLiteral("MustArchiveStream"), m_mustArchiveStream);
    section.WriteString(QStringLiteral("ArchiveFile"), m_archiveFile);
    m_kept.write(section, QStringLiteral("SplitType"), m_splitType);
    section.WriteString(QStringLiteral("CurFilename"), m_curFilename);
    section.WriteBool(QStringLiteral("Scripting"), m_scripting);
    m_kept.write(section, QStringLiteral("BufferWindow"), m_bufferWindow);
    m_kept.write(section, QStringLiteral("Bitrate"), m_scriptBitrate);
    section.WriteBool(QStringLiteral("UsePull"), (writer.Outputs & TWMEncoder::kNetwork) != 0);
    // A refused entry is saved back as its original text, so Load refuses it again, rather than
    // the unchanged writer.Port being saved in its place.
    if (m_refusedPort.isEmpty())
        section.WriteInteger(QStringLiteral("Pull_Port"), writer.Port);
    else
        section.WriteString(QStringLiteral("Pull_Port"), m_refusedPort);
    m_kept.write(section, QStringLiteral("Pull_MaxClients"), writer.MaxClients);
    section.WriteString(QStringLiteral("Pull_Address"), writer.PullAddress);
    section.WriteBool(QStringLiteral("UsePush"), (writer.Outputs & TWMEncoder::kPush) != 0);
    section.WriteString(QStringLiteral("Push_Host"), writer.PushHost());
    section.WriteString(QStringLiteral("Push_Mount"), writer.PushMount);
    section.WriteBool(QStringLiteral("Push_AutoDestroy"), writer.PushAutoDestroy);
    section.WriteString(QStringLiteral("Push_AliasClone"), writer.PushAliasClone);
    section.WriteString(QStringLiteral("Push_Username"), writer.PushUser);
    section.WriteString(QStringLiteral("Push_Password"), writer.PushPassword);
    section.WriteString(QStringLiteral("Artist"), writer.Author);
    section.WriteString(QStringLiteral("Title"), writer.Title);
    section.WriteString(QStringLiteral("Copyright"), writer.Copyright);

    // With no profile, empty XML is saved, which the next Load reads as a request for the default
    // profile.
    QString xml;
    if (writer.Profile)
        xml = WMCall(QStringLiteral("Unable to save Profile data"),
                     [&] { return profileManager().saveProfile(*writer.Profile); });
    section.GetSection(QStringLiteral("Profile"))->WriteString(QStringLiteral("Profile"), xml);
}

// With exactly one audio stream the name gives its bitrate, rate and channels, for example "WMA9:
// 128kb/s, 44kHz, Stereo". Otherwise it gives the lowest and highest audio bitrates. With no
// profile, m_name keeps its previous value.
void TConverter_wma9::updateName()
{
    const WmProfilePtr& profile = m_writer->Profile;
    if (!profile)
        return;
    std::vector<const WmStreamConfig*> audio;
    for (const WmStreamConfig& stream : profile->streams)
        if (stream.kind == WmMediaKind::Audio)
            audio.push_back(&stream);
    if (audio.size() == 1) {
        const WmWaveFormat wave = WMGetStreamWaveFormat(*audio.front());
        m_name = QStringLiteral("WMA9: %1kb/s, %2kHz, %3")
                     .arg(kb(audio.front()->bitrate), kb(wave.samplesPerSec),
                          channelsText(wave.channels));
        return;
    }
    // These stay 0 when the profile has no audio stream, which gives "0kb/s - 0kb/s".
    double lowest = 0;
    double highest = 0;
    if (!audio.empty()) {
        const auto [low, high] = std::minmax_element(
            audio.begin(), audio.end(), [](const WmStreamConfig* a, const WmStreamConfig* b) {
                return a->bitrate < b->bitrate;
            });
        lowest = (*low)->bitrate;
        highest = (*high)->bitrate;
    }
    m_name = QStringLiteral("WMA9: %1kb/s - %2kb/s (MBR)").arg(kb(lowest), kb(highest));
}

void TConverter_wma9::DoOpen()
{
    TWMEncoder& writer = *m_writer;
    if (!writer.Profile)
        throw Error(QStringLiteral("Profile is NULL"));
    // A refused port blocks the open only when pull output is on; a push-only setup still opens.
    if ((writer.Outputs & TWMEncoder::kNetwork) != 0 && !m_refusedPort.isEmpty())
        throw Error(RefusedPort());
    if (m_scripting) {
        // The script stream is changed or added in writer.Profile itself, so it stays in the
        // profile and Save writes it into the XML.
        if (WmStreamConfig* script = WMFindStreamByType(*writer.Profile, WmMediaKind::Script)) {
            script->bitrate = m_scriptBitrate;
            script->bufferWindow = m_bufferWindow;
        } else {
            WMAddScriptStream(*writer.Profile, m_scriptBitrate, m_bufferWindow);
        }
    }
    if (m_mustArchiveStream) {
        // The archive name is expanded with the wall time of each open, and Save stores the result
        // as "CurFilename".
        m_curFilename =
            ExpandArchiveName(m_archiveFile, m_splitType, m_clock.wallTime(), m_archiveFolder);
        MakeArchiveFolderFor(m_curFilename, m_archiveFolder);
        writer.ArchiveFile = m_curFilename;
    } else {
        writer.ArchiveFile.clear();
    }
    writer.Open(m_inputFormat);
    // A failed open shows as an inactive writer rather than an exception, so the writer's error is
    // copied into m_lastError.
    if (!writer.Active())
        m_lastError = writer.LastError();
}

void TConverter_wma9::DoClose()
{
    m_writer->Close();
}

QString TConverter_wma9::GetLastError() const
{
    const QString writerError = m_writer->LastError();
    // The writer's own error takes precedence, and m_lastError is used only while the writer
    // reports none.
    return writerError.isEmpty() ? m_lastError : writerError;
}

bool TConverter_wma9::Encode(const std::uint8_t* data, std::int32_t size, IChunkPtr& out)
{
    // out is cleared even when WritePCM throws, so a caller never sees an old chunk.
    out.reset();
    try {
        m_writer->WritePCM(data, size);
    } catch (const std::exception& e) {
        // A kelvo::Error supplies its own text, and any other exception supplies what(). The
        // message is stored for GetLastError before the exception is rethrown to the caller.
        const auto* error = dynamic_cast<const Error*>(&e);
        m_lastError = QStringLiteral("Unable to encode data (Err: %1)")
                          .arg(error ? error->text() : QString::fromUtf8(e.what()));
        throw;
    }
    // The writer's outputs carry the encoded stream, so no chunk is ever handed back.
    return false;
}

void TConverter_wma9::WriteScript(const QString& type, const QString& command)
{
    if (m_scripting)
        m_writer->WriteScriptCommand(type, command);
}

// Only forwards to the writer; the converter keeps no state of its own for the push connection.
void TConverter_wma9::Poll()
{
    m_writer->Poll();
}

} // namespace kelvo
