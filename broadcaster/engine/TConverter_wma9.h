#pragma once

#include "broadcaster/engine/TConverter.h"
#include "broadcaster/engine/TWMEncoder.h"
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
    TConverter_wma9(Clock& clock, const QString& archiveFolder);
    ~TConverter_wma9() override;

    // Throws kelvo::Error when the stored profile cannot be loaded.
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

protected:
    void DoOpen() override;
    void DoClose() override;

private:
    WmProfileManager& profileManager();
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
};

} // namespace kelvo
