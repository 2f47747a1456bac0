/*
 * Checks that each shared-file reader accepts a file exactly at its size cap and refuses one byte
 * more with a fixed message. It also checks that a refusal changes nothing: a rotation memory
 * keeps its flags, and a broadcaster link reports the error without ever creating its API.
 */
#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "platform/core/SuiteRoot.h"
#include "studio_common/BroadcasterLink.h"
#include "studio_common/FadeDefaults.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/RotationMemory.h"
#include "studio_common/SuitePathsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// A sparse file of the given size: a refused file is never read.
void makeFileOfSize(const QString& path, qint64 size)
{
    // resize extends the new file without writing data. An ASSERT failure here returns only from
    // this helper.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(file.resize(size));
}

// Builds the exact refusal text the readers must throw, so any change to the wording fails every
// case.
QString refusal(const QString& path, qint64 size, const FileSizeCap& cap)
{
    return QString("Cannot read %1: at %2 bytes it is too large for %3 (at most %4 bytes).")
        .arg(path)
        .arg(size)
        .arg(cap.kind)
        .arg(cap.maxBytes);
}

TEST(FileSizeCaps, EachSharedFileIsReadUpToItsCapAndRefusedAboveIt)
{
    QTemporaryDir dir;
    const SuiteRoot root(dir.path());
    struct Case
    {
        const char* file;
        FileSizeCap cap;
        std::function<void(const QString& path)> read;
    };
    // Each case pairs a file name with its cap and a reader. The fade-defaults and paths-file
    // readers locate their file from the folder rather than the path given, so the names must be
    // the ones they look for.
    const Case cases[] = {
        {"Types.ini", library::kTypeListCap, [](const QString& path) { readItemTypes(path, {}); }},
        {"rotation.dat",
         {RotationMemory::kBytes, "a rotation memory"},
         [](const QString& path) { RotationMemory().load(path); }},
        {"defaultsh.ini", linefile::kSettingsFileCap,
         [&](const QString&) { readFadeDefaults(dir.path(), kOnAirDefaultsFileName); }},
        {"Kelvo.ini", linefile::kSettingsFileCap, [&](const QString&) { ReadPathsFile(root); }},
        {"Plugins.ini", linefile::kSettingsFileCap,
         [](const QString& path) { BroadcasterLink::switchLineOn(path, 19); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(c.file);
        // At the cap the read must succeed. At cap+1 it must throw Error, and the message names
        // cap+1 as the size.
        makeFileOfSize(path, c.cap.maxBytes);
        EXPECT_NO_THROW(c.read(path));
        makeFileOfSize(path, c.cap.maxBytes + 1);
        try {
            c.read(path);
            // Reached only when the oversized read did not throw.
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), refusal(path, c.cap.maxBytes + 1, c.cap));
        }
    }
}

TEST(FileSizeCaps, ARotationMemoryTooLargeLeavesTheMemoryAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rotation.dat");
    // Every byte is 1, and the file is one byte longer than a rotation memory.
    QByteArray bytes(RotationMemory::kBytes + 1, '\1');
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    RotationMemory memory;
    // Flag (1,2) is set before the load. Afterwards it is still 1 and (1,1) is still 0, so nothing
    // from the file was applied.
    memory.setFlag(1, 2, 1);
    EXPECT_THROW(memory.load(path), Error);
    EXPECT_EQ(memory.flag(1, 1), 0);
    EXPECT_EQ(memory.flag(1, 2), 1);
}

TEST(FileSizeCaps, ASwitchFileTooLargeIsToldAndNoLinkIsMade)
{
    QTemporaryDir dir;
    const QString switchFile = dir.filePath("Plugins.ini");
    const QString program = dir.filePath("sendrix");
    QFile(program).open(QIODevice::WriteOnly);
    // 10 << 20 bytes (10 MiB) must exceed the settings cap. The expected message is built from
    // this same size.
    makeFileOfSize(switchFile, 10 << 20);
    QStringList errors;
    int created = 0;
    BroadcasterLink::Settings settings;
    settings.switchFile = switchFile;
    settings.switchLine = 19;
    settings.sendrixProgram = program;
    // Counts calls to show the API factory is never reached once the switch file is refused.
    settings.createApi = [&created]() -> std::unique_ptr<ISendrixApi> {
        ++created;
        return nullptr;
    };
    settings.reportError = [&errors](const QString& text) { errors << text; };
    BroadcasterLink link(settings);
    link.connectBroadcaster();
    EXPECT_FALSE(link.broadcasterOn());
    EXPECT_EQ(created, 0);
    // The refusal text is followed by one sentence on its consequence for song titles.
    EXPECT_EQ(errors, QStringList{refusal(switchFile, 10 << 20, linefile::kSettingsFileCap) +
                                  " Song titles do not reach the broadcaster."});
}

} // namespace
} // namespace kelvo
