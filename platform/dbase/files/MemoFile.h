#pragma once

#include "platform/dbase/files/PosixFile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kelvo {
class Clock;
}

namespace kelvo::dbase {

// The .dbt beside a table with memo fields. dBASE III blocks hold the text up
// to a 0x1A mark; dBASE IV blocks start with an 8-byte header carrying the length.
class MemoFile
{
public:
    // clock: what waits for another program's append run on.
    MemoFile(const QString& path, bool dbase4, bool writable, const Clock& clock);

    // The stored bytes of the memo starting at block; empty for block 0.
    QByteArray read(std::uint32_t block) const;
    // Stores bytes in new blocks at the end and returns the first block; 0,
    // with nothing written, when that block's number would be above
    // lastBlock (the largest a row's pointer to it can hold), or when the
    // block after the memo, which the header names, would need more than 32 bits.
    std::uint32_t append(const QByteArray& bytes, std::uint32_t lastBlock);

    static void create(const QString& path, bool dbase4);

private:
    PosixFile m_file;
    const Clock& m_clock;
    bool m_dbase4 = false;
    int m_blockSize = 512;
};

} // namespace kelvo::dbase
