#pragma once

#include "broadcaster/engine/encoder/IEncoder.h"

#include <QByteArray>
#include <mutex>

namespace kelvo {

// An encoder entry whose plug-in could not take its settings. It stays in
// the list as a row that never starts and says why, and it writes the
// settings back exactly as they were read, so nothing of the entry is lost.
class UnloadedEncoder final : public IEncoder
{
public:
    static constexpr const char* kStatus = "Disabled";

    // info: the plug-in's record, copied; settings: the entry's section text.
    UnloadedEncoder(const PluginInfo& info, QString settings, QString reason);

    const QString& reason() const { return m_reason; }
    // Another attempt failed: keeps the settings it was given and its reason.
    void Refused(QString settings, QString reason);

    bool IsActive() override { return false; }
    QString GetStatus() override;
    QString GetStatusText() override;
    QString GetFormat() override;
    EncoderLogger GetLogger() override;
    void SetLogger(EncoderLogger logger) override;
    void SetIndex(int index) override;
    const PluginInfo& GetPluginInfo() override { return m_info; }
    // Keeps the section as it is; taking it into use is the list's business.
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    void Log(const QString& text, int level) override;
    void SongChange(ISongInfo&) override {}
    void WriteScript(const QString&, const QString&) override {}
    void Encode(const std::uint8_t*, std::int32_t) override {}
    // Never starts: throws the reason (the list's Start all passes it by).
    void Start(const TPCMFormat& format) override;
    void Stop() override {}
    void Lock() override { m_lock.lock(); }
    void Unlock() override { m_lock.unlock(); }

private:
    std::recursive_mutex m_lock;
    const QByteArray m_name;
    const QByteArray m_description;
    const QByteArray m_guid;
    const PluginInfo m_info;
    QString m_settings;
    QString m_reason;
    EncoderLogger m_logger;
    int m_index = 0;
};

} // namespace kelvo
