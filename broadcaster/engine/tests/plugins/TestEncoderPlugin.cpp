// An encoder plug-in library as a third party would build it: only the
// interfaces' headers, no code of the host. Its encoders send what they are
// given through a streamer that the host's factory makes.
#include "broadcaster/engine/IStreamerConsumer.h"
#include "broadcaster/engine/encoder/IEncoder.h"

#include <memory>
#include <mutex>

namespace {

// Declared here and defined further down, because GetPluginInfo below returns it and its
// definition needs create, which in turn needs the class.
extern const PluginInfo kInfo;

// Keeps no converter: raw PCM goes straight to a null streamer. The status is always "Idle",
// whatever m_active holds.
class TestPluginEncoder final : public kelvo::IEncoder, public kelvo::IStreamerConsumer
{
public:
    bool IsActive() override { return m_active; }
    QString GetStatus() override { return QStringLiteral("Idle"); }
    QString GetStatusText() override { return QStringLiteral("Test plug-in"); }
    QString GetFormat() override { return m_format; }
    kelvo::EncoderLogger GetLogger() override { return m_logger; }
    void SetLogger(kelvo::EncoderLogger logger) override { m_logger = std::move(logger); }
    void SetIndex(int) override {}
    const PluginInfo& GetPluginInfo() override { return kInfo; }
    void SetStreamerFactory(kelvo::IStreamerFactory& factory) override { m_streamers = &factory; }
    void Load(kelvo::IConfigDoc& section) override
    {
        m_format = section.ReadString(QStringLiteral("Format"), m_format);
        // The streamer is made only once, and only after SetStreamerFactory. A Load before the
        // factory is set leaves Start, Stop and Encode with nothing to do, and later Loads keep
        // the first streamer.
        if (m_streamers && !m_streamer)
            m_streamer = m_streamers->Create(kelvo::StreamerKind::Null);
    }
    void Save(kelvo::IConfigDoc& section) override
    {
        section.WriteString(QStringLiteral("Format"), m_format);
    }
    void Log(const QString&, int) override {}
    void SongChange(kelvo::ISongInfo&) override {}
    void WriteScript(const QString&, const QString&) override {}
    void Encode(const std::uint8_t* data, std::int32_t size) override
    {
        // Data that comes before the streamer reports kConnected is dropped, not queued.
        if (m_streamer && m_streamer->GetState() == kelvo::Streamer::kConnected)
            m_streamer->SendData(reinterpret_cast<const char*>(data), size);
    }
    void Start(const kelvo::TPCMFormat&) override
    {
        m_active = true;
        if (m_streamer)
            m_streamer->Connect();
    }
    void Stop() override
    {
        m_active = false;
        if (m_streamer)
            m_streamer->Disconnect();
    }
    // The mutex is recursive, so the same thread may call Lock again before it calls Unlock.
    void Lock() override { m_lock.lock(); }
    void Unlock() override { m_lock.unlock(); }

private:
    std::recursive_mutex m_lock;
    kelvo::EncoderLogger m_logger;
    kelvo::IStreamerFactory* m_streamers = nullptr;
    std::unique_ptr<kelvo::Streamer> m_streamer;
    QString m_format = QStringLiteral("Test");
    bool m_active = false;
};

// The procedure kInfo hands to the host for making an instance; it ignores its second argument.
void create(kelvo::PluginInstancePtr* instance, std::intptr_t)
{
    *instance = std::make_shared<TestPluginEncoder>();
}

const PluginInfo kInfo{"Test plug-in", "An encoder plug-in built for the tests", 0x0123,
                       "{7E57E7C0-0000-4000-8000-00000000000A}", &create};

// The host reaches kInfo only through this procedure: by the exported name GetPluginInfo, or, when
// KELVO_AS_PACKAGE is set, by the slot RegisterPackage fills.
const PluginInfo* info()
{
    return &kInfo;
}

} // namespace

#ifdef KELVO_AS_PACKAGE
// As a package, the library exports no info procedure by name; it writes the procedure into the
// slot the host passes.
extern "C" __attribute__((visibility("default"))) void RegisterPackage(PluginInfoProc* slot)
{
    *slot = &info;
}
#else
extern "C" __attribute__((visibility("default"))) const PluginInfo* GetPluginInfo()
{
    return info();
}
#endif
