#pragma once

#include "broadcaster/engine/UnloadedEncoder.h"
#include "broadcaster/engine/encoder/IEncoder.h"
#include "broadcaster/engine/pcm/FrameAligner.h"
#include "broadcaster/engine/pcm/TVUMeter.h"
#include "broadcaster/engine/pcm/TfoSoundCapture.h"
#include "broadcaster/plugins/IPluginList.h"
#include "broadcaster/streaming/sources/IStreamerFactory.h"

#include <mutex>
#include <vector>

namespace kelvo {

// All encoders of the broadcaster: feeds every captured block to each active
// one, passes song changes and script commands on, records from a sound card
// of its own when asked, and keeps the list in the settings. Lock order:
// this list, then an encoder, then whatever the encoder locks below it.
class TEncoderList
{
public:
    // The streamer factory, when given, goes to every encoder of a plug-in
    // library that asks for it; it outlives the list.
    TEncoderList(MainLoop& mainLoop, CaptureSourceMaker makeSource, CaptureLog captureLog,
                 IStreamerFactory* streamers = nullptr);
    ~TEncoderList();
    TEncoderList(const TEncoderList&) = delete;
    TEncoderList& operator=(const TEncoderList&) = delete;

    void Add(const IEncoderPtr& encoder);
    void Remove(const IEncoderPtr& encoder);
    void Clear();
    int Count();
    // Throws kelvo::Error for an index out of range.
    IEncoderPtr GetItem(int index);
    IEncoderPtr FindByInstanceID(std::int32_t id);
    // The positive identity of a live encoder of the list, 0 for others.
    std::int32_t InstanceID(const IEncoderPtr& encoder);

    IPluginListPtr GetPlugins();
    // Clears the encoders first.
    void SetPlugins(IPluginListPtr plugins);
    // Adds an encoder of the plug-in and loads it from the section; false
    // when the plug-in is unknown or creates no encoder. Settings the
    // encoder refuses add nothing and throw.
    bool AddFromPlugin(const QString& guid, IConfigDoc& section);
    // An encoder of the list takes new settings. One whose stored settings
    // could not be loaded is made anew from its plug-in with them and takes
    // its place; when they are refused again it keeps them and this throws.
    void Reload(const IEncoderPtr& encoder, IConfigDoc& section);

    void StartAll(const TPCMFormat& format);
    void StopAll();

    // A block of the main capture; ignored while the list records itself.
    void PipelineData(const std::uint8_t* data, std::int32_t size);
    // A block of the list's own capture.
    void SoundcardData(const std::uint8_t* data, std::int32_t size);
    void SongChange(ISongInfo& song);
    void WriteScript(const QString& key, const QString& value);

    bool GetRecording() const;
    // Throws kelvo::Error when the own capture cannot start.
    void SetRecording(bool on);
    std::int32_t GetRecordDevice() const;
    // Refused while the own capture runs.
    void SetRecordDevice(std::int32_t device);

    // Reports of the list and of every encoder added from now on.
    void SetLogger(EncoderLogger logger);
    void Log(const QString& text, int level);

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

    // Fed with every block after the encoders; read on the main thread.
    const TVUMeter& VUMeter() const { return m_meter; }
    TVUMeter& VUMeter() { return m_meter; }

private:
    struct Entry
    {
        IEncoderPtr encoder;
        std::int32_t id;
        // Set while the entry's settings could not be loaded.
        std::shared_ptr<UnloadedEncoder> unloaded = {};
    };
    // An entry whose plug-in this program cannot create: kept as it was.
    struct KeptEntry
    {
        std::int32_t id;
        QString text;
    };

    // Null with the reason when the plug-in is unknown or fails.
    IEncoderPtr CreateEncoder(const QString& guid, QString& reason);
    void EncodeAll(const std::uint8_t* data, std::int32_t size);
    void renumber();
    std::int32_t nextId();
    void LoadEntry(IConfigDoc& entry, int n);
    void KeepEntry(IConfigDoc& entry, int n, const QString& guid, const QString& reason);
    // Loads a new encoder of the list; one that refuses its settings is
    // taken out again and the reason thrown.
    void LoadNew(const IEncoderPtr& encoder, IConfigDoc& section);
    Entry* FindEntry(const IEncoderPtr& encoder);

    std::recursive_mutex m_lock;
    std::vector<Entry> m_encoders;
    std::vector<KeptEntry> m_kept;
    std::int32_t m_lastId = 0;
    IPluginListPtr m_plugins;
    IStreamerFactory* m_streamers;
    EncoderLogger m_logger;
    FrameAligner m_aligner{4};
    bool m_record = false;
    TfoSoundCapture m_capture;
    TVUMeter m_meter;
};

} // namespace kelvo
