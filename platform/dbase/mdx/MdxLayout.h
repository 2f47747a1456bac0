#pragma once

#include <QtGlobal>

// Byte positions of the dBASE IV production index, shared by its reader and writer.
namespace kelvo::mdxlayout {

// Every position in the file counts 512-byte pages; a node or tag header takes one block.
constexpr int kPageSize = 512;
constexpr int kPagesPerBlock = 2;
constexpr int kBlockSize = kPageSize * kPagesPerBlock;
// The file header and the tag table fill the first four pages.
constexpr quint32 kHeaderPages = 4;

constexpr quint8 kVersion = 2;

// File header
constexpr int kVersionAt = 0;
constexpr int kCreatedAt = 1;
constexpr int kDataFileNameAt = 4;
constexpr int kDataFileNameLength = 16;
constexpr int kBlockPagesAt = 20;
constexpr int kBlockBytesAt = 22;
constexpr int kProductionFlagAt = 24;
constexpr int kTagSlotsAt = 25;
constexpr int kTagEntryLengthAt = 26;
constexpr int kTagsInUseAt = 28;
constexpr int kNextTagAt = 30;
constexpr int kHeaderMarkAt = 31;
constexpr quint8 kHeaderMark = 0x1b;
constexpr int kPageCountAt = 32;
constexpr int kFirstFreePageAt = 36;
constexpr int kBlocksAvailableAt = 40;
constexpr int kUpdatedAt = 44;
// The suite's stamp (MdxStamp), in the unused rest of the first page.
constexpr int kStampAt = 48;
constexpr char kStampMark[4] = {'K', 'L', 'V', '1'};
constexpr int kStampChangeCountAt = 52;
constexpr int kStampRecordCountAt = 56;
constexpr int kStampLiveRowsAt = 60;

// Tag table. The 32 bytes before it anchor the tree of tag names: their greater-than
// thread names the first tag.
constexpr int kTagTreeAnchorAt = 512 + 17;
constexpr int kTagTableAt = 544;
constexpr int kTagSlots = 48;
constexpr int kTagEntryLength = 32;
constexpr int kMaxTags = 47;
constexpr int kEntryHeaderPageAt = 0;
constexpr int kEntryNameAt = 4;
constexpr int kTagNameLength = 11;
constexpr int kEntryKeyFormatAt = 15;
constexpr int kEntryLeftThreadAt = 16;
constexpr int kEntryRightThreadAt = 17;
constexpr int kEntryBackThreadAt = 18;
constexpr int kEntryMarkAt = 19;
constexpr quint8 kEntryMark = 0x02;
constexpr int kEntryKeyTypeAt = 20;

// Tag header
constexpr int kRootPageAt = 0;
constexpr int kTagPageCountAt = 4;
constexpr int kKeyFormatAt = 8;
constexpr int kKeyTypeAt = 9;
constexpr int kTagMarkAt = 11;
constexpr quint8 kTagMark = 0x1b;
constexpr int kKeyLengthAt = 12;
constexpr int kMaxKeysAt = 14;
constexpr int kSecondaryKeyTypeAt = 16;
constexpr int kKeyItemLengthAt = 18;
constexpr int kSerialNumberAt = 20;
constexpr int kUniqueFlagAt = 23;
constexpr int kExpressionAt = 24;
constexpr int kExpressionLength = 220;
constexpr int kHasKeysAt = 246;
constexpr int kFirstLeafAt = 248;
constexpr int kLastLeafAt = 252;
constexpr int kTagDateAt = 257;
constexpr int kFieldKeyAt = 480;

// Key format bits; dBASE sets the field bit on every tag.
constexpr quint8 kFormatDescending = 0x08;
constexpr quint8 kFormatField = 0x10;
constexpr quint8 kFormatUnique = 0x40;

// Node: key count, the previous node of the same level, then the key items. An item is
// the record number (leaf) or the child's page (interior) followed by the key; an interior
// node holds one child more than keys, so a leaf is a node whose pointer after its last
// key is zero.
constexpr int kNodeKeyCountAt = 0;
constexpr int kNodePreviousAt = 4;
constexpr int kNodeItemsAt = 8;

constexpr int kMaxCharacterKeyLength = 100;
constexpr int kNumericKeyLength = 12;
constexpr int kDateKeyLength = 8;

constexpr int keyItemLength(int keyLength)
{
    return 4 + (keyLength + 3) / 4 * 4;
}

// Leaves room for the pointer after the last item in every node.
constexpr int maxKeysPerNode(int keyLength)
{
    return (kBlockSize - kNodeItemsAt - 4) / keyItemLength(keyLength);
}

} // namespace kelvo::mdxlayout
