/*
 * Checks that MdxReader reports a corrupted index as an Error whose text starts with the file name
 * and "is damaged", rather than reading out of range or walking without end. Each case builds a
 * fresh, valid one-tag index of 100 keys and damages one known offset in it. It then constructs a
 * reader and walks tag 0.
 */
#include "platform/core/Error.h"
#include "platform/dbase/mdx/MdxReader.h"
#include "platform/dbase/mdx/MdxWriter.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// Stores a little-endian 32-bit value at a byte offset, overwriting four bytes in place.
void put32(QByteArray& bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// Keys are the row numbers as text, with those rows as record numbers, so the tree layout is the
// same on every run.
QByteArray validFile(int rows)
{
    const MdxTagDefinition tag{QStringLiteral("ARTIST"),
                               QStringLiteral("ARTIST"),
                               MdxKeyType::Character,
                               30,
                               false,
                               false};
    MdxKeyList keys(tag);
    for (int row = 1; row <= rows; ++row)
        keys.appendField(QByteArray::number(row), quint32(row));
    MdxWriter writer(QStringLiteral("LYODAT"), QDate(2026, 12, 14));
    writer.addTag(tag, keys);
    return writer.build();
}

// Two levels of nodes whose 28 children are all the same node, above the first
// leaf: no loop, but the walk would visit that leaf 784 times, and every further
// level would multiply the walk by 28.
void shareChildren(QByteArray& f)
{
    constexpr int kItemLength = 36;
    constexpr quint32 kFirstNode = 16;
    // Makes room for two 1024-byte nodes at pages 16 and 18, which are reached through at = node ×
    // 512.
    f.append(QByteArray(2 * 1024, '\0'));
    for (quint32 node = kFirstNode; node <= kFirstNode + 2; node += 2) {
        const qsizetype at = qsizetype(node) * 512;
        // A key count of 27 means 28 child pointers, the last one in the slot after the final
        // item.
        put32(f, at, 27);
        for (int i = 0; i <= 27; ++i)
            put32(f, at + 8 + i * kItemLength, node == kFirstNode ? node + 2 : 6);
    }
    // Offset 0 of the tag header at page 4 holds the root page, so the walk now starts at the
    // first shared node.
    put32(f, 4 * 512, kFirstNode);
}

struct Damage
{
    const char* what;
    std::function<void(QByteArray&)> apply;
};

} // namespace

// Offsets used below: 22 is the block size, 28 the tag count and 544 the first tag-table entry's
// header page. Page 4 is the tag header (root at +0, key type at +9, key length at +12). Page 6
// begins with the first leaf's key count, and page 14 is the root, with its first child pointer at
// +8.
TEST(MdxDamagedFile, EveryDamageGivesAClearErrorInsteadOfAWildRead)
{
    // 100 rows: root page 14 over leaves at pages 6..12.
    const Damage damages[] = {
        {"cut header", [](QByteArray& f) { f.truncate(1000); }},
        {"odd block size", [](QByteArray& f) { f[22] = 3; }},
        {"too many tags", [](QByteArray& f) { f[28] = char(200); }},
        {"tag header outside", [](QByteArray& f) { put32(f, 544, 9999); }},
        {"tag header in the file header", [](QByteArray& f) { put32(f, 544, 1); }},
        {"unknown key type", [](QByteArray& f) { f[4 * 512 + 9] = 'X'; }},
        {"key longer than item", [](QByteArray& f) { f[4 * 512 + 12] = 90; }},
        {"root outside", [](QByteArray& f) { put32(f, 4 * 512, 70000); }},
        {"key count too large", [](QByteArray& f) { put32(f, 6 * 512, 5000); }},
        {"child outside", [](QByteArray& f) { put32(f, 14 * 512 + 8, 123456); }},
        {"loop", [](QByteArray& f) { put32(f, 14 * 512 + 8, 14); }},
        {"cut tree", [](QByteArray& f) { f.truncate(10 * 512); }},
        {"children shared", shareChildren},
    };
    // Guards the offsets above: the damage aimed at page 14 only hits the root if the writer still
    // puts it there.
    ASSERT_EQ(MdxReader(validFile(100)).tags()[0].rootPage, 14u);
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        QByteArray file = validFile(100);
        damage.apply(file);
        // The error may come from the constructor or from keys(0). Either passes, but finishing
        // without one is a failure.
        try {
            MdxReader reader(file, QStringLiteral("LYODAT.MDX"));
            reader.keys(0);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_TRUE(error.text().startsWith(QStringLiteral("LYODAT.MDX is damaged: ")))
                << error.text().toStdString();
        }
    }
}
