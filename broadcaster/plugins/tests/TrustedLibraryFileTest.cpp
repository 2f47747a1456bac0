/*
 * Exercises the checks made when a library is loaded, using copies of two probe builds whose
 * kelvoTrustProbe answers 1 and 2. Each case installs a fresh copy in its own folder and changes
 * one thing. It then compares the error text with the reason TrustedLibraryFile gives, or expects
 * an empty text and a probe answering 1. Further cases check ownership when run as root, that a
 * file renamed over the checked one is not what loads, and that libraries loaded in a row each run
 * their own code.
 */
#include "broadcaster/plugins/TrustedLibraryFile.h"

#include "broadcaster/plugins/SharedLibrary.h"
#include "platform/core/Error.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {
namespace {

using ProbeFunction = int (*)();

// A fresh folder holding a copy of a probe library, both with the usual
// permissions until a case changes them.
class TrustedLibraryFileTest : public ::testing::Test
{
protected:
    QString install(const QString& name, const char* probe = KELVO_TRUST_PROBE_1)
    {
        m_folder = test::suiteRoot() + QStringLiteral("/trust/") + name;
        // Removing the folder first means a link, pipe or sub-folder left by an earlier run cannot
        // break the copy.
        QDir(m_folder).removeRecursively();
        // The mode is set right after creation so the process umask cannot decide whether group or
        // others may write.
        EXPECT_TRUE(QDir().mkpath(m_folder));
        ::chmod(QFile::encodeName(m_folder).constData(), 0755);
        const QString file = m_folder + QStringLiteral("/probe.so");
        // The copy gets 0755 too, so the good case starts with no group or other write bit.
        EXPECT_TRUE(QFile::copy(QString::fromLocal8Bit(probe), file));
        ::chmod(QFile::encodeName(file).constData(), 0755);
        return file;
    }

    // The reason the file is refused, or empty when it loads and answers.
    static QString refusal(const QString& path)
    {
        try {
            const SharedLibrary library(path);
            const auto probe = reinterpret_cast<ProbeFunction>(library.symbol("kelvoTrustProbe"));
            // A successful load also runs the probe, so loading the wrong build fails this
            // expectation even though the refusal is empty.
            EXPECT_TRUE(probe && probe() == 1);
            return QString();
        } catch (const Error& error) {
            return error.text();
        }
    }

    static void chmodPath(const QString& path, mode_t mode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }

    QString m_folder;
};

TEST_F(TrustedLibraryFileTest, OnlyAFileNobodyElseCanChangeIsLoaded)
{
    struct Case
    {
        const char* name;
        std::function<QString(const QString& folder, const QString& file)> prepare;
        QString reason;
    };
    const Case cases[] = {
        {"good", [](const QString&, const QString& file) { return file; }, ""},
        {"group-writable file",
         [](const QString&, const QString& file) {
             // 0775 adds only the group write bit.
             chmodPath(file, 0775);
             return file;
         },
         "writable by group or others"},
        {"other-writable file",
         [](const QString&, const QString& file) {
             // 0757 gives others write access while the group may only read and run.
             chmodPath(file, 0757);
             return file;
         },
         "writable by group or others"},
        {"group-writable folder",
         [](const QString& folder, const QString& file) {
             // The folder is checked before the file is opened, so the reason carries the "folder
             // " prefix.
             chmodPath(folder, 0775);
             return file;
         },
         "folder writable by group or others"},
        {"symbolic link to a good file",
         [](const QString& folder, const QString& file) {
             const QString link = folder + QStringLiteral("/link.so");
             // The link points at the good file and is still refused, because the file is opened
             // with O_NOFOLLOW.
             EXPECT_TRUE(QFile::link(file, link));
             return link;
         },
         "a symbolic link"},
        {"folder",
         [](const QString& folder, const QString&) {
             // Opening a folder for reading succeeds, so it gets past the open and is refused by
             // the regular-file check.
             QDir(folder).mkdir(QStringLiteral("sub.so"));
             return folder + QStringLiteral("/sub.so");
         },
         "not a regular file"},
        {"named pipe",
         [](const QString& folder, const QString&) {
             const QString pipe = folder + QStringLiteral("/pipe.so");
             // The pipe has no writer; O_NONBLOCK lets the open return, so the case ends with a
             // refusal by type instead of waiting.
             EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
             return pipe;
         },
         "not a regular file"},
        {"missing", [](const QString& folder, const QString&) { return folder + "/none.so"; },
         "file not found"},
        {"relative path", [](const QString&, const QString&) { return QStringLiteral("probe.so"); },
         "not an absolute path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Spaces become dashes, giving each case its own folder name.
        const QString file = install(QString::fromLatin1(c.name).replace(' ', '-'));
        EXPECT_EQ(refusal(c.prepare(m_folder, file)), c.reason);
    }
}

TEST_F(TrustedLibraryFileTest, AFileOrFolderOfAnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const uid_t nobody = 65534;
    const QString file = install(QStringLiteral("other-owner"));
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), nobody, nobody), 0);
    EXPECT_EQ(refusal(file), QStringLiteral("owned by another user"));
    // The file goes back to root, the running user, so only the folder's owner decides the second
    // refusal.
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 0, 0), 0);
    ASSERT_EQ(::chown(QFile::encodeName(m_folder).constData(), nobody, nobody), 0);
    EXPECT_EQ(refusal(file), QStringLiteral("folder owned by another user"));
}

TEST_F(TrustedLibraryFileTest, TheFileCheckedIsTheFileLoaded)
{
    const QString file = install(QStringLiteral("swapped"));
    // The file is opened and checked here, before the swap.
    const TrustedLibraryFile checked(file);
    // Another library takes the name after the check.
    const QString other = m_folder + QStringLiteral("/other.so");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KELVO_TRUST_PROBE_2), other));
    // rename replaces the entry under the name, while the descriptor held by checked still refers
    // to the first file.
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()),
              0);
    QString error;
    void* handle = checked.load(error);
    ASSERT_NE(handle, nullptr) << error.toStdString();
    const auto probe = reinterpret_cast<ProbeFunction>(::dlsym(handle, "kelvoTrustProbe"));
    ASSERT_NE(probe, nullptr);
    // The answer 1 shows the checked build loaded, not the one now under the name.
    EXPECT_EQ(probe(), 1);
    ::dlclose(handle);
}

TEST_F(TrustedLibraryFileTest, LibrariesLoadedOneAfterTheOtherAreEachTheirOwnFile)
{
    // The second file is opened under the descriptor number the first had.
    const SharedLibrary first(install(QStringLiteral("first"), KELVO_TRUST_PROBE_1));
    const SharedLibrary second(install(QStringLiteral("second"), KELVO_TRUST_PROBE_2));
    const SharedLibrary again(install(QStringLiteral("third"), KELVO_TRUST_PROBE_1));
    // The first and third libraries are copies of the same build in different folders; each must
    // answer with the value of its own build.
    for (const auto& [library, value] :
         {std::pair{&first, 1}, std::pair{&second, 2}, std::pair{&again, 1}}) {
        const auto probe = reinterpret_cast<ProbeFunction>(library->symbol("kelvoTrustProbe"));
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe(), value);
    }
}

} // namespace
} // namespace kelvo
