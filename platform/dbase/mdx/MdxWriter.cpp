/*
 * Lays out a complete production index from tags added with their keys and streams it to a sink
 * page after page. layOut first plans every tag: it sorts the keys, sizes each tree level and
 * assigns pages, so the file header can list each tag's header page and the total page count
 * before anything else is sent. It then writes the header pages and, for each tag, its header
 * block followed by its nodes (leaves first, root last) through one reused 256-block buffer. build
 * collects the stream in memory; write sends it to an AtomicFile and commits it.
 */
#include "platform/dbase/mdx/MdxWriter.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Error.h"
#include "platform/dbase/mdx/MdxKeyCodec.h"
#include "platform/dbase/mdx/MdxKeySort.h"
#include "platform/dbase/mdx/MdxLayout.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <functional>

namespace kelvo {

using namespace mdxlayout;

namespace {

void putDate(char* at, QDate date)
{
    // The year is stored as an offset from 1900 in one byte, the form getDate reads back.
    at[0] = char(date.year() - 1900);
    at[1] = char(date.month());
    at[2] = char(date.day());
}

// How many nodes each level of a tree over count keys holds, leaves first; an empty
// tree is one empty leaf.
std::vector<qsizetype> levelSizes(qsizetype count, int maxKeys)
{
    std::vector<qsizetype> sizes;
    // A full interior node of maxKeys keys has maxKeys + 1 children, hence the second divisor.
    // With 100 keys and 63 keys per node the sizes are 2 leaves, then (2 + 63) / 64 = 1 root; no
    // keys still give one leaf.
    qsizetype nodes = std::max<qsizetype>(1, (count + maxKeys - 1) / maxKeys);
    sizes.push_back(nodes);
    while (nodes > 1) {
        nodes = (nodes + maxKeys) / (maxKeys + 1);
        sizes.push_back(nodes);
    }
    return sizes;
}

// Spreads items over nodes so that their sizes differ by one at most.
qsizetype shareOf(qsizetype items, qsizetype nodes, qsizetype node)
{
    // Earlier nodes take the remainder: 101 items over 2 nodes gives 51, then 50.
    return items / nodes + (node < items % nodes ? 1 : 0);
}

// Hands the file on in slices as it is laid out, page after page, so a large index never
// sits in memory whole.
class PageOutput
{
public:
    using Sink = std::function<void(const QByteArray& bytes)>;

    explicit PageOutput(Sink sink)
        : m_sink(std::move(sink)), m_buffer(kBufferSize, Qt::Uninitialized)
    {
    }

    // The next bytes of the file, zeroed.
    char* take(int bytes)
    {
        // A flush sends the buffer and then reuses it, so each taken region must be filled before
        // the next take. No single take may exceed the buffer's 256 blocks.
        if (m_used + bytes > m_buffer.size())
            flush();
        char* at = m_buffer.data() + m_used;
        std::memset(at, 0, size_t(bytes));
        m_used += bytes;
        return at;
    }

    void flush()
    {
        // fromRawData hands over a view of the buffer without copying, so the sink must copy
        // whatever it keeps.
        if (m_used > 0)
            m_sink(QByteArray::fromRawData(m_buffer.constData(), m_used));
        m_used = 0;
    }

private:
    static constexpr qsizetype kBufferSize = 256 * kBlockSize;

    Sink m_sink;
    QByteArray m_buffer;
    qsizetype m_used = 0;
};

class TreeWriter
{
public:
    TreeWriter(PageOutput& out, const MdxKeyList& keys, const std::vector<quint32>& order,
               int itemLength)
        : m_out(out), m_keys(keys), m_order(order), m_itemLength(itemLength)
    {
    }

    // Writes the nodes, leaves first and the root last, from firstPage on.
    void write(quint32 firstPage, const std::vector<qsizetype>& sizes)
    {
        quint32 page = firstPage;
        // Each node of the level below: its page and the position of its subtree's last key.
        std::vector<std::pair<quint32, qsizetype>> below;
        const qsizetype count = qsizetype(m_order.size());
        qsizetype next = 0;
        for (qsizetype node = 0; node < sizes[0]; ++node) {
            const qsizetype share = shareOf(count, sizes[0], node);
            char* block = m_out.take(kBlockSize);
            writeLe32(block + kNodeKeyCountAt, quint32(share));
            // Nodes occupy consecutive blocks, so the previous node of a level is the block just
            // before it. The root, written last, ends the tag.
            writeLe32(block + kNodePreviousAt, node > 0 ? page - kPagesPerBlock : 0);
            for (qsizetype i = 0; i < share; ++i) {
                const quint32 index = m_order[size_t(next + i)];
                putItem(block, i, m_keys.recordNumber(index), index);
            }
            next += share;
            // The position in order of the subtree's last key in tag order; the parent uses that
            // key as the separator for this child.
            below.emplace_back(page, next - 1);
            page += kPagesPerBlock;
        }
        for (size_t level = 1; level < sizes.size(); ++level) {
            std::vector<std::pair<quint32, qsizetype>> current;
            qsizetype child = 0;
            for (qsizetype node = 0; node < sizes[level]; ++node) {
                const qsizetype children = shareOf(qsizetype(below.size()), sizes[level], node);
                char* block = m_out.take(kBlockSize);
                // The key count is the number of children minus one, matching the reader's rule
                // that keyCount + 1 children follow.
                writeLe32(block + kNodeKeyCountAt, quint32(children - 1));
                writeLe32(block + kNodePreviousAt, node > 0 ? page - kPagesPerBlock : 0);
                for (qsizetype i = 0; i < children; ++i) {
                    const auto& [childPage, lastKey] = below[size_t(child + i)];
                    // The last child carries no key: everything above the keys goes there.
                    if (i + 1 < children)
                        putItem(block, i, childPage, m_order[size_t(lastKey)]);
                    else
                        writeLe32(block + kNodeItemsAt + i * m_itemLength, childPage);
                }
                // The node passes up its last child's last key, so a grandparent's separators are
                // likewise the last keys of whole subtrees.
                current.emplace_back(page, below[size_t(child + children - 1)].second);
                child += children;
                page += kPagesPerBlock;
            }
            below = std::move(current);
        }
    }

private:
    void putItem(char* block, qsizetype item, quint32 pointer, quint32 keyIndex)
    {
        char* at = block + kNodeItemsAt + item * m_itemLength;
        writeLe32(at, pointer);
        // Copies keyLength bytes; the item's padding up to a multiple of four stays zero from
        // take.
        std::memcpy(at + 4, m_keys.keyData(keyIndex), size_t(m_keys.keyLength()));
    }

    PageOutput& m_out;
    const MdxKeyList& m_keys;
    const std::vector<quint32>& m_order;
    int m_itemLength;
};

// Tags form a binary tree by name in the tag table, built in the order they were added:
// each entry names its lesser and greater subtrees and its parent (1-based, 0 for none).
struct Threads
{
    quint8 less = 0;
    quint8 greater = 0;
    quint8 parent = 0;
};

std::vector<Threads> tagThreads(const std::vector<QByteArray>& names)
{
    std::vector<Threads> threads(names.size());
    for (size_t i = 1; i < names.size(); ++i) {
        size_t at = 0;
        for (;;) {
            // Plain binary-search-tree insertion by byte order of the names, in the order added,
            // so the first tag is the root. With B, A, C added, B's less link is 2 and its greater
            // link is 3, and both of those entries name parent 1.
            quint8& link = names[i] < names[at] ? threads[at].less : threads[at].greater;
            if (link == 0) {
                // Links are 1-based so that 0 means none; at most 47 tags keep them within a byte.
                link = quint8(i + 1);
                threads[i].parent = quint8(at + 1);
                break;
            }
            at = size_t(link - 1);
        }
    }
    return threads;
}

void checkDefinition(const MdxTagDefinition& definition)
{
    const QString refusal = tagRefusal(definition);
    if (!refusal.isEmpty())
        throw Error(refusal);
}

bool isFieldName(const QString& expression)
{
    // A single identifier, optionally surrounded by whitespace, counts as a plain field expression
    // and sets the field-key byte of the tag header.
    static const QRegularExpression fieldName(QStringLiteral("^\\s*[A-Za-z_][A-Za-z0-9_]*\\s*$"));
    return fieldName.match(expression).hasMatch();
}

// Where a tag goes in the file and the shape of its tree.
struct TagPlan
{
    std::vector<quint32> order;
    std::vector<qsizetype> levels;
    quint32 headerPage = 0;
    quint32 rootPage = 0;
    int keyLength = 0;
    int maxKeys = 0;
};

TagPlan planTag(const MdxTagDefinition& definition, const MdxKeyList& keys, quint32 headerPage)
{
    TagPlan plan;
    plan.keyLength = keys.keyLength();
    // With 12-byte keys an item is 16 bytes, and a block holds (1024 - 8 - 4) / 16 = 63 keys.
    plan.maxKeys = maxKeysPerNode(plan.keyLength);
    plan.order = sortedKeyOrder(definition, keys);
    plan.levels = levelSizes(qsizetype(plan.order.size()), plan.maxKeys);
    plan.headerPage = headerPage;
    // Nodes follow the header block, one block each: a header at page 4 with two leaves and a root
    // puts them at pages 6, 8 and 10, and page 10 is the root.
    qsizetype nodes = 0;
    for (qsizetype levelNodes : plan.levels)
        nodes += levelNodes;
    // The root is the last node written.
    plan.rootPage = plan.headerPage + quint32(nodes * kPagesPerBlock);
    return plan;
}

void writeTagHeader(char* tagHeader, const MdxTagDefinition& definition, const TagPlan& plan,
                    QDate date)
{
    writeLe32(tagHeader + kRootPageAt, plan.rootPage);
    // The pages of the tag's nodes, from after its header to the root's end.
    writeLe32(tagHeader + kTagPageCountAt, plan.rootPage - plan.headerPage);
    tagHeader[kKeyFormatAt] = char(kFormatField | (definition.descending ? kFormatDescending : 0) |
                                   (definition.unique ? kFormatUnique : 0));
    tagHeader[kKeyTypeAt] = char(definition.keyType);
    tagHeader[kTagMarkAt] = char(kTagMark);
    writeLe16(tagHeader + kKeyLengthAt, quint32(plan.keyLength));
    writeLe16(tagHeader + kMaxKeysAt, quint32(plan.maxKeys));
    writeLe16(tagHeader + kSecondaryKeyTypeAt, definition.keyType == MdxKeyType::Date ? 1 : 0);
    writeLe16(tagHeader + kKeyItemLengthAt, quint32(keyItemLength(plan.keyLength)));
    tagHeader[kSerialNumberAt] = 1;
    tagHeader[kUniqueFlagAt] = char(definition.unique ? 1 : 0);
    const QByteArray expression = cp1252::encode(definition.expression.trimmed());
    // tagRefusal keeps the encoded expression below 220 bytes, so at least one zero byte follows
    // it, which the reader's zeroTerminated relies on.
    std::memcpy(tagHeader + kExpressionAt, expression.constData(), size_t(expression.size()));
    tagHeader[kHasKeysAt] = char(plan.order.empty() ? 0 : 1);
    const quint32 firstLeaf = plan.headerPage + kPagesPerBlock;
    writeLe32(tagHeader + kFirstLeafAt, firstLeaf);
    // Leaves are the first nodes written, so the last leaf lies (leaves - 1) blocks after the
    // first.
    writeLe32(tagHeader + kLastLeafAt, firstLeaf + quint32((plan.levels[0] - 1) * kPagesPerBlock));
    putDate(tagHeader + kTagDateAt, date);
    tagHeader[kFieldKeyAt] = char(isFieldName(definition.expression) ? 1 : 0);
}

} // namespace

QString tagRefusal(const MdxTagDefinition& definition)
{
    // A letter followed by up to nine letters, digits or underscores: 1 to 10 ASCII characters.
    // toLatin1 in writeFileHeader keeps them intact, and they fit the 11-byte name field with a
    // zero byte after.
    static const QRegularExpression validName(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,9}$"));
    if (!validName.match(definition.name).hasMatch())
        return QStringLiteral("\"%1\" is not a valid index tag name.").arg(definition.name);
    const QByteArray expression = cp1252::encode(definition.expression);
    // The length is measured in encoded bytes before trimming; a blank expression is refused.
    if (expression.trimmed().isEmpty() || expression.size() >= kExpressionLength)
        return QStringLiteral("Index tag %1 needs a key expression of 1 to %2 characters.")
            .arg(definition.name)
            .arg(kExpressionLength - 1);
    // Only character keys are length-checked; the other types pass whatever keyLength says.
    if (definition.keyType == MdxKeyType::Character &&
        (definition.keyLength < 1 || definition.keyLength > kMaxCharacterKeyLength))
        return QStringLiteral("Index tag %1: a character key is 1 to %2 bytes long.")
            .arg(definition.name)
            .arg(kMaxCharacterKeyLength);
    return {};
}

MdxWriter::MdxWriter(QString dataFileName, QDate date)
    : m_dataFileName(std::move(dataFileName)), m_date(date)
{
}

void MdxWriter::addTag(const MdxTagDefinition& definition, MdxKeyList keys)
{
    checkDefinition(definition);
    if (m_tags.size() >= size_t(kMaxTags))
        throw Error(QStringLiteral("A production index holds at most %1 tags.").arg(kMaxTags));
    for (const Tag& tag : m_tags)
        if (tag.definition.name.compare(definition.name, Qt::CaseInsensitive) == 0)
            throw Error(QStringLiteral("Index tag %1 is defined twice.").arg(definition.name));
    // The key list must have been built for this definition, with the stored length the definition
    // implies.
    if (keys.keyType() != definition.keyType ||
        keys.keyLength() != mdxkey::storedLength(definition.keyType, definition.keyLength))
        throw Error(QStringLiteral("The keys given for index tag %1 do not match its definition.")
                        .arg(definition.name));
    // Scans every key; a zero record number anywhere refuses the whole tag.
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (keys.recordNumber(i) == 0)
            throw Error(
                QStringLiteral("Index tag %1: record numbers start at 1.").arg(definition.name));
    MdxTagDefinition stored = definition;
    // Names are stored in upper case; the duplicate check above already ignores case.
    stored.name = definition.name.toUpper();
    m_tags.push_back({stored, std::move(keys)});
}

void MdxWriter::layOut(const std::function<void(const QByteArray& bytes)>& sink) const
{
    std::vector<TagPlan> plans;
    // Each tag starts right after the previous tag's root block, so after the loop pages is the
    // file's total page count.
    quint32 pages = kHeaderPages;
    for (const Tag& tag : m_tags) {
        plans.push_back(planTag(tag.definition, tag.keys, pages));
        pages = plans.back().rootPage + kPagesPerBlock;
    }
    std::vector<quint32> tagPages;
    for (const TagPlan& plan : plans)
        tagPages.push_back(plan.headerPage);
    PageOutput out(sink);
    // The header pages are taken first and filled before any tag block is taken, as PageOutput
    // requires.
    writeFileHeader(out.take(int(kHeaderPages) * kPageSize), pages, tagPages);
    for (size_t t = 0; t < m_tags.size(); ++t) {
        const TagPlan& plan = plans[t];
        const int itemLength = keyItemLength(plan.keyLength);
        writeTagHeader(out.take(kBlockSize), m_tags[t].definition, plan, m_date);
        TreeWriter(out, m_tags[t].keys, plan.order, itemLength)
            .write(plan.headerPage + kPagesPerBlock, plan.levels);
    }
    // Sends whatever is still buffered; without this the last pages would never reach the sink.
    out.flush();
}

void MdxWriter::writeFileHeader(char* header, quint32 pages,
                                const std::vector<quint32>& tagPages) const
{
    header[kVersionAt] = char(kVersion);
    putDate(header + kCreatedAt, m_date);
    const QByteArray dataName = cp1252::encode(m_dataFileName).left(kDataFileNameLength);
    std::memcpy(header + kDataFileNameAt, dataName.constData(), size_t(dataName.size()));
    writeLe16(header + kBlockPagesAt, kPagesPerBlock);
    writeLe16(header + kBlockBytesAt, kBlockSize);
    header[kProductionFlagAt] = 1;
    header[kTagSlotsAt] = char(kTagSlots);
    header[kTagEntryLengthAt] = char(kTagEntryLength);
    writeLe16(header + kTagsInUseAt, quint32(m_tags.size()));
    header[kNextTagAt] = char(m_tags.size());
    header[kHeaderMarkAt] = char(kHeaderMark);
    writeLe32(header + kPageCountAt, pages);
    writeLe32(header + kFirstFreePageAt, 0);
    writeLe32(header + kBlocksAvailableAt, 0);
    putDate(header + kUpdatedAt, m_date);
    if (m_stamp) {
        std::memcpy(header + kStampAt, kStampMark, sizeof kStampMark);
        writeLe32(header + kStampChangeCountAt, m_stamp->changeCount);
        writeLe32(header + kStampRecordCountAt, m_stamp->recordCount);
        writeLe32(header + kStampLiveRowsAt, m_stamp->liveRows);
    }

    std::vector<QByteArray> names;
    for (const Tag& tag : m_tags)
        names.push_back(tag.definition.name.toLatin1());
    const std::vector<Threads> threads = tagThreads(names);
    // The anchor's greater thread at byte 512 + 17 names entry 1, the first tag added, which
    // tagThreads made the root of the name tree. With no tags it stays zero.
    if (!m_tags.empty())
        header[kTagTreeAnchorAt] = 1;
    for (size_t t = 0; t < m_tags.size(); ++t) {
        char* entry = header + kTagTableAt + qsizetype(t) * kTagEntryLength;
        writeLe32(entry + kEntryHeaderPageAt, tagPages[t]);
        std::memcpy(entry + kEntryNameAt, names[t].constData(), size_t(names[t].size()));
        // Each entry carries only the field bit; descending and unique are recorded in the tag
        // header.
        entry[kEntryKeyFormatAt] = char(kFormatField);
        entry[kEntryLeftThreadAt] = char(threads[t].less);
        entry[kEntryRightThreadAt] = char(threads[t].greater);
        entry[kEntryBackThreadAt] = char(threads[t].parent);
        entry[kEntryMarkAt] = char(kEntryMark);
        entry[kEntryKeyTypeAt] = char(m_tags[t].definition.keyType);
    }
}

QByteArray MdxWriter::build() const
{
    QByteArray file;
    // Appending copies each slice out of PageOutput's reused buffer.
    layOut([&](const QByteArray& bytes) { file.append(bytes); });
    return file;
}

void MdxWriter::write(const QString& path) const
{
    AtomicFile file(path);
    layOut([&](const QByteArray& bytes) { file.write(bytes); });
    // commit runs only after every page has reached the file; an exception from layOut leaves it
    // uncalled.
    file.commit();
}

} // namespace kelvo
