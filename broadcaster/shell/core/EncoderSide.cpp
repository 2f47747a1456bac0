/*
 * Forwards pipeline audio, level readings and script commands to the encoder list that the wrapper
 * holds, reaching it through the wrapper on each call.
 */
#include "broadcaster/shell/core/EncoderSide.h"

namespace kelvo {

void EncoderSide::PipelineData(const std::uint8_t* data, std::int32_t size)
{
    m_wrapper->Encoders().PipelineData(data, size);
}

void EncoderSide::GetLevels(double& left, double& right)
{
    m_wrapper->Encoders().VUMeter().GetLevels(left, right);
}

void EncoderSide::WriteScript(const QString& key, const QString& value)
{
    m_wrapper->Encoders().WriteScript(key, value);
}

} // namespace kelvo
