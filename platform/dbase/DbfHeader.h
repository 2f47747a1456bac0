#pragma once

#include "platform/dbase/FieldDef.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvo::dbase {

constexpr int kFilePrefixSize = 32;
constexpr int kFieldDescriptorSize = 32;
constexpr char kHeaderTerminator = 0x0D;
constexpr char kEndOfFile = 0x1A;
constexpr char kDeletedFlag = '*';
constexpr char kLiveFlag = ' ';

// Version bytes this layer writes.
constexpr unsigned char kVersionPlain = 0x03;
constexpr unsigned char kVersionDbase3Memo = 0x83;
constexpr unsigned char kVersionDbase4Memo = 0x8B;
// Language driver written into new tables: Windows ANSI (code page 1252).
constexpr unsigned char kDriverAnsi = 0x57;

// Offsets of the header bytes this layer interprets; every other byte of the
// header is kept as it was read.
constexpr int kOffsetDate = 1;
constexpr int kOffsetRecordCount = 4;
constexpr int kOffsetHeaderLength = 8;
constexpr int kOffsetRecordLength = 10;
// The suite's change journal, in bytes dBASE reserves for multi-user use: a
// counter bumped by every write in place that can move a row in an order or
// in or out of view, and the rows of the last two such writes (count N names
// its row at kOffsetChangedRows + 4 * (N % 2)). Other programs then refresh
// only those rows, and an index stamped with the counter stays trusted.
constexpr int kOffsetChangeCount = 16;
constexpr int kOffsetChangedRows = 20;
constexpr int kChangeJournalDepth = 2;
constexpr int kOffsetProductionIndex = 28;
constexpr int kOffsetLanguageDriver = 29;

// The parsed header of a .dbf file together with its raw bytes.
struct DbfHeader
{
    QByteArray bytes; // the whole header as stored, descriptors and terminator included
    unsigned char version = kVersionPlain;
    std::uint32_t recordCount = 0;
    int headerLength = 0;
    int recordLength = 0;
    FieldDefs fields;
    std::vector<int> offsets; // each field's offset inside a record (the flag byte is offset 0)

    unsigned char languageDriver() const;
    unsigned char productionIndexFlag() const;
    bool hasMemoFields() const;
    // dBASE IV memo blocks (with their 8-byte block header) rather than dBASE III ones.
    bool usesDbase4Memo() const;
};

// Reads the fixed 32-byte prefix; throws kelvo::Error naming fileName when the
// bytes are not a table this layer can open (level 7 tables included).
std::uint32_t headerLengthFromPrefix(const QByteArray& prefix, const QString& fileName);
DbfHeader parseHeader(const QByteArray& bytes, const QString& fileName);

// Whether a new table of these fields keeps its memos in dBASE IV blocks,
// whose length lets them hold any byte (binary and OLE fields need it);
// otherwise in dBASE III blocks, which end at the first 0x1A.
bool newTableUsesDbase4Memo(const FieldDefs& fields);

// The blocks a new table's memo file is made of: those its fields need
// (newTableUsesDbase4Memo()), or dBASE IV ones for memos that must come back
// whole whatever bytes they hold.
enum class MemoBlocks
{
    AsFieldsNeed,
    Dbase4,
};

// A header for a new, empty table, its text in the code page the language
// driver names. Throws kelvo::Error for invalid definitions.
DbfHeader buildHeader(const FieldDefs& fields, const QDate& today,
                      unsigned char languageDriver = kDriverAnsi,
                      MemoBlocks blocks = MemoBlocks::AsFieldsNeed);

void stampRecordCount(QByteArray& header, std::uint32_t count);
void stampDate(QByteArray& header, const QDate& date);
std::uint32_t readRecordCount(const QByteArray& prefix);

std::uint32_t readChangeCount(const QByteArray& prefix);
// Bumps the change counter of header and notes recno as the row it changed.
void stampChange(QByteArray& header, std::uint32_t recno);
// The rows changed after the counter stood at since, up to the counter in
// prefix; nullopt when more changed than the journal remembers.
std::optional<std::vector<std::uint32_t>> changedRowsSince(const QByteArray& prefix,
                                                           std::uint32_t since);

} // namespace kelvo::dbase
