/*
 * Forwards pipeline data and level reads to the encoders reached through m_wrapper.
 */
#include "broadcaster/shell/EncoderSide.h"

namespace kelvo {

void EncoderSide::PipelineData(const std::uint8_t* data, std::int32_t size)
{
    m_wrapper->Encoders().PipelineData(data, size);
}

void EncoderSide::GetLevels(double& left, double& right)
{
    m_wrapper->Encoders().VUMeter().GetLevels(left, right);
}

} // namespace kelvo
