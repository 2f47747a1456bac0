/*
 * Parses a production index through a block source. The constructor reads and checks the four
 * header pages and then each tag's header block; the walks fetch tree nodes page by page as they
 * need them. Every page read goes through blockAt, which refuses header pages and short reads, and
 * tree nodes also go through nodeAt, which bounds the key count by the block size, so a malformed
 * file raises the damaged error instead of reading past a block. readHeader must run before
 * readTags, which needs the block size.
 */
#include "platform/dbase/mdx/MdxReader.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Error.h"
#include "platform/dbase/mdx/MdxLayout.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace kelvo {

using namespace mdxlayout;

namespace {

QDate getDate(const char* at)
{
    // Three bytes: years since 1900, month, day. An impossible combination gives an invalid QDate.
    return QDate(1900 + quint8(at[0]), quint8(at[1]), quint8(at[2]));
}

QByteArray zeroTerminated(const char* at, int maxLength)
{
    // The field runs to its first zero byte, or its whole length when it has none.
    const void* end = std::memchr(at, '\0', size_t(maxLength));
    return QByteArray(at, end ? static_cast<const char*>(end) - at : maxLength);
}

// Deep enough for any file that fits on a disk; a deeper walk means a loop in the tree.
constexpr int kMaxDepth = 64;

} // namespace

MdxReader::MdxReader(QByteArray fileBytes, QString fileName)
    : MdxReader(
          [bytes = std::move(fileBytes)](qint64 offset, qint64 length) {
              // The lambda owns the bytes. A read starting past the end gives an empty view, and
              // one that runs over is cut short, which blockAt then reports as damage.
              return offset >= bytes.size() ? QByteArrayView()
                                            : QByteArrayView(bytes).sliced(
                                                  offset, std::min(length, bytes.size() - offset));
          },
          std::move(fileName))
{
}

MdxReader::MdxReader(BlockSource source, QString fileName)
    : m_source(std::move(source)), m_fileName(std::move(fileName))
{
    readHeader();
    readTags();
}

MdxReader MdxReader::open(const QString& path)
{
    return MdxReader(readWholeFile(path), QFileInfo(path).fileName());
}

int MdxReader::tagIndex(const QString& name) const
{
    for (size_t i = 0; i < m_tags.size(); ++i)
        if (m_tags[i].definition.name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void MdxReader::damaged(const QString& what) const
{
    const QString name = m_fileName.isEmpty() ? QStringLiteral("The index file") : m_fileName;
    throw Error(QStringLiteral("%1 is damaged: %2.").arg(name, what));
}

const char* MdxReader::blockAt(quint32 page) const
{
    // Positions count 512-byte pages but a block spans blockSize bytes. Pages 0 to 3 hold the
    // header, so a tag or tree pointer into them is damage.
    const QByteArrayView block =
        page < kHeaderPages ? QByteArrayView()
                            : m_source(qint64(page) * kPageSize, qint64(m_header.blockSize));
    if (block.size() < m_header.blockSize)
        damaged(QStringLiteral("page %1 lies outside the file").arg(page));
    return block.data();
}

MdxReader::Node MdxReader::nodeAt(const MdxTagInfo& tag, quint32 page) const
{
    // The most items a block could hold, so any key count above it is damage: with 1024-byte
    // blocks and 16-byte items that is (1024 - 8) / 16 = 63.
    const int itemsFit = (m_header.blockSize - kNodeItemsAt) / tag.keyItemLength;
    const char* node = blockAt(page);
    const quint32 keyCount = readLe32(node + kNodeKeyCountAt);
    if (keyCount > quint32(itemsFit))
        damaged(QStringLiteral("page %1 of tag %2 claims %3 keys")
                    .arg(page)
                    .arg(tag.definition.name)
                    .arg(keyCount));
    const int pointerAt = kNodeItemsAt + int(keyCount) * tag.keyItemLength;
    // The pointer after the last key decides the node kind. When no four bytes remain after a full
    // node, the node counts as a leaf.
    return {node, keyCount, pointerAt + 4 <= m_header.blockSize && readLe32(node + pointerAt) != 0};
}

void MdxReader::readHeader()
{
    m_headerPages = m_source(0, qint64(kHeaderPages) * kPageSize).toByteArray();
    if (m_headerPages.size() < qsizetype(kHeaderPages) * kPageSize)
        damaged(QStringLiteral("it is too short for an index header"));
    const char* h = m_headerPages.constData();
    m_header.version = quint8(h[kVersionAt]);
    m_header.created = getDate(h + kCreatedAt);
    m_header.updated = getDate(h + kUpdatedAt);
    m_header.dataFileName =
        cp1252::decode(zeroTerminated(h + kDataFileNameAt, kDataFileNameLength));
    m_header.pagesPerBlock = int(readLe16(h + kBlockPagesAt));
    m_header.blockSize = int(readLe16(h + kBlockBytesAt));
    m_header.production = h[kProductionFlagAt] != 0;
    m_header.pageCount = readLe32(h + kPageCountAt);
    m_header.firstFreePage = readLe32(h + kFirstFreePageAt);
    m_header.blocksAvailable = readLe32(h + kBlocksAvailableAt);
    // The stamp is read only when its four mark bytes match; otherwise stamp stays empty.
    if (std::memcmp(h + kStampAt, kStampMark, sizeof kStampMark) == 0)
        m_header.stamp =
            MdxStamp{readLe32(h + kStampChangeCountAt), readLe32(h + kStampRecordCountAt),
                     readLe32(h + kStampLiveRowsAt)};
    // Checked here because every later block read and node bound depends on blockSize. The version
    // and page counts are taken as read.
    if (m_header.blockSize < kPageSize || m_header.blockSize % kPageSize != 0)
        damaged(
            QStringLiteral("its block size %1 is not a multiple of 512").arg(m_header.blockSize));
    if (quint8(h[kTagEntryLengthAt]) != kTagEntryLength)
        damaged(QStringLiteral("its tag table entries are not 32 bytes long"));
}

void MdxReader::readTags()
{
    const char* h = m_headerPages.constData();
    const int count = int(readLe16(h + kTagsInUseAt));
    // 47 entries of 32 bytes starting at offset 544 end exactly at byte 2048, the end of the
    // header pages, so any count that passes stays inside m_headerPages.
    if (count > kMaxTags)
        damaged(QStringLiteral("it claims %1 tags").arg(count));
    for (int t = 0; t < count; ++t) {
        const char* entry = h + kTagTableAt + t * kTagEntryLength;
        MdxTagInfo tag;
        tag.headerPage = readLe32(entry + kEntryHeaderPageAt);
        tag.definition.name =
            cp1252::decode(zeroTerminated(entry + kEntryNameAt, kTagNameLength)).trimmed();
        const char* tagHeader = blockAt(tag.headerPage);
        const char type = tagHeader[kKeyTypeAt];
        if (type != 'C' && type != 'N' && type != 'D')
            damaged(QStringLiteral("tag %1 has the unknown key type %2")
                        .arg(tag.definition.name)
                        .arg(quint8(type)));
        tag.definition.keyType = MdxKeyType(type);
        tag.definition.keyLength = int(readLe16(tagHeader + kKeyLengthAt));
        const quint8 format = quint8(tagHeader[kKeyFormatAt]);
        tag.definition.descending = format & kFormatDescending;
        // Either the format bit or the tag header's unique byte makes the tag unique.
        tag.definition.unique = (format & kFormatUnique) || tagHeader[kUniqueFlagAt] != 0;
        tag.definition.expression =
            cp1252::decode(zeroTerminated(tagHeader + kExpressionAt, kExpressionLength)).trimmed();
        tag.rootPage = readLe32(tagHeader + kRootPageAt);
        tag.maxKeysPerNode = int(readLe16(tagHeader + kMaxKeysAt));
        tag.keyItemLength = int(readLe16(tagHeader + kKeyItemLengthAt));
        // These bounds keep every item within one block: a key fits its item after the 4-byte
        // pointer, and at least one item fits after the 8-byte node header.
        if (tag.definition.keyLength < 1 || tag.keyItemLength < 4 + tag.definition.keyLength ||
            kNodeItemsAt + tag.keyItemLength > m_header.blockSize)
            damaged(QStringLiteral("tag %1 has keys of %2 bytes in items of %3")
                        .arg(tag.definition.name)
                        .arg(tag.definition.keyLength)
                        .arg(tag.keyItemLength));
        m_tags.push_back(tag);
    }
}

void MdxReader::forEachKey(
    int tagIndex, const std::function<void(QByteArrayView key, quint32 recordNumber)>& visit) const
{
    const MdxTagInfo& tag = m_tags.at(size_t(tagIndex));
    const int itemLength = tag.keyItemLength;
    const int keyLength = tag.definition.keyLength;

    struct Frame
    {
        QByteArray node; // a copy: the source may reuse its memory
        quint32 next;    // the child to visit next
        quint32 children;
    };
    std::vector<Frame> stack;
    // A tree visits each node once; nodes shared between branches would multiply the walk.
    std::unordered_set<quint32> entered;
    // Leaves are visited at once, using the source's view before any other read. Only interior
    // nodes are copied onto the stack, so the stack holds one frame per interior level of the
    // current path.
    auto enter = [&](quint32 page) {
        if (stack.size() >= size_t(kMaxDepth))
            damaged(QStringLiteral("tag %1 has a loop in its tree").arg(tag.definition.name));
        if (!entered.insert(page).second)
            damaged(
                QStringLiteral("tag %1 reaches page %2 twice").arg(tag.definition.name).arg(page));
        const auto [node, keyCount, interior] = nodeAt(tag, page);
        if (!interior) {
            for (quint32 i = 0; i < keyCount; ++i) {
                const char* item = node + kNodeItemsAt + i * itemLength;
                visit(QByteArrayView(item + 4, keyLength), readLe32(item));
            }
            return;
        }
        // An interior node with keyCount keys has keyCount + 1 children, the last one in the
        // pointer slot after the keys.
        stack.push_back({QByteArray(node, m_header.blockSize), 0, keyCount + 1});
    };

    enter(tag.rootPage);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.children) {
            stack.pop_back();
            continue;
        }
        // Child pointers sit in the first four bytes of each item, so child n is read at item n.
        // Visiting the children in order yields the keys from left to right.
        const quint32 child =
            readLe32(frame.node.constData() + kNodeItemsAt + frame.next * itemLength);
        ++frame.next;
        enter(child);
    }
}

std::vector<MdxKey> MdxReader::keys(int tag) const
{
    std::vector<MdxKey> result;
    // Each key is copied, because the view stays valid only until the next read.
    forEachKey(tag, [&](QByteArrayView key, quint32 recordNumber) {
        result.push_back({key.toByteArray(), recordNumber});
    });
    return result;
}

std::optional<quint32> MdxReader::firstRecordNumber(int tagIndex) const
{
    const MdxTagInfo& tag = m_tags.at(size_t(tagIndex));
    quint32 page = tag.rootPage;
    // Follows the first child pointer down. kMaxDepth bounds the descent in place of a set of
    // entered pages.
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const auto [node, keyCount, interior] = nodeAt(tag, page);
        if (!interior)
            return keyCount == 0 ? std::nullopt
                                 : std::optional<quint32>(readLe32(node + kNodeItemsAt));
        page = readLe32(node + kNodeItemsAt);
    }
    damaged(QStringLiteral("tag %1 has a loop in its tree").arg(tag.definition.name));
}

} // namespace kelvo
