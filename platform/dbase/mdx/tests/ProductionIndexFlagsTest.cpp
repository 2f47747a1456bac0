/*
 * Builds a small dBASE table in memory and writes it to disk. It then checks that
 * writeProductionIndexFlags sets byte 28 of the table header and byte 31 of the descriptor of each
 * named field, and changes nothing else. A later call with false must give back the original
 * bytes. A file too short to be a table and a file that does not exist both throw Error.
 */
#include "platform/dbase/mdx/ProductionIndexFlags.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// A 32-byte field descriptor: the name from byte 0, the type at 11 and the width at 16. Byte 31
// starts at zero.
QByteArray field(const char* name, char type, int width)
{
    QByteArray descriptor(32, '\0');
    descriptor.replace(0, qsizetype(qstrlen(name)), name);
    descriptor[11] = type;
    descriptor[16] = char(width);
    return descriptor;
}

// A dBASE IV table with three fields and two records.
QByteArray table()
{
    QByteArray header(32, '\0');
    header[0] = 0x03;
    header[4] = 2;
    // The 32-byte table header, three descriptors and the 0x0d terminator make 129 bytes, stored
    // low byte first at 8.
    const int headerLength = 32 + 3 * 32 + 1;
    header[8] = char(headerLength & 0xff);
    header[9] = char(headerLength >> 8);
    // Record length: one deleted-flag byte plus 30 + 40 + 8 = 79.
    header[10] = char(1 + 30 + 40 + 8);
    header += field("ARTIST", 'C', 30);
    header += field("TITLE", 'C', 40);
    header += field("ADDED", 'D', 8);
    header += char(0x0d);
    const QByteArray record = " " + QByteArray(30, 'a') + QByteArray(40, 't') + "20261214";
    return header + record + record + char(0x1a);
}

} // namespace

TEST(ProductionIndexFlags, TableAndIndexedFieldsAreMarkedInPlace)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("LYODAT.DBF"));
    const QByteArray before = table();
    writeFileAtomically(path, before);

    writeProductionIndexFlags(path, true, {QStringLiteral("artist"), QStringLiteral("ADDED")});
    QByteArray after = readWholeFile(path);
    ASSERT_EQ(after.size(), before.size());
    // Descriptors start at 32, 64 and 96. "artist" marks ARTIST despite its case, and TITLE, which
    // is not named, stays 0.
    EXPECT_EQ(after[28], 1);
    EXPECT_EQ(after[32 + 31], 1);
    EXPECT_EQ(after[64 + 31], 0);
    EXPECT_EQ(after[96 + 31], 1);
    // Nothing else changed.
    after[28] = 0;
    after[32 + 31] = 0;
    after[96 + 31] = 0;
    EXPECT_EQ(after, before);

    // The file must equal the original, so false also clears the ADDED flag, though only ARTIST is
    // named.
    writeProductionIndexFlags(path, false, {QStringLiteral("ARTIST")});
    EXPECT_EQ(readWholeFile(path), before);
}

TEST(ProductionIndexFlags, AFileThatIsNoTableIsRefused)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("SHORT.DBF"));
    writeFileAtomically(path, "abc");
    EXPECT_THROW(writeProductionIndexFlags(path, true, {}), Error);
    EXPECT_THROW(writeProductionIndexFlags(folder.filePath(QStringLiteral("NONE.DBF")), true, {}),
                 Error);
}
