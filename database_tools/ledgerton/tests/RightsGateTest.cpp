/*
 * Checks how RightsGate decides, from an INI store, whether the program may start. The store is
 * written as the administration tool would write it, with the rights text scrambled and
 * hex-encoded. Every case also checks that deciding leaves the file untouched.
 */
#include "database_tools/ledgerton/engine/RightsGate.h"

#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// What the administration tool stores for a rights text.
QByteArray scrambledHex(const QByteArray& rights)
{
    // Each byte is XORed with the gate's key and then complemented, and the result is written as
    // upper-case hex, so unscramble must undo both steps.
    QByteArray stored(rights.size(), '\0');
    for (qsizetype i = 0; i < rights.size(); ++i)
        stored[i] = char(~(static_cast<unsigned char>(rights.at(i)) ^ RightsGate::kScrambleKey));
    return stored.toHex().toUpper();
}

QByteArray store(const QByteArray& values)
{
    // Puts the values under the section the gate reads; the second case shows that the same names
    // in another section are ignored.
    return QByteArray("[Software\\Brannock\\Kelvo\\2.0]\r\n") + values;
}

TEST(RightsGateTest, DecidesFromTheStore)
{
    const struct
    {
        const char* name;
        QByteArray content;
        bool mayStart;
    } cases[] = {
        {"empty store", "", true},
        {"another section's markers", "[Other]\nreg1=x\nC2=" + scrambledHex("0000") + "\n", true},
        {"no marker, no rights", store("Other=1\r\n"), true},
        {"first marker only", store("reg1=\r\n"), false},
        {"last marker only", store("reg58=1\r\n"), false},
        {"a name between markers", store("reg2=1\r\n"), true},
        {"right granted", store("reg1=1\r\nC2=" + scrambledHex("0100000000000000") + "\r\n"), true},
        {"right denied", store("C2=" + scrambledHex("1011111111111111") + "\r\n"), false},
        {"key names ignore case", store("c2=" + scrambledHex("11") + "\r\n"), true},
        {"rights text of one character", store("C2=" + scrambledHex("1") + "\r\n"), false},
        {"empty rights text", store("C2=\r\n"), false},
        {"rights text not hexadecimal", store("C2=zz11\r\n"), false},
        {"odd count of digits", store("C2=" + scrambledHex("11") + "1\r\n"), false},
        {"a line that is no INI line", store("garbage without equals\r\n"), false},
        {"an unclosed section", "[Software\\Brannock\\Kelvo\\2.0\nC2=00\n", false},
    };
    // A store with neither the markers nor C2 grants. reg1 or reg58 without a rights text denies,
    // while a name between them does not count as a marker. Any line or section the reader cannot
    // parse denies, as does any rights text that is empty, one character long or not whole hex
    // bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rights.ini"));
        test::writeFile(path, c.content);
        const QDateTime before = QFileInfo(path).lastModified();
        EXPECT_EQ(RightsGate(path).mayStart(), c.mayStart);
        // The modification time must not move: reading the store never writes it.
        EXPECT_EQ(QFileInfo(path).lastModified(), before);
    }
}

TEST(RightsGateTest, AbsentStoreGrantsAndIsNeverCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kelvo/rights.ini"));
    EXPECT_TRUE(RightsGate(path).mayStart());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("kelvo"))));
}

TEST(RightsGateTest, StoreThatCannotBeReadDenies)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rights.ini"));
    // A directory at the path makes the read fail, which denies, unlike an absent store, which
    // grants.
    QDir().mkpath(path); // there, but not a file anyone can read
    EXPECT_FALSE(RightsGate(path).mayStart());
}

TEST(RightsGateTest, UnscrambleUndoesTheAdministrationToolsScrambling)
{
    const QByteArray stored = QByteArray::fromHex(scrambledHex("0123abc"));
    EXPECT_EQ(RightsGate::unscramble(stored, RightsGate::kScrambleKey), QByteArray("0123abc"));
    // With key 0x31, complementing 0xFF gives 0x00, and XOR with 0x31 gives 0x31, the character 1.
    EXPECT_EQ(RightsGate::unscramble(QByteArray(1, char(0xFF)), 0x31), QByteArray("1"));
}

} // namespace
} // namespace kelvo
