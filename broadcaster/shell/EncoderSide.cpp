#include "broadcaster/shell/EncoderSide.h"

namespace kelvo {

void EncoderSide::PipelineData(const char* data, int bytes)
{
    m_wrapper->Encoders().PipelineData(reinterpret_cast<const std::uint8_t*>(data), bytes);
}

void EncoderSide::GetLevels(double& left, double& right)
{
    m_wrapper->Encoders().VUMeter().GetLevels(left, right);
}

} // namespace kelvo
