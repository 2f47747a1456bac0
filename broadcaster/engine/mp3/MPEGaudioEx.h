#pragma once

#include <QString>
#include <cstdint>

namespace kelvo {

// A decoded MPEG audio frame header (MPEG-1, 2 and 2.5, Layers I to III)
// and where the frame was found.
struct MPEGFrameInfo
{
    bool Found = false;
    std::int32_t Position = 0;
    std::uint16_t Size = 0;
    bool Xing = false;
    std::uint8_t Header[4] = {};
    std::uint8_t VersionID = 0; // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
    std::uint8_t LayerID = 0;   // 1 Layer III, 2 Layer II, 3 Layer I
    std::uint8_t ProtectionBit = 0;
    std::uint16_t BitRateID = 0;
    std::uint16_t SampleRateID = 0;
    std::uint8_t PaddingBit = 0;
    std::uint8_t PrivateBit = 0;
    std::uint8_t ModeID = 0; // 3 mono
    std::uint8_t ModeExtensionID = 0;
    std::uint8_t CopyrightBit = 0;
    std::uint8_t OriginalBit = 0;
    std::uint8_t EmphasisID = 0;
};

// A Xing or VBRI header inside a found frame.
struct VBRData
{
    bool Found = false;
    QString ID;
    std::uint32_t Frames = 0;
    std::uint32_t Bytes = 0;
    std::uint8_t Scale = 0;
    QString VendorID;
};

// Throw kelvo::Error when fewer than 4 bytes are given.
bool IsFrameHeader(const std::uint8_t* bytes, std::int64_t length);
void DecodeHeader(const std::uint8_t* bytes, std::int64_t length, MPEGFrameInfo& info);
// Bit rate and sample rate of the decoded header, 0 when not valid.
int FrameBitRate(const MPEGFrameInfo& info);
int FrameSampleRate(const MPEGFrameInfo& info);
// The frame's length in bytes, 0 for a header that is not valid.
int GetFrameLength(const MPEGFrameInfo& info);
// Where a VBR header sits in the frame.
int GetVBRDataOffset(const MPEGFrameInfo& info);
// Whether the 6 bytes at position are all zero; throws kelvo::Error when
// position + 5 reaches the end.
bool IsXing(std::int64_t position, const std::uint8_t* data, std::int64_t length);
void ReadVBRData(std::int64_t position, const std::uint8_t* data, std::int64_t length,
                 VBRData& vbr);
// The first frame whose header is valid and is followed, one frame length
// later, by another valid header. Never throws.
void FindFrame(const std::uint8_t* data, std::int64_t length, VBRData& vbr, MPEGFrameInfo& info);

} // namespace kelvo
