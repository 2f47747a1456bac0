/*
 * Adapts the encoder wrapper to the core's encoder interface: settings and start-up go to the
 * wrapper itself, and everything else goes to the encoder list it holds.
 */
#pragma once

#include "broadcaster/engine/TEncoders_wrapper.h"
#include "broadcaster/shell/core/IEncoderSide.h"

namespace kelvo {

// The encoder plug-ins and the encoder list as the core sees them.
class EncoderSide final : public IEncoderSide
{
public:
    // Takes sole ownership of the wrapper; every member dereferences it, so the wrapper passed in
    // must not be null.
    explicit EncoderSide(std::unique_ptr<TEncoders_wrapper> wrapper) : m_wrapper(std::move(wrapper))
    {
    }
    void Load(IConfigDoc& qorSection) override { m_wrapper->Load(qorSection); }
    void Save(IConfigDoc& qorSection) override { m_wrapper->Save(qorSection); }
    void Startup() override { m_wrapper->Startup(); }
    void PipelineData(const std::uint8_t* data, std::int32_t size) override;
    void SongChange(ISongInfo& song) override { m_wrapper->Encoders().SongChange(song); }
    void GetLevels(double& left, double& right) override;
    void WriteScript(const QString& key, const QString& value) override;
    bool GetRecording() const override { return m_wrapper->Encoders().GetRecording(); }
    void SetRecording(bool on) override { m_wrapper->Encoders().SetRecording(on); }
    // The list lives inside the wrapper, so the pointer is valid only while this object lives.
    TEncoderList* EncoderList() override { return &m_wrapper->Encoders(); }

    TEncoders_wrapper& wrapper() { return *m_wrapper; }

private:
    std::unique_ptr<TEncoders_wrapper> m_wrapper;
};

} // namespace kelvo
