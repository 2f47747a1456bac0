#pragma once

#include "platform/core/Error.h"

#include <QString>
#include <cstdint>

namespace kelvo {

// Result codes the media runtime reports; callers compare against these and
// show them in hexadecimal.
namespace wmhr {
constexpr std::uint32_t kFail = 0x80004005;              // unspecified failure
constexpr std::uint32_t kUnexpected = 0x8000FFFF;        // unexpected failure
constexpr std::uint32_t kInvalidArg = 0x80070057;        // an argument is out of range
constexpr std::uint32_t kAccessDenied = 0x80070005;      // the server refused the login
constexpr std::uint32_t kInvalidConnection = 0x80072EE6; // not a usable address
constexpr std::uint32_t kCannotConnect = 0xC00D0035;     // the server did not answer
constexpr std::uint32_t kBadTemplate = 0xC00D151A;       // template publishing point invalid
constexpr std::uint32_t kInvalidProfile = 0xC00D0BC6;    // the profile text is not a profile
constexpr std::uint32_t kCodecUnavailable = 0xC00D0BC2;  // the codec cannot make that format
constexpr std::uint32_t kPortInUse = 0xC00D0044;         // the network port cannot be opened
} // namespace wmhr

// A failure of the media runtime: its result code and, for the log and the
// operator, what went wrong in words.
class WmFailure : public Error
{
public:
    WmFailure(std::uint32_t hr, const QString& reason) : Error(reason), m_hr(hr) {}
    std::uint32_t hr() const noexcept { return m_hr; }

private:
    std::uint32_t m_hr;
};

} // namespace kelvo
