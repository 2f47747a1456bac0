/*
 * Checks a production index against its table and collects every discrepancy into a report instead
 * of stopping at the first. run() loads the table, then the index, validates the file header and
 * reads the tag table. For each tag whose header passes, it maps the key expression to table
 * fields and walks the B-tree. The walk claims each block in m_pageOwner, so overlapping or
 * repeated blocks are caught, and it flattens leaf keys into m_entries in tree order. checkOrder
 * and checkRecords then test that list against the tag's sort rule and against keys computed from
 * the records.
 */
#include "platform/dbase/tests/mdxcheck/MdxChecker.h"

#include "platform/core/Cp1252.h"
#include "platform/dbase/tests/mdxcheck/LittleEndian.h"
#include "platform/dbase/tests/mdxcheck/MdxKeyValue.h"
#include "platform/dbase/tests/mdxcheck/PlainDbf.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <optional>
#include <vector>

namespace kelvo {

namespace {

using mdxkey::KeyValue;

constexpr int kPageBytes = 512;
// The file header and the tag table fill the first four pages.
constexpr quint32 kHeaderPages = 4;
// The tag table runs from byte 544 to the end of page 4 (byte 2048), so at most (2048 - 544) / 32
// = 47 entries are read.
constexpr int kTagTableOffset = 544;
constexpr int kTagTableEnd = int(kHeaderPages) * kPageBytes;
constexpr int kTagTableEntries = 48;
constexpr int kTagEntryLength = 32;
constexpr int kNodeHeaderBytes = 8;
constexpr int kPointerBytes = 4;
constexpr int kKeyExpressionOffset = 24;
constexpr quint8 kFormatDescending = 0x08;
constexpr quint8 kFormatUnique = 0x40;
// A broken file can produce a problem per key; past this many the rest are only counted.
constexpr int kMaxListedProblems = 500;
// Marks a page no block has claimed yet; the four header pages are given owner 0 instead.
constexpr qint32 kNoOwner = -1;

int roundUpTo4(int n)
{
    // Rounds up to a multiple of 4: 13 becomes 16, and 16 stays 16.
    return (n + 3) & ~3;
}

struct Tag
{
    QString name;
    quint32 headerPage = 0;
    // tableKeyType comes from the tag-table entry, keyType from the tag's header block;
    // readTagHeader compares the two.
    char tableKeyType = 0;
    char keyType = 0;
    int keyLength = 0;
    int itemLength = 0;
    int maxKeys = 0;
    bool unique = false;
    bool descending = false;
    QByteArray expression;
    // The fields the expression concatenates; empty when the checker cannot evaluate it.
    QList<const PlainDbf::Field*> fields;
};

struct Entry
{
    // One leaf item: the decoded key and the record number stored in front of it.
    KeyValue value;
    quint32 record = 0;
};

// Positions in the tag's key list a subtree covers.
struct Span
{
    // empty means the subtree gave no keys; otherwise first and last are indexes into m_entries.
    bool empty = true;
    size_t first = 0;
    size_t last = 0;
};

class Checker
{
public:
    Checker(const QString& mdxPath, const QString& dbfPath) : m_mdxPath(mdxPath), m_dbfPath(dbfPath)
    {
    }

    MdxCheckReport run();

private:
    void problem(MdxProblemKind kind, const QString& tag, const QString& text);
    bool loadIndexFile();
    bool checkFileHeader();
    QList<Tag> readTagTable();
    bool readTagHeader(Tag& tag);
    void resolveExpression(Tag& tag);
    void checkTree(const Tag& tag);
    Span walk(const Tag& tag, quint32 page, int level, MdxTagSummary& summary);
    bool claimBlock(const Tag& tag, quint32 page, const QString& what);
    int tagCompare(const Tag& tag, const KeyValue& a, const KeyValue& b) const;
    void checkOrder(const Tag& tag);
    void checkRecords(const Tag& tag);
    std::optional<KeyValue> expectedKey(const Tag& tag, quint32 record);
    void checkDataFileFlags(const QList<Tag>& tags);
    QString keyText(const Tag& tag, const KeyValue& key) const;

    QString m_mdxPath;
    QString m_dbfPath;
    QByteArray m_mdx;
    PlainDbf m_dbf;
    MdxCheckReport m_report;
    // Problems past the listed limit; run() appends them as one summary line at the end.
    int m_unlistedProblems = 0;
    int m_pagesPerBlock = 0;
    int m_blockBytes = 0;
    quint32 m_filePages = 0;
    // For every page of the file, the first page of the block that uses it.
    std::vector<qint32> m_pageOwner;
    std::vector<Entry> m_entries;
    // The level of the first leaf reached in the current tag, or 0 before any leaf is reached.
    int m_leafDepth = 0;
};

void Checker::problem(MdxProblemKind kind, const QString& tag, const QString& text)
{
    // Once 500 problems are listed, later ones are only counted.
    if (m_report.problems.size() >= kMaxListedProblems) {
        ++m_unlistedProblems;
        return;
    }
    m_report.problems.append({kind, tag, text});
}

MdxCheckReport Checker::run()
{
    QString error;
    // The table is loaded first because the index header is checked against its base name. Without
    // the table nothing else runs.
    if (!m_dbf.load(m_dbfPath, error)) {
        problem(MdxProblemKind::File, {}, error);
        return m_report;
    }
    // Short-circuits, so the header is not read when the file failed to load or is shorter than
    // the header.
    if (!loadIndexFile() || !checkFileHeader())
        return m_report;
    QList<Tag> tags = readTagTable();
    for (Tag& tag : tags) {
        // A tag whose header fails is not walked, but it stays in tags so checkDataFileFlags still
        // sees its expression.
        if (!readTagHeader(tag))
            continue;
        resolveExpression(tag);
        checkTree(tag);
    }
    checkDataFileFlags(tags);
    if (m_unlistedProblems > 0) {
        m_report.problems.append(
            {MdxProblemKind::File,
             {},
             QStringLiteral("%1 further problems not listed").arg(m_unlistedProblems)});
    }
    return m_report;
}

bool Checker::loadIndexFile()
{
    QFile file(m_mdxPath);
    if (!file.open(QIODevice::ReadOnly)) {
        problem(MdxProblemKind::File, {},
                QStringLiteral("cannot open %1: %2").arg(m_mdxPath, file.errorString()));
        return false;
    }
    m_mdx = file.readAll();
    // All later reads through the header pointer assume these 2048 bytes exist.
    if (m_mdx.size() < kTagTableEnd) {
        problem(MdxProblemKind::File, {},
                QStringLiteral("%1 holds %2 bytes, less than the %3-byte file header")
                    .arg(m_mdxPath)
                    .arg(m_mdx.size())
                    .arg(kTagTableEnd));
        return false;
    }
    return true;
}

bool Checker::checkFileHeader()
{
    const char* h = m_mdx.constData();
    // A ragged size is only reported; m_filePages rounds down, so a trailing partial page is never
    // claimed.
    if (m_mdx.size() % kPageBytes != 0) {
        problem(MdxProblemKind::Header, {},
                QStringLiteral("file size %1 is not a whole number of 512-byte pages")
                    .arg(m_mdx.size()));
    }
    m_filePages = quint32(m_mdx.size() / kPageBytes);

    // The name is at most 16 bytes, ending at the first NUL, and is compared with the table's base
    // name regardless of case.
    const QByteArray dataName(h + 4, qstrnlen(h + 4, 16));
    if (dataName.compare(m_dbf.baseName(), Qt::CaseInsensitive) != 0) {
        problem(MdxProblemKind::Header, {},
                QStringLiteral("data file name '%1' differs from the table's '%2'")
                    .arg(cp1252::decode(dataName), cp1252::decode(m_dbf.baseName())));
    }

    m_pagesPerBlock = le::u16(h + 20);
    m_blockBytes = le::u16(h + 22);
    // For example, 2 pages per block must mean 1024 bytes. Every block bound below depends on
    // these values, so a mismatch ends the check.
    if (m_pagesPerBlock < 1 || m_blockBytes != m_pagesPerBlock * kPageBytes) {
        problem(MdxProblemKind::Header, {},
                QStringLiteral("block size of %1 pages does not match block length %2 bytes")
                    .arg(m_pagesPerBlock)
                    .arg(m_blockBytes));
        return false;
    }
    if (h[24] != 1)
        problem(MdxProblemKind::Header, {}, QStringLiteral("production index flag is not set"));
    if (quint8(h[25]) != kTagTableEntries || quint8(h[26]) != kTagEntryLength) {
        problem(MdxProblemKind::Header, {},
                QStringLiteral("tag table of %1 entries of %2 bytes, expected %3 of %4")
                    .arg(quint8(h[25]))
                    .arg(quint8(h[26]))
                    .arg(kTagTableEntries)
                    .arg(kTagEntryLength));
    }
    const quint32 pagesInHeader = le::u32(h + 32);
    if (pagesInHeader != m_filePages) {
        problem(MdxProblemKind::Header, {},
                QStringLiteral("header counts %1 pages, the file holds %2")
                    .arg(pagesInHeader)
                    .arg(m_filePages));
    }
    m_pageOwner.assign(m_filePages, kNoOwner);
    // Owner 0 for the header pages; claimBlock already refuses any page below 4.
    for (quint32 p = 0; p < kHeaderPages; ++p)
        m_pageOwner[p] = 0;
    return true;
}

QList<Tag> Checker::readTagTable()
{
    QList<Tag> tags;
    const char* h = m_mdx.constData();
    const int inUse = le::u16(h + 28);
    const int fits = (kTagTableEnd - kTagTableOffset) / kTagEntryLength;
    // A count out of range is reported. Above 47, only the first 47 entries are read; below 1,
    // none are read.
    if (inUse < 1 || inUse > fits) {
        problem(MdxProblemKind::TagTable, {},
                QStringLiteral("%1 tags in use; the table holds 1 to %2").arg(inUse).arg(fits));
        if (inUse < 1)
            return tags;
    }
    QSet<QString> names;
    for (int i = 0; i < qMin(inUse, fits); ++i) {
        const char* e = h + kTagTableOffset + i * kTagEntryLength;
        Tag tag;
        tag.headerPage = le::u32(e);
        tag.name = QString::fromLatin1(e + 4, int(qstrnlen(e + 4, 11)));
        tag.tableKeyType = e[20];
        // A nameless entry is given a placeholder name, so later problems can still name their
        // tag.
        if (tag.name.isEmpty()) {
            problem(MdxProblemKind::TagTable, {}, QStringLiteral("entry %1 has no name").arg(i));
            tag.name = QStringLiteral("#%1").arg(i);
        }
        // Duplicate names are found by comparing upper-case forms.
        if (names.contains(tag.name.toUpper()))
            problem(MdxProblemKind::TagTable, tag.name, QStringLiteral("tag name used twice"));
        names.insert(tag.name.toUpper());
        tags.append(tag);
    }
    return tags;
}

bool Checker::claimBlock(const Tag& tag, quint32 page, const QString& what)
{
    // A block must start at page 4 or later and fit whole before the end of the file. In a 10-page
    // file with 2-page blocks, page 9 fails because 10 - 9 = 1. Testing page > m_filePages first
    // keeps the subtraction from wrapping.
    if (page < kHeaderPages || page > m_filePages ||
        m_filePages - page < quint32(m_pagesPerBlock)) {
        problem(MdxProblemKind::PageStructure, tag.name,
                QStringLiteral("%1 points at page %2, outside the blocks of a %3-page file")
                    .arg(what)
                    .arg(page)
                    .arg(m_filePages));
        return false;
    }
    for (quint32 p = page; p < page + quint32(m_pagesPerBlock); ++p) {
        // If the page's owner is this same block, the block is reached twice (a cycle or a shared
        // child). Any other owner means the block overlaps another block that starts elsewhere.
        if (m_pageOwner[p] != kNoOwner) {
            problem(MdxProblemKind::PageStructure, tag.name,
                    m_pageOwner[p] == qint32(page)
                        ? QStringLiteral("%1 reaches page %2 a second time").arg(what).arg(page)
                        : QStringLiteral("%1 at page %2 overlaps the block at page %3")
                              .arg(what)
                              .arg(page)
                              .arg(m_pageOwner[p]));
            return false;
        }
    }
    // Pages are marked only after all of them are found free, so a refused claim leaves no partial
    // marks.
    for (quint32 p = page; p < page + quint32(m_pagesPerBlock); ++p)
        m_pageOwner[p] = qint32(page);
    return true;
}

bool Checker::readTagHeader(Tag& tag)
{
    // Header blocks are claimed too, so a tree pointer into a tag header is caught as a second
    // visit or an overlap.
    if (!claimBlock(tag, tag.headerPage, QStringLiteral("tag header")))
        return false;
    const char* t = m_mdx.constData() + qint64(tag.headerPage) * kPageBytes;
    const quint8 format = quint8(t[8]);
    tag.keyType = t[9];
    tag.keyLength = le::u16(t + 12);
    tag.maxKeys = le::u16(t + 14);
    const int secondaryType = le::u16(t + 16);
    tag.itemLength = le::u16(t + 18);
    tag.unique = t[23] != 0;
    tag.descending = (format & kFormatDescending) != 0;
    const int expressionRoom = m_blockBytes - kKeyExpressionOffset;
    // The expression runs to its first NUL or to the end of the block.
    tag.expression = QByteArray(t + kKeyExpressionOffset,
                                int(qstrnlen(t + kKeyExpressionOffset, size_t(expressionRoom))));

    auto bad = [&](const QString& text) { problem(MdxProblemKind::TagHeader, tag.name, text); };
    // Key decoding depends on the type, so an unknown type stops this tag.
    if (tag.keyType != 'C' && tag.keyType != 'N' && tag.keyType != 'D') {
        bad(QStringLiteral("key type byte 0x%1 is none of C, N, D")
                .arg(quint8(tag.keyType), 2, 16, QLatin1Char('0')));
        return false;
    }
    // A disagreement is only reported; the header's type is used from here on.
    if (tag.tableKeyType != tag.keyType) {
        problem(MdxProblemKind::TagTable, tag.name,
                QStringLiteral("tag table says key type '%1', the tag header '%2'")
                    .arg(QLatin1Char(tag.tableKeyType))
                    .arg(QLatin1Char(tag.keyType)));
    }
    const int expectedSecondary = tag.keyType == 'D' ? 1 : 0;
    if (secondaryType != expectedSecondary) {
        bad(QStringLiteral("secondary key type %1, expected %2 for type %3")
                .arg(secondaryType)
                .arg(expectedSecondary)
                .arg(QLatin1Char(tag.keyType)));
    }
    if (tag.unique != ((format & kFormatUnique) != 0))
        bad(QStringLiteral("unique flag and the key format's unique bit disagree"));
    // The checks that return false guard values the walk relies on: key length, item length and
    // keys per page. A numeric key must be 12 bytes and a date key 8.
    if (tag.keyLength < 1 || tag.keyLength > 100) {
        bad(QStringLiteral("key length %1 is outside 1 to 100").arg(tag.keyLength));
        return false;
    }
    if ((tag.keyType == 'N' && tag.keyLength != 12) || (tag.keyType == 'D' && tag.keyLength != 8)) {
        bad(QStringLiteral("key length %1 is wrong for type %2")
                .arg(tag.keyLength)
                .arg(QLatin1Char(tag.keyType)));
        return false;
    }
    // For example, a 30-byte key plus the 4-byte pointer is 34, which rounds up to an item length
    // of 36.
    if (tag.itemLength != roundUpTo4(tag.keyLength + kPointerBytes)) {
        bad(QStringLiteral("key item length %1, expected %2 for key length %3")
                .arg(tag.itemLength)
                .arg(roundUpTo4(tag.keyLength + kPointerBytes))
                .arg(tag.keyLength));
        return false;
    }
    // Every key must fit after the 8-byte node header. With a 1024-byte block and 16-byte items,
    // at most 63 keys fit, since 8 + 63 * 16 = 1016.
    if (tag.maxKeys < 1 || kNodeHeaderBytes + tag.maxKeys * tag.itemLength > m_blockBytes) {
        bad(QStringLiteral("%1 keys per page of %2 bytes do not fit a %3-byte block")
                .arg(tag.maxKeys)
                .arg(tag.itemLength)
                .arg(m_blockBytes));
        return false;
    }
    if (tag.expression.trimmed().isEmpty()) {
        bad(QStringLiteral("no key expression"));
        return false;
    }
    return true;
}

void Checker::resolveExpression(Tag& tag)
{
    QList<const PlainDbf::Field*> fields;
    // Only plain field names joined by '+' are understood. Any other part leaves tag.fields empty,
    // so checkRecords checks record numbers but not key values.
    for (const QByteArray& part : tag.expression.split('+')) {
        const PlainDbf::Field* field = m_dbf.field(part.trimmed());
        if (!field) {
            problem(MdxProblemKind::TagHeader, tag.name,
                    QStringLiteral("key expression '%1' is not a field or a sum of fields of the "
                                   "table; its keys cannot be checked against the records")
                        .arg(cp1252::decode(tag.expression)));
            return;
        }
        fields.append(field);
    }
    char type = 'C';
    int length = 0;
    for (const PlainDbf::Field* f : fields)
        length += f->length;
    // A single field of type N or F gives a numeric key, D a date key, and C a character key; any
    // other type cannot be evaluated. Several fields must all be C, because they are concatenated.
    if (fields.size() == 1) {
        const char fieldType = fields[0]->type;
        if (fieldType == 'N' || fieldType == 'F')
            type = 'N';
        else if (fieldType == 'D')
            type = 'D';
        else if (fieldType != 'C')
            type = 0;
    } else {
        for (const PlainDbf::Field* f : fields) {
            if (f->type != 'C')
                type = 0;
        }
    }
    if (type == 0) {
        problem(MdxProblemKind::TagHeader, tag.name,
                QStringLiteral("key expression '%1' is of a field type the checker does not "
                               "evaluate")
                    .arg(cp1252::decode(tag.expression)));
        return;
    }
    // With a wrong type the fields are dropped, because expectedKey would build the wrong kind of
    // value.
    if (type != tag.keyType) {
        problem(MdxProblemKind::TagHeader, tag.name,
                QStringLiteral("key type '%1' does not match the expression's type '%2'")
                    .arg(QLatin1Char(tag.keyType))
                    .arg(QLatin1Char(type)));
        return;
    }
    // Only character keys have a length to compare: fields of 10 and 20 bytes must give a 30-byte
    // key. A mismatch is reported, but the fields are kept; expectedKey pads or cuts to the key
    // length.
    if (type == 'C' && length != tag.keyLength) {
        problem(MdxProblemKind::TagHeader, tag.name,
                QStringLiteral("key length %1 differs from the expression's length %2")
                    .arg(tag.keyLength)
                    .arg(length));
    }
    tag.fields = fields;
}

int Checker::tagCompare(const Tag& tag, const KeyValue& a, const KeyValue& b) const
{
    const int c = mdxkey::compareKeys(tag.keyType, a, b);
    // A descending tag negates the comparison, so all order checks can be written as if ascending.
    return tag.descending ? -c : c;
}

QString Checker::keyText(const Tag& tag, const KeyValue& key) const
{
    return cp1252::decode(mdxkey::describeKey(tag.keyType, key));
}

void Checker::checkTree(const Tag& tag)
{
    const char* t = m_mdx.constData() + qint64(tag.headerPage) * kPageBytes;
    MdxTagSummary summary;
    summary.name = tag.name;
    summary.expression = cp1252::decode(tag.expression);
    summary.keyType = tag.keyType;
    summary.keyLength = tag.keyLength;
    summary.unique = tag.unique;
    summary.descending = tag.descending;

    // The entry list and leaf depth are per tag, so they are reset before each walk.
    m_entries.clear();
    m_leafDepth = 0;
    // The root pointer is the first four bytes of the tag header, and the root is level 1.
    walk(tag, le::u32(t), 1, summary);
    summary.keyCount = qint64(m_entries.size());
    summary.depth = m_leafDepth;
    checkOrder(tag);
    checkRecords(tag);
    m_report.tags.append(summary);
}

Span Checker::walk(const Tag& tag, quint32 page, int level, MdxTagSummary& summary)
{
    const QString what = level == 1 ? QStringLiteral("root pointer")
                                    : QStringLiteral("child pointer at level %1").arg(level);
    // A refused block yields an empty span. Its subtree's keys are then absent, which can show up
    // later as missing records.
    if (!claimBlock(tag, page, what))
        return {};
    ++summary.pageCount;
    const char* b = m_mdx.constData() + qint64(page) * kPageBytes;
    const quint32 keys = le::u32(b);
    // Using qint64 keeps a huge key count from overflowing the byte bound.
    if (keys > quint32(tag.maxKeys) ||
        kNodeHeaderBytes + qint64(keys) * tag.itemLength > m_blockBytes) {
        problem(MdxProblemKind::PageStructure, tag.name,
                QStringLiteral("page %1 claims %2 keys; at most %3 fit")
                    .arg(page)
                    .arg(keys)
                    .arg(tag.maxKeys));
        return {};
    }
    const int n = int(keys);
    auto item = [&](int i) { return b + kNodeHeaderBytes + i * tag.itemLength; };
    // A leaf is a page whose pointer after the last key is zero; an interior
    // page has one child more than keys there.
    const qint64 lastPointer = kNodeHeaderBytes + qint64(n) * tag.itemLength;
    // A page is a leaf if there is no room for a pointer after its last key, or if that pointer is
    // zero. With 1024-byte blocks and 16-byte items, 63 keys end at byte 1016, so the pointer at
    // 1016 to 1020 is still read.
    const bool leaf = lastPointer + kPointerBytes > m_blockBytes || le::u32(item(n)) == 0;

    Span span;
    if (leaf) {
        // The first leaf reached sets the expected depth; any later leaf at another level is
        // reported.
        if (m_leafDepth == 0)
            m_leafDepth = level;
        else if (m_leafDepth != level) {
            problem(MdxProblemKind::PageStructure, tag.name,
                    QStringLiteral("leaf page %1 is at depth %2, other leaves at depth %3")
                        .arg(page)
                        .arg(level)
                        .arg(m_leafDepth));
        }
        for (int i = 0; i < n; ++i) {
            // Each key follows its 4-byte pointer, which in a leaf is the record number.
            m_entries.push_back(
                {mdxkey::decodeKey(tag.keyType, item(i) + kPointerBytes, tag.keyLength),
                 le::u32(item(i))});
        }
        if (n > 0)
            span = {false, m_entries.size() - size_t(n), m_entries.size() - 1};
        return span;
    }

    // The separator before a child is no greater than its first key, the one
    // after it no smaller than its last.
    auto checkSeparator = [&](int separator, const Span& child, int childIndex, bool before) {
        const KeyValue key =
            mdxkey::decodeKey(tag.keyType, item(separator) + kPointerBytes, tag.keyLength);
        // The child's first key is compared with the separator before it, and its last key with
        // the separator after it. For example, a separator "M" before a child starting at "K"
        // gives c < 0 and is reported as above.
        const KeyValue& edge = m_entries[before ? child.first : child.last].value;
        const int c = tagCompare(tag, edge, key);
        if (before ? c < 0 : c > 0) {
            problem(MdxProblemKind::Order, tag.name,
                    QStringLiteral("page %1 separator %2 is %3 the %4 key %5 of its child %6")
                        .arg(page)
                        .arg(keyText(tag, key),
                             before ? QStringLiteral("above") : QStringLiteral("below"),
                             before ? QStringLiteral("first") : QStringLiteral("last"),
                             keyText(tag, edge))
                        .arg(childIndex));
        }
    };
    // An interior page has n + 1 children: the pointers of items 0 to n-1 plus the trailing
    // pointer at item n.
    for (int i = 0; i <= n; ++i) {
        const Span child = walk(tag, le::u32(item(i)), level + 1, summary);
        // An empty child takes part in no separator check and does not widen the span.
        if (child.empty)
            continue;
        if (i > 0)
            checkSeparator(i - 1, child, i, true);
        if (i < n)
            checkSeparator(i, child, i, false);
        // The span runs from the first non-empty child's first key to the last non-empty child's
        // last key.
        if (span.empty)
            span = child;
        else
            span.last = child.last;
    }
    return span;
}

void Checker::checkOrder(const Tag& tag)
{
    for (size_t i = 1; i < m_entries.size(); ++i) {
        const Entry& a = m_entries[i - 1];
        const Entry& b = m_entries[i];
        // Pairs with an undecodable key are skipped here; checkRecords can still report such a key
        // as a mismatch.
        if (!a.value.valid || !b.value.valid)
            continue;
        const int c = tagCompare(tag, a.value, b.value);
        const QString where = QStringLiteral("keys %1 and %2 (records %3 and %4)")
                                  .arg(i - 1)
                                  .arg(i)
                                  .arg(a.record)
                                  .arg(b.record);
        // Checking each adjacent pair is enough to prove the whole list sorted. Equal neighbours
        // are an error in a unique tag; otherwise they are accepted only in ascending record
        // order.
        if (c > 0) {
            problem(MdxProblemKind::Order, tag.name,
                    QStringLiteral("%1 out of order: %2 before %3")
                        .arg(where, keyText(tag, a.value), keyText(tag, b.value)));
        } else if (c == 0 && tag.unique) {
            problem(MdxProblemKind::UniqueViolation, tag.name,
                    QStringLiteral("%1 hold the same value %2 in a unique tag")
                        .arg(where, keyText(tag, a.value)));
        } else if (c == 0 && a.record > b.record) {
            // Equal keys run by ascending record number in descending tags too: the
            // suite's writer builds them so and dBASE reads either order.
            problem(MdxProblemKind::Order, tag.name,
                    QStringLiteral("%1 hold equal values in the wrong record order").arg(where));
        }
    }
}

std::optional<KeyValue> Checker::expectedKey(const Tag& tag, quint32 record)
{
    KeyValue key;
    if (tag.keyType == 'C') {
        // A character key is the concatenated field text, padded or cut to the key length.
        for (const PlainDbf::Field* f : tag.fields)
            key.bytes += m_dbf.value(record, *f);
        key.bytes = key.bytes.leftJustified(tag.keyLength, ' ', true);
        return key;
    }
    // Numeric and date keys have exactly one field, as resolveExpression allows no more.
    const PlainDbf::Field& field = *tag.fields[0];
    const QByteArray text = m_dbf.value(record, field);
    if (tag.keyType == 'N') {
        if (const auto number = mdxkey::parseFieldNumber(text)) {
            key.number = *number;
            return key;
        }
    } else if (const auto day = mdxkey::parseFieldDate(text)) {
        key.julianDay = *day;
        return key;
    }
    // A field value that cannot be parsed is a data-file problem. The record gets no expected key
    // and so is left out of the key comparison.
    problem(MdxProblemKind::DataFile, tag.name,
            QStringLiteral("record %1 field %2 holds '%3', no value of type %4")
                .arg(record)
                .arg(QString::fromLatin1(field.name), cp1252::decode(text))
                .arg(QLatin1Char(tag.keyType)));
    return std::nullopt;
}

void Checker::checkRecords(const Tag& tag)
{
    const quint32 count = m_dbf.recordCount();
    // Indexed by record number from 1 to count; slot 0 stays unused.
    std::vector<quint8> seen(size_t(count) + 1, 0);
    for (const Entry& e : m_entries) {
        if (e.record == 0 || e.record > count) {
            problem(MdxProblemKind::UnknownRecord, tag.name,
                    QStringLiteral("a key points at record %1; the table has %2")
                        .arg(e.record)
                        .arg(count));
            continue;
        }
        // The post-increment equals 1 only at a record's second key, so three keys give one
        // report, not two.
        if (seen[e.record]++ == 1) {
            problem(MdxProblemKind::DuplicateRecord, tag.name,
                    QStringLiteral("record %1 has more than one key").arg(e.record));
        }
        if (m_dbf.isDeleted(e.record)) {
            problem(MdxProblemKind::DeletedRecord, tag.name,
                    QStringLiteral("deleted record %1 has a key").arg(e.record));
        }
    }
    // Without resolved fields, only the pointer checks above can run.
    if (tag.fields.isEmpty())
        return;

    // The key each live record should have; a unique tag keeps only the first
    // record of each value.
    std::vector<quint32> live;
    std::vector<KeyValue> expected(size_t(count) + 1);
    std::vector<bool> usable(size_t(count) + 1, false);
    for (quint32 r = 1; r <= count; ++r) {
        const char flag = m_dbf.deletionFlag(r);
        // An odd flag is reported, but isDeleted still decides whether the record is live.
        if (flag != ' ' && flag != '*') {
            problem(MdxProblemKind::DataFile, tag.name,
                    QStringLiteral("record %1 has deletion flag 0x%2")
                        .arg(r)
                        .arg(quint8(flag), 2, 16, QLatin1Char('0')));
        }
        // Deleted records have no expected key and are already reported above if they carry one.
        if (m_dbf.isDeleted(r))
            continue;
        if (auto key = expectedKey(tag, r)) {
            expected[r] = *key;
            usable[r] = true;
        }
        live.push_back(r);
    }
    std::vector<bool> shouldHaveKey(size_t(count) + 1, false);
    for (quint32 r : live)
        shouldHaveKey[r] = true;
    if (tag.unique) {
        std::vector<quint32> byKey;
        for (quint32 r : live) {
            if (usable[r])
                byKey.push_back(r);
        }
        // A stable sort keeps equal keys in ascending record order, so the first record of each
        // value keeps its key. For example, if records 2 and 5 both hold "ABBA", record 2 keeps
        // its key and record 5 should have none.
        std::stable_sort(byKey.begin(), byKey.end(), [&](quint32 a, quint32 b) {
            return mdxkey::compareKeys(tag.keyType, expected[a], expected[b]) < 0;
        });
        for (size_t i = 1; i < byKey.size(); ++i) {
            if (mdxkey::compareKeys(tag.keyType, expected[byKey[i - 1]], expected[byKey[i]]) == 0)
                shouldHaveKey[byKey[i]] = false;
        }
    }

    for (const Entry& e : m_entries) {
        // Skips keys already reported for their record, and records whose expected key could not
        // be computed.
        if (e.record == 0 || e.record > count || m_dbf.isDeleted(e.record) || !usable[e.record])
            continue;
        if (!e.value.valid || mdxkey::compareKeys(tag.keyType, e.value, expected[e.record]) != 0) {
            problem(MdxProblemKind::KeyMismatch, tag.name,
                    QStringLiteral("record %1 has key %2, its fields give %3")
                        .arg(e.record)
                        .arg(keyText(tag, e.value), keyText(tag, expected[e.record])));
        }
        // In the example above, a key for record 5 is reported here.
        if (!shouldHaveKey[e.record]) {
            problem(MdxProblemKind::UniqueViolation, tag.name,
                    QStringLiteral("record %1 is present though an earlier record has its value")
                        .arg(e.record));
        }
    }
    // A live record whose value could not be parsed stays in shouldHaveKey, so it is still
    // expected to have some key.
    for (quint32 r : live) {
        if (shouldHaveKey[r] && seen[r] == 0) {
            problem(MdxProblemKind::MissingRecord, tag.name,
                    QStringLiteral("live record %1 has no key").arg(r));
        }
    }
}

void Checker::checkDataFileFlags(const QList<Tag>& tags)
{
    if (!m_dbf.productionIndexFlag()) {
        problem(MdxProblemKind::DataFile, {},
                QStringLiteral("the table's production index flag is not set"));
    }
    // By name, so a tag whose header failed its checks still counts.
    for (const PlainDbf::Field& field : m_dbf.fields()) {
        // alone means some tag's whole expression is this field; mentioned means the field appears
        // in any expression, even a concatenation.
        bool alone = false;
        bool mentioned = false;
        for (const Tag& tag : tags) {
            const QList<QByteArray> parts = tag.expression.split('+');
            for (const QByteArray& part : parts) {
                const bool same = part.trimmed().compare(field.name, Qt::CaseInsensitive) == 0;
                mentioned = mentioned || same;
                alone = alone || (same && parts.size() == 1);
            }
        }
        const QString name = QString::fromLatin1(field.name);
        // A field indexed on its own needs the flag. A field in no expression must not have it. A
        // field used only inside a concatenation may go either way.
        if (alone && !field.productionIndexFlag) {
            problem(MdxProblemKind::DataFile, {},
                    QStringLiteral("field %1 has a tag but no production index flag").arg(name));
        } else if (!mentioned && field.productionIndexFlag) {
            problem(MdxProblemKind::DataFile, {},
                    QStringLiteral("field %1 has a production index flag but no tag").arg(name));
        }
    }
}

} // namespace

MdxCheckReport checkMdx(const QString& mdxPath, const QString& dbfPath)
{
    // A fresh Checker is made on each call, so no state carries over between calls.
    return Checker(mdxPath, dbfPath).run();
}

} // namespace kelvo
