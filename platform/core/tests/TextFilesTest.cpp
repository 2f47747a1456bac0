/*
 * Tests the text file helpers: line files read with either line end and written with CRLF, the
 * Windows-1252 codec, AtomicFile's replace-on-commit behaviour, and readWholeFile's size cap,
 * which is checked before any byte is read. The last test confirms the line-file and INI readers
 * both apply their own settings caps through that same check.
 */
#include "platform/core/AtomicFile.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Error.h"
#include "platform/core/IniFile.h"
#include "platform/core/LineFile.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvo {
namespace {

TEST(LineFile, ReadsCrLfAndLfAndWritesCrLf)
{
    struct Case
    {
        QByteArray bytes;
        QStringList lines;
    };
    // A last line without an end still counts, empty input has no lines, a lone CRLF is one empty
    // line, and a bare CR inside a line is kept as text.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\r\nc\n", {"a", "", "c"}},
        {"", {}},
        {"\r\n", {""}},
        {"carriage\rinside\n", {"carriage\rinside"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linefile::parse(c.bytes), c.lines) << c.bytes.toStdString();

    // Every line ends in CRLF, the last one included, and text is written as Windows-1252, so each
    // character becomes a single byte.
    EXPECT_EQ(linefile::render({"C:\\Playlists", "", "Caf\u00e9"}),
              "C:\\Playlists\r\n\r\nCaf\xE9\r\n");
}

TEST(Cp1252, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = cp1252::decode(all);
    // Each byte decodes to exactly one character, which is what lets encode give back the original
    // bytes.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(cp1252::encode(text), all);
}

TEST(Cp1252, HighControlRangeMapsLikeWindows)
{
    struct Case
    {
        unsigned char byte;
        char16_t unicode;
    };
    const Case cases[] = {
        {0x80, 0x20AC}, {0x81, 0x0081}, {0x85, 0x2026}, {0x8A, 0x0160}, {0x8D, 0x008D},
        {0x8F, 0x008F}, {0x90, 0x0090}, {0x92, 0x2019}, {0x96, 0x2013}, {0x99, 0x2122},
        {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0x7F, 0x007F},
    };
    // Each listed pair is checked in both directions, and fromUnicode must succeed for every one
    // of them.
    for (const Case& c : cases) {
        EXPECT_EQ(cp1252::toUnicode(c.byte).unicode(), c.unicode) << int(c.byte);
        unsigned char back = 0;
        ASSERT_TRUE(cp1252::fromUnicode(QChar(c.unicode), back));
        EXPECT_EQ(back, c.byte);
    }
    // A character with no Windows-1252 byte is written as one question mark.
    EXPECT_EQ(cp1252::encode(QString::fromUtf8("\u0100\u4E2D ok")), "?? ok");
}

TEST(AtomicFile, AbandonedWriteLeavesOldFileWhole)
{
    const QString folder = test::suiteRoot() + "/abandoned";
    QDir().mkpath(folder);
    const QString path = folder + "/state.ini";
    writeFileAtomically(path, "old contents\r\n");
    {
        AtomicFile file(path);
        // The bytes go to a temporary file beside the target, and the target is not touched until
        // a commit.
        file.write("new contents that never");
        // destroyed without commit, as when a write fails half way
    }
    EXPECT_EQ(readWholeFile(path), "old contents\r\n");
    // Destruction without a commit removes the temporary file, so the folder holds only the
    // target.
    EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files), QStringList{"state.ini"})
        << "the temporary file is removed";
}

TEST(AtomicFile, ProcessKilledBeforeRenameLeavesOldFileWhole)
{
    const QString path = test::suiteRoot() + "/killed.ini";
    writeFileAtomically(path, "old contents\r\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFile file(path);
        file.write(QByteArray(100000, 'x'));
        ::_exit(0); // dies before the rename, no destructors run
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The old contents stay intact because the child's data never left its temporary file.
    EXPECT_EQ(readWholeFile(path), "old contents\r\n");
}

TEST(AtomicFile, CommitReplacesContentWithTheRequestedMode)
{
    const QString path = test::suiteRoot() + "/secret.xml";
    writeFileAtomically(path, "first");
    writeFileAtomically(path, "second", 0600);
    EXPECT_EQ(readWholeFile(path), "second");
    // The requested mode applies to the new file, so no group or other read bits remain.
    EXPECT_EQ(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(AtomicFile, UnwritableFolderThrowsWithThePath)
{
    try {
        writeFileAtomically("/nonexistent-folder/x.ini", "x");
        FAIL() << "expected an error";
    } catch (const Error& e) {
        // The error text names the file that could not be written.
        EXPECT_TRUE(e.text().contains("/nonexistent-folder/x.ini"));
    }
}

// A file of the given size, sparse: a refused one is never read, so even a
// gigabyte costs nothing.
QString fileOfSize(const QString& name, qint64 size)
{
    const QString path = test::suiteRoot() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_TRUE(file.resize(size));
    return path;
}

QString refusal(const QString& path, qint64 size, const FileSizeCap& cap)
{
    // The exact text of a refusal, with the measured size, the cap's kind and its byte limit.
    return QString("Cannot read %1: at %2 bytes it is too large for %3 (at most %4 bytes).")
        .arg(path)
        .arg(size)
        .arg(cap.kind)
        .arg(cap.maxBytes);
}

TEST(ReadWholeFile, AFileAboveItsCapIsRefusedBeforeItIsRead)
{
    const FileSizeCap cap{1000, "a test list"};
    struct Case
    {
        const char* what;
        qint64 size;
        bool read;
    };
    // The cap is inclusive: 1000 bytes are read, 1001 are refused, and an empty file reads as zero
    // bytes.
    const Case cases[] = {
        {"empty", 0, true},
        {"at the cap", 1000, true},
        {"one byte above", 1001, false},
        {"a gigabyte", qint64(1) << 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = fileOfSize("capped.txt", c.size);
        if (c.read) {
            EXPECT_EQ(readWholeFile(path, cap).size(), c.size);
            continue;
        }
        try {
            // Refusal comes from the size alone, so even the gigabyte file is never read.
            readWholeFile(path, cap);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), refusal(path, c.size, cap));
        }
    }
}

TEST(ReadWholeFile, SettingsFilesAreCappedAsSettings)
{
    struct Case
    {
        const char* what;
        FileSizeCap cap;
        std::function<void(const QString&)> read;
    };
    // Each reader must accept a file of exactly its cap and refuse one byte more with the same
    // refusal text readWholeFile gives.
    const Case cases[] = {
        {"line file", linefile::kSettingsFileCap, [](const QString& p) { linefile::read(p); }},
        {"INI file", IniFile::kSizeCap, [](const QString& p) { IniFile ini(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NO_THROW(c.read(fileOfSize("settings.ini", c.cap.maxBytes)));
        const QString path = fileOfSize("settings.ini", c.cap.maxBytes + 1);
        try {
            c.read(path);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), refusal(path, c.cap.maxBytes + 1, c.cap));
        }
    }
}

} // namespace
} // namespace kelvo
