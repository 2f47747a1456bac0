#pragma once

#include "broadcaster/engine/encoder/TConverter.h"
#include "broadcaster/engine/wma/TWMEncoder.h"
#include "broadcaster/model/KeptNumbers.h"
#include "platform/core/Clock.h"
#include "platform/winmedia/WmProfile.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace kelvo {

class WmProfileManager;

// The Windows Media Audio converter: keeps the writer's settings and the
// profile, and hands the PCM to the writer, whose own outputs carry the
// stream. It gives back no encoded bytes.
class TConverter_wma9 final : public TConverter
{
public:
    static constexpr std::int64_t kHighestPort = 65535;

    TConverter_wma9(Clock& clock, const QString& archiveFolder);
    ~TConverter_wma9() override;

    // Throws kelvo::Error when the stored profile cannot be loaded. A
    // "Pull_Port" that is no port is refused (see RefusedPort).
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    QString GetLastError() const override;
    // Always false: the writer's outputs carry the stream.
    bool Encode(const std::uint8_t* data, std::int32_t size, IChunkPtr& out) override;

    // Dropped unless Scripting is on.
    void WriteScript(const QString& type, const QString& command);
    // Completes a push connection under way; see TWMEncoder::Poll.
    void Poll();

    TWMEncoder& writer() { return *m_writer; }
    const TWMEncoder& writer() const { return *m_writer; }
    bool scripting() const { return m_scripting; }
    QString curFilename() const { return m_curFilename; }
    // Why the stored "Pull_Port" was refused; empty when it was taken. The
    // stored text is saved back as it was, and pull distribution cannot
    // start until a port is set.
    QString RefusedPort() const;

protected:
    void DoOpen() override;
    void DoClose() override;

private:
    WmProfileManager& profileManager();
    void loadPort(IConfigDoc& section);
    void updateName();

    Clock& m_clock;
    QString m_archiveFolder;
    std::unique_ptr<TWMEncoder> m_writer;
    std::unique_ptr<WmProfileManager> m_profileManager;

    bool m_scripting = false;
    bool m_mustArchiveStream = false;
    QString m_archiveFile;
    int m_splitType = 0;
    QString m_curFilename;
    std::uint32_t m_bufferWindow = 0;
    std::uint32_t m_scriptBitrate = 0;
    // The stored "Pull_Port" text when it is no port.
    QString m_refusedPort;
    KeptNumbers m_kept;
};

} // namespace kelvo
