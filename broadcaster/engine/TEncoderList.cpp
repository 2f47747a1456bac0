/*
 * Keeps the encoders as an ordered vector of entries, each with an instance id from a counter that
 * starts at 1. An encoder's index (its position plus one) names its log source. Audio blocks from
 * the main pipeline or the list's own capture pass through the frame aligner to each active
 * encoder and then to the VU meter. Settings are stored as sections Encoder0, Encoder1 and so on.
 * On load, a stored id deletes, reloads or replaces an entry, and any other entry is created new.
 * An entry whose plug-in cannot be created is kept as raw text in m_kept, and one whose settings
 * fail stays as an UnloadedEncoder row. Calls lock the list first and then an encoder.
 */
#include "broadcaster/engine/TEncoderList.h"

#include "broadcaster/engine/IStreamerConsumer.h"
#include "platform/core/Error.h"

#include <algorithm>
#include <exception>

namespace kelvo {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The own capture delivers blocks of this size once loaded.
constexpr std::int32_t kRecordBlockBytes = 8192;

// Far more than a station runs; a stored count beyond it is damage.
constexpr std::int64_t kMostEncoders = 256;

// Holds an encoder's lock for one call into it.
class EncoderGuard
{
public:
    // The lock is released in the destructor, so an exception thrown by the guarded call still
    // unlocks the encoder.
    explicit EncoderGuard(IEncoder& encoder) : m_encoder(encoder) { m_encoder.Lock(); }
    ~EncoderGuard() { m_encoder.Unlock(); }
    EncoderGuard(const EncoderGuard&) = delete;
    EncoderGuard& operator=(const EncoderGuard&) = delete;

private:
    IEncoder& m_encoder;
};

// Section names are zero-based: entry 0 is "Encoder0", while encoder indexes start at 1.
QString entryName(int n)
{
    return QStringLiteral("Encoder%1").arg(n);
}

} // namespace

TEncoderList::TEncoderList(MainLoop& mainLoop, CaptureSourceMaker makeSource, CaptureLog captureLog,
                           IStreamerFactory* streamers)
    : m_streamers(streamers), m_capture(mainLoop, std::move(makeSource), std::move(captureLog))
{
    // The own capture's blocks come back through SoundcardData, which takes the list lock.
    m_capture.OnData = [this](const std::uint8_t* data, std::int32_t size) {
        SoundcardData(data, size);
    };
    m_meter.Reset();
}

TEncoderList::~TEncoderList()
{
    Guard guard(m_lock);
    // The capture stops first, so no callback feeds encoders while they are removed.
    m_capture.Stop();
    Clear();
}

void TEncoderList::Add(const IEncoderPtr& encoder)
{
    Guard guard(m_lock);
    // The logger is handed over only here, so a later SetLogger on the list leaves encoders
    // already added unchanged.
    encoder->SetLogger(m_logger);
    // Indexes are 1-based: after the push the size equals the new entry's position plus one.
    m_encoders.push_back({encoder, nextId()});
    encoder->SetIndex(int(m_encoders.size()));
}

void TEncoderList::Remove(const IEncoderPtr& encoder)
{
    Guard guard(m_lock);
    const auto it = std::find_if(m_encoders.begin(), m_encoders.end(),
                                 [&](const Entry& entry) { return entry.encoder == encoder; });
    if (it == m_encoders.end())
        return;
    // A removed encoder no longer reports under the list's logger or an index of the list.
    encoder->SetLogger({});
    encoder->SetIndex(0);
    m_encoders.erase(it);
    // Erasing from the middle shifts the later entries; renumber gives them their new positions,
    // while their ids stay as they were.
    renumber();
}

void TEncoderList::Clear()
{
    Guard guard(m_lock);
    // Remove does not stop an encoder, so all are stopped here first. Kept entries in m_kept are
    // not touched.
    StopAll();
    while (!m_encoders.empty())
        Remove(m_encoders.back().encoder);
}

int TEncoderList::Count()
{
    Guard guard(m_lock);
    return int(m_encoders.size());
}

IEncoderPtr TEncoderList::GetItem(int index)
{
    Guard guard(m_lock);
    if (index < 0 || index >= int(m_encoders.size()))
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_encoders[std::size_t(index)].encoder;
}

IEncoderPtr TEncoderList::FindByInstanceID(std::int32_t id)
{
    Guard guard(m_lock);
    for (const Entry& entry : m_encoders) {
        if (entry.id == id)
            return entry.encoder;
    }
    return nullptr;
}

std::int32_t TEncoderList::InstanceID(const IEncoderPtr& encoder)
{
    Guard guard(m_lock);
    for (const Entry& entry : m_encoders) {
        if (entry.encoder == encoder)
            return entry.id;
    }
    // nextId never returns 0, so 0 can only mean the encoder is not a live entry of this list.
    return 0;
}

IPluginListPtr TEncoderList::GetPlugins()
{
    Guard guard(m_lock);
    return m_plugins;
}

void TEncoderList::SetPlugins(IPluginListPtr plugins)
{
    Guard guard(m_lock);
    // Encoders made by the previous plug-ins are stopped and removed before the list is swapped.
    Clear();
    m_plugins = std::move(plugins);
}

bool TEncoderList::AddFromPlugin(const QString& guid, IConfigDoc& section)
{
    Guard guard(m_lock);
    // The reason is dropped: the caller sees only false.
    QString reason;
    const IEncoderPtr encoder = CreateEncoder(guid, reason);
    if (!encoder)
        return false;
    LoadNew(encoder, section);
    return true;
}

void TEncoderList::LoadNew(const IEncoderPtr& encoder, IConfigDoc& section)
{
    // Added before loading, so the encoder already has its logger and index while it reads its
    // settings.
    Add(encoder);
    try {
        encoder->Load(section);
    } catch (...) {
        // Half-loaded, it would run on whatever it had read so far.
        Remove(encoder);
        throw;
    }
}

void TEncoderList::Reload(const IEncoderPtr& encoder, IConfigDoc& section)
{
    Guard guard(m_lock);
    Entry* entry = FindEntry(encoder);
    // A live entry, or an encoder not in the list, simply loads the section; any failure goes to
    // the caller.
    if (!entry || !entry->unloaded) {
        encoder->Load(section);
        return;
    }
    // Taken before the new attempt, so a refusal keeps exactly the text that was offered.
    const QString settings = section.GetSectionText();
    QString reason;
    const IEncoderPtr made =
        CreateEncoder(QString::fromLatin1(entry->unloaded->GetPluginInfo().GUID), reason);
    try {
        if (!made)
            throw Error(reason);
        made->SetLogger(m_logger);
        // The index comes from the entry's position, e.g. the third entry gets 3.
        made->SetIndex(int(entry - m_encoders.data()) + 1);
        made->Load(section);
    } catch (const std::exception& e) {
        // On refusal the unloaded row stays in place with the new text and reason, and the error
        // is rethrown.
        entry->unloaded->Refused(settings, QString::fromUtf8(e.what()));
        throw;
    }
    // On success the new encoder takes over the same entry, so the instance id and position stay
    // the same.
    entry->unloaded->SetLogger({});
    entry->encoder = made;
    entry->unloaded.reset();
}

TEncoderList::Entry* TEncoderList::FindEntry(const IEncoderPtr& encoder)
{
    for (Entry& entry : m_encoders) {
        if (entry.encoder == encoder)
            return &entry;
    }
    return nullptr;
}

IEncoderPtr TEncoderList::CreateEncoder(const QString& guid, QString& reason)
{
    try {
        // Having no plug-in list gives the same result as an unknown GUID.
        const IPluginPtr plugin = m_plugins ? m_plugins->FindByGUID(guid) : nullptr;
        if (!plugin) {
            reason = QStringLiteral("no such plug-in");
            return nullptr;
        }
        IEncoderPtr encoder = std::dynamic_pointer_cast<IEncoder>(plugin->CreateInstance());
        // The null encoder is still returned below, and callers treat null as failure.
        if (!encoder)
            reason = QStringLiteral("the plug-in creates no encoder");
        // A dynamic_cast of a null pointer yields null, so a failed creation skips this step.
        auto* consumer = dynamic_cast<IStreamerConsumer*>(encoder.get());
        if (consumer && m_streamers)
            consumer->SetStreamerFactory(*m_streamers);
        return encoder;
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
        return nullptr;
    }
}

void TEncoderList::StartAll(const TPCMFormat& format)
{
    Guard guard(m_lock);
    // An entry whose settings were refused cannot start; the others do.
    for (const Entry& entry : m_encoders) {
        // UnloadedEncoder::Start always throws. An exception from any other Start ends the loop
        // and reaches the caller.
        if (!entry.unloaded)
            entry.encoder->Start(format);
    }
}

void TEncoderList::StopAll()
{
    Guard guard(m_lock);
    for (const Entry& entry : m_encoders)
        entry.encoder->Stop();
}

void TEncoderList::PipelineData(const std::uint8_t* data, std::int32_t size)
{
    Guard guard(m_lock);
    // While the own capture records, main-pipeline blocks are dropped, so the encoders hear only
    // one source.
    if (GetRecording())
        return;
    EncodeAll(data, size);
}

void TEncoderList::SoundcardData(const std::uint8_t* data, std::int32_t size)
{
    Guard guard(m_lock);
    EncodeAll(data, size);
}

// The caller holds the list lock. The block returned by the aligner goes to each active encoder,
// and the same block then goes to the meter.
void TEncoderList::EncodeAll(const std::uint8_t* data, std::int32_t size)
{
    const FrameAligner::Block block = m_aligner.align(data, size);
    for (const Entry& entry : m_encoders) {
        // The encoder stays locked across IsActive and Encode, so it cannot stop between the check
        // and the call.
        EncoderGuard locked(*entry.encoder);
        if (entry.encoder->IsActive())
            entry.encoder->Encode(block.data, block.size);
    }
    m_meter.Feed(block.data, block.size);
}

void TEncoderList::SongChange(ISongInfo& song)
{
    Guard guard(m_lock);
    // One encoder's failure is its own: the song still reaches the others.
    for (const Entry& entry : m_encoders) {
        EncoderGuard locked(*entry.encoder);
        try {
            // An idle encoder keeps it for its start.
            entry.encoder->SongChange(song);
        } catch (const std::exception& e) {
            // Logged under the encoder's own source name.
            entry.encoder->Log(QString::fromUtf8(e.what()), 0);
        }
    }
}

void TEncoderList::WriteScript(const QString& key, const QString& value)
{
    Guard guard(m_lock);
    for (const Entry& entry : m_encoders) {
        EncoderGuard locked(*entry.encoder);
        try {
            if (entry.encoder->IsActive())
                entry.encoder->WriteScript(key, value);
        } catch (const std::exception& e) {
            entry.encoder->Log(QString::fromUtf8(e.what()), 0);
        }
    }
}

bool TEncoderList::GetRecording() const
{
    // True only when recording is requested and the capture actually runs.
    return m_record && m_capture.GetActive();
}

void TEncoderList::SetRecording(bool on)
{
    // The flag is set before the capture is switched, so Save still writes the requested value if
    // the capture fails to start.
    m_record = on;
    m_capture.SetActive(on);
}

std::int32_t TEncoderList::GetRecordDevice() const
{
    return m_capture.GetDeviceID();
}

void TEncoderList::SetRecordDevice(std::int32_t device)
{
    m_capture.SetDeviceID(device);
}

void TEncoderList::SetLogger(EncoderLogger logger)
{
    Guard guard(m_lock);
    m_logger = std::move(logger);
}

void TEncoderList::Log(const QString& text, int level)
{
    Guard guard(m_lock);
    if (m_logger)
        m_logger(text, QStringLiteral("Encoders"), level);
}

void TEncoderList::Save(IConfigDoc& section)
{
    Guard guard(m_lock);
    // Written also when an encoder failed to save.
    const auto saveRecording = [&] {
        // Also reached when the entries above fail, so the recording settings are never left
        // unwritten.
        section.WriteBool(QStringLiteral("Record"), m_record);
        m_capture.Save(*section.GetSection(QStringLiteral("RecordSettings")));
    };
    try {
        // In edit mode the section is updated in place; otherwise it is cleared, so entries no
        // longer in the list vanish.
        if (!section.GetEditMode())
            section.Clear();
        section.WriteInteger(QStringLiteral("Count"),
                             std::int64_t(m_encoders.size() + m_kept.size()));
        int n = 0;
        for (const Entry& entry : m_encoders) {
            const ConfigDocPtr sub = section.GetSection(entryName(n++));
            if (entry.unloaded) {
                // Its settings as they were read, under its present identity.
                entry.unloaded->Save(*sub);
                // Ids are written only in edit mode. Otherwise 0 is stored, and LoadEntry treats 0
                // as a new entry.
                sub->WriteInteger(QStringLiteral("InstanceID"), sub->GetEditMode() ? entry.id : 0);
                continue;
            }
            sub->WriteString(QStringLiteral("PluginGUID"),
                             QString::fromLatin1(entry.encoder->GetPluginInfo().GUID));
            sub->WriteInteger(QStringLiteral("InstanceID"), sub->GetEditMode() ? entry.id : 0);
            entry.encoder->Save(*sub);
        }
        for (const KeptEntry& kept : m_kept) {
            const ConfigDocPtr sub = section.GetSection(entryName(n++));
            // The kept text goes back verbatim, and then its id is written over it.
            sub->SetSectionText(kept.text);
            sub->WriteInteger(QStringLiteral("InstanceID"), sub->GetEditMode() ? kept.id : 0);
        }
    } catch (...) {
        saveRecording();
        throw;
    }
    saveRecording();
}

void TEncoderList::Load(IConfigDoc& section)
{
    Guard guard(m_lock);
    // In edit mode entries are read only when HasChanged is set. The flag is reset so the same
    // change is not applied twice.
    if (!section.GetEditMode() || section.ReadBool(QStringLiteral("HasChanged"), false)) {
        section.WriteBool(QStringLiteral("HasChanged"), false);
        std::int64_t count = section.ReadInteger(QStringLiteral("Count"), 0);
        if (count > kMostEncoders) {
            Log(QStringLiteral("Encoder count %1 refused: at most %2 encoders are read")
                    .arg(count)
                    .arg(kMostEncoders),
                0);
            // A larger stored count is clamped, and the entries past the limit are ignored.
            count = kMostEncoders;
        }
        // Only the entries that exist: a count alone creates nothing.
        for (int n = 0; n < count; ++n) {
            if (section.HasSection(entryName(n)))
                LoadEntry(*section.GetSection(entryName(n)), n);
        }
    }
    // Record and the capture settings are read even when the entries are skipped.
    m_record = section.ReadBool(QStringLiteral("Record"), m_record);
    try {
        m_capture.Load(*section.GetSection(QStringLiteral("RecordSettings")));
        // The block size is forced after the capture's own settings are loaded.
        m_capture.SetSampleSize(kRecordBlockBytes);
        SetRecording(m_record);
    } catch (const std::exception& e) {
        // A capture failure is logged, so the rest of the load still counts.
        Log(QString::fromUtf8(e.what()), 0);
    }
}

void TEncoderList::LoadEntry(IConfigDoc& entry, int n)
{
    // A negative id deletes the entry with that id. A positive id reloads a live entry or replaces
    // a kept entry's text. Zero, or an id that matches nothing, creates a new entry.
    const std::int64_t id = entry.ReadInteger(QStringLiteral("InstanceID"), 0);
    if (id < 0) {
        if (const IEncoderPtr encoder = FindByInstanceID(std::int32_t(-id)))
            Remove(encoder);
        // A deleted id is removed from the kept entries as well.
        m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(),
                                    [&](const KeptEntry& kept) { return kept.id == -id; }),
                     m_kept.end());
        return;
    }
    if (id > 0) {
        if (const IEncoderPtr encoder = FindByInstanceID(std::int32_t(id))) {
            try {
                // A failed reload is logged, and the entry stays in the list.
                Reload(encoder, entry);
            } catch (const std::exception& e) {
                Log(QStringLiteral("Encoder entry %1 not reloaded: %2")
                        .arg(n)
                        .arg(QString::fromUtf8(e.what())),
                    0);
            }
            return;
        }
        for (KeptEntry& kept : m_kept) {
            if (kept.id == id) {
                // Only the text is replaced; the entry is still not created, even if its plug-in
                // is now known.
                kept.text = entry.GetSectionText();
                return;
            }
        }
    }
    const QString guid =
        entry.ReadString(QStringLiteral("PluginGUID"), QStringLiteral("Invalid GUID"));
    QString reason;
    const IEncoderPtr encoder = CreateEncoder(guid, reason);
    if (!encoder) {
        // An entry whose plug-in cannot be created is kept as raw text under a fresh id.
        KeepEntry(entry, n, guid, reason);
        return;
    }
    // Read before loading: a load that fails may have added to the section.
    const QString settings = entry.GetSectionText();
    try {
        LoadNew(encoder, entry);
    } catch (const std::exception& e) {
        // The other encoders run; this one stays as a row that says why.
        reason = QString::fromUtf8(e.what());
        auto unloaded =
            std::make_shared<UnloadedEncoder>(encoder->GetPluginInfo(), settings, reason);
        unloaded->SetLogger(m_logger);
        // The row gets a fresh id; the same object serves as both the encoder and the unloaded
        // marker.
        m_encoders.push_back({unloaded, nextId(), unloaded});
        unloaded->SetIndex(int(m_encoders.size()));
        // Puts back the text read before the failed load.
        entry.SetSectionText(settings);
        Log(QStringLiteral("Encoder entry %1 (%2) disabled, its settings kept as they are: %3")
                .arg(n)
                .arg(QString::fromLatin1(encoder->GetPluginInfo().Name), reason),
            0);
    }
}

void TEncoderList::KeepEntry(IConfigDoc& entry, int n, const QString& guid, const QString& reason)
{
    m_kept.push_back({nextId(), entry.GetSectionText()});
    Log(QStringLiteral("Encoder entry %1 (plug-in %2) kept unchanged: %3").arg(n).arg(guid, reason),
        1);
}

void TEncoderList::renumber()
{
    int index = 0;
    // Indexes start at 1, in list order.
    for (const Entry& entry : m_encoders)
        entry.encoder->SetIndex(++index);
}

std::int32_t TEncoderList::nextId()
{
    // Pre-increment: the first id is 1, and ids are not reused while the list lives.
    return ++m_lastId;
}

} // namespace kelvo
