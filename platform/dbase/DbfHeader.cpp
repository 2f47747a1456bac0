/*
 * Reads and writes the fixed header of a dBASE table. headerLengthFromPrefix checks the 32-byte
 * prefix and gives the header length, so a caller can read that many bytes before parseHeader
 * turns the field descriptors into FieldDefs and per-field record offsets. buildHeader checks new
 * field definitions, lays out the raw bytes and passes them back through parseHeader, so a new
 * header has the same form a read produces. The stamp and read helpers change or read single
 * little-endian counters in raw header bytes in place. stampChange and changedRowsSince share a
 * two-slot ring of changed rows, indexed by the change counter.
 */
#include "platform/dbase/DbfHeader.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/Error.h"

#include <QSet>
#include <algorithm>

namespace kelvo::dbase {
namespace {

// Builds the message thrown with Error for a file that fails a header check.
QString damaged(const QString& fileName, const QString& why)
{
    return QStringLiteral("The table %1 cannot be opened: %2.").arg(fileName, why);
}

// The field types buildHeader accepts; parseHeader does not check types.
bool validType(char type)
{
    return QByteArrayLiteral("CNFDLMBG").contains(type);
}

} // namespace

unsigned char DbfHeader::languageDriver() const
{
    return static_cast<unsigned char>(bytes.at(kOffsetLanguageDriver));
}

unsigned char DbfHeader::productionIndexFlag() const
{
    return static_cast<unsigned char>(bytes.at(kOffsetProductionIndex));
}

// True when any field is of type M, B or G, the types buildHeader counts as block fields.
bool DbfHeader::hasMemoFields() const
{
    for (const auto& f : fields)
        if (f.type == 'M' || f.type == 'B' || f.type == 'G')
            return true;
    return false;
}

bool DbfHeader::usesDbase4Memo() const
{
    return version == kVersionDbase4Memo;
}

std::uint32_t headerLengthFromPrefix(const QByteArray& prefix, const QString& fileName)
{
    if (prefix.size() < kFilePrefixSize)
        throw Error(damaged(fileName, QStringLiteral("the file is too short to be a dBASE table")));
    const auto version = static_cast<unsigned char>(prefix.at(0));
    // Only the low three bits of the version byte choose the level. Both 0x83 and 0x8B give 3 and
    // pass, while a low value of 4 gets its own level 7 message.
    if ((version & 0x07) == 0x04)
        throw Error(QStringLiteral("The table %1 is a dBASE level 7 table; only dBASE III, IV "
                                   "and 5 tables can be opened.")
                        .arg(fileName));
    if ((version & 0x07) != 0x03)
        throw Error(damaged(fileName, QStringLiteral("it is not a dBASE III, IV or 5 table")));
    return std::uint32_t(readLe16(prefix, kOffsetHeaderLength));
}

DbfHeader parseHeader(const QByteArray& bytes, const QString& fileName)
{
    const std::uint32_t headerLength = headerLengthFromPrefix(bytes, fileName);
    // The header must hold at least the prefix and its terminator byte, and the bytes read must
    // cover all of it.
    if (headerLength < kFilePrefixSize + 1 || bytes.size() < qsizetype(headerLength))
        throw Error(damaged(fileName, QStringLiteral("its header is incomplete")));

    DbfHeader h;
    // Keeps the raw header so the bytes this layer does not interpret can be written back as they
    // were read.
    h.bytes = bytes.left(headerLength);
    h.version = static_cast<unsigned char>(bytes.at(0));
    h.recordCount = readLe32(bytes, kOffsetRecordCount);
    h.headerLength = int(headerLength);
    h.recordLength = readLe16(bytes, kOffsetRecordLength);

    // Field offsets start at 1 because byte 0 of each record is the deletion flag.
    int offset = 1;
    // The loop stops at the terminator byte, or when no whole 32-byte descriptor fits before
    // headerLength.
    for (int at = kFilePrefixSize; at + kFieldDescriptorSize <= h.headerLength;
         at += kFieldDescriptorSize) {
        if (bytes.at(at) == kHeaderTerminator)
            break;
        FieldDef f;
        // A name takes up to 11 bytes, and a NUL ends it early.
        const QByteArray rawName = bytes.mid(at, 11);
        const qsizetype nul = rawName.indexOf('\0');
        f.name = QString::fromLatin1(nul < 0 ? rawName : rawName.left(nul)).trimmed();
        // The type letter is upper-cased, so a lower-case type reads as its upper-case one.
        f.type = char(QChar::fromLatin1(bytes.at(at + 11)).toUpper().toLatin1());
        f.length = static_cast<unsigned char>(bytes.at(at + 16));
        f.decimals = static_cast<unsigned char>(bytes.at(at + 17));
        // Wide character fields keep the high byte of their length in the decimals byte.
        if (f.type == 'C') {
            // For example, a length byte of 44 with a decimals byte of 1 gives a width of 300.
            f.length += f.decimals * 256;
            f.decimals = 0;
        }
        if (f.name.isEmpty() || f.length <= 0)
            throw Error(damaged(fileName, QStringLiteral("a field description is damaged")));
        h.fields.push_back(f);
        h.offsets.push_back(offset);
        offset += f.length;
    }
    if (h.fields.empty())
        throw Error(damaged(fileName, QStringLiteral("it describes no fields")));
    // offset ends at 1 plus the sum of the widths. Fields of 10 and 8 give 19, which fits a record
    // length of 19 but not one of 18.
    if (offset > h.recordLength)
        throw Error(damaged(fileName, QStringLiteral("its fields do not fit its record length")));
    return h;
}

bool newTableUsesDbase4Memo(const FieldDefs& fields)
{
    return std::any_of(fields.begin(), fields.end(),
                       [](const FieldDef& f) { return f.type == 'B' || f.type == 'G'; });
}

DbfHeader buildHeader(const FieldDefs& fields, const QDate& today, unsigned char languageDriver,
                      MemoBlocks blocks)
{
    // Names are compared upper-cased, so "Name" and "NAME" count as duplicates.
    if (fields.empty() || fields.size() > 255)
        throw Error(QStringLiteral("A table needs between 1 and 255 fields."));
    QSet<QString> names;
    int recordLength = 1;
    bool memo = false;
    for (const auto& f : fields) {
        const QString upper = f.name.toUpper();
        if (f.name.isEmpty() || f.name.size() > 10 || !validType(f.type) || names.contains(upper))
            throw Error(QStringLiteral("The field definition \"%1\" is not valid.").arg(f.name));
        const bool block = f.type == 'M' || f.type == 'B' || f.type == 'G';
        // Widths may run to 254 for C, 10 for M, B and G, and 20 for the other types.
        const int maxLength = f.type == 'C' ? 254 : (block ? 10 : 20);
        if (f.length <= 0 || f.length > maxLength || f.decimals < 0 || f.decimals > 15)
            throw Error(QStringLiteral("The field \"%1\" has an invalid width.").arg(f.name));
        names.insert(upper);
        recordLength += f.length;
        memo = memo || block;
    }

    // Three fields give 32 + 3 * 32 + 1 = 129 bytes.
    const int headerLength = kFilePrefixSize + int(fields.size()) * kFieldDescriptorSize + 1;
    QByteArray b(headerLength, '\0');
    // Binary blocks need the dBASE IV memo format, whose blocks carry their length.
    const bool dbase4 = blocks == MemoBlocks::Dbase4 || newTableUsesDbase4Memo(fields);
    // A plain version with no block fields, or else the memo format, chosen as the header comments
    // describe.
    b[0] = char(!memo ? kVersionPlain : (dbase4 ? kVersionDbase4Memo : kVersionDbase3Memo));
    stampDate(b, today);
    writeLe16(b, kOffsetHeaderLength, headerLength);
    writeLe16(b, kOffsetRecordLength, recordLength);
    b[kOffsetLanguageDriver] = char(languageDriver);
    int at = kFilePrefixSize;
    for (const auto& f : fields) {
        // Names go in upper-cased. Since names have at most 10 characters, byte 10 of each
        // descriptor stays NUL from the zero-filled buffer.
        const QByteArray name = f.name.toUpper().toLatin1();
        for (int i = 0; i < name.size(); ++i)
            b[at + i] = name.at(i);
        b[at + 11] = f.type;
        b[at + 16] = char(f.length);
        b[at + 17] = char(f.decimals);
        at += kFieldDescriptorSize;
    }
    b[at] = kHeaderTerminator;
    // The round trip through parseHeader fills fields and offsets and checks the layout again.
    return parseHeader(b, QStringLiteral("(new table)"));
}

void stampRecordCount(QByteArray& header, std::uint32_t count)
{
    writeLe32(header, kOffsetRecordCount, count);
}

void stampDate(QByteArray& header, const QDate& date)
{
    // The year is stored as years since 1900, clamped to 0..255.
    header[kOffsetDate] = char(std::clamp(date.year() - 1900, 0, 255));
    header[kOffsetDate + 1] = char(date.month());
    header[kOffsetDate + 2] = char(date.day());
}

std::uint32_t readRecordCount(const QByteArray& prefix)
{
    return readLe32(prefix, kOffsetRecordCount);
}

std::uint32_t readChangeCount(const QByteArray& prefix)
{
    return readLe32(prefix, kOffsetChangeCount);
}

void stampChange(QByteArray& header, std::uint32_t recno)
{
    // When the counter goes from 5 to 6, the row lands in slot 6 % 2 = 0, at offset 20.
    const std::uint32_t count = readChangeCount(header) + 1;
    writeLe32(header, kOffsetChangeCount, count);
    writeLe32(header, kOffsetChangedRows + 4 * int(count % kChangeJournalDepth), recno);
}

std::optional<std::vector<std::uint32_t>> changedRowsSince(const QByteArray& prefix,
                                                           std::uint32_t since)
{
    // Unsigned: a counter that wrapped around still gives the right difference.
    const std::uint32_t changes = readChangeCount(prefix) - since;
    // If the counter has reached 6 since 4, the difference is 2 and fits. Since 3, the difference
    // is 3, which exceeds the two remembered rows. An unchanged counter gives an empty list.
    if (changes > std::uint32_t(kChangeJournalDepth))
        return std::nullopt;
    std::vector<std::uint32_t> rows;
    // Rows come out oldest first. Since 4, the loop reads slot 5 % 2 = 1 and then slot 6 % 2 = 0.
    for (std::uint32_t i = 1; i <= changes; ++i)
        rows.push_back(
            readLe32(prefix, kOffsetChangedRows + 4 * int((since + i) % kChangeJournalDepth)));
    return rows;
}

} // namespace kelvo::dbase
