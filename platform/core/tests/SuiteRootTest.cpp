/*
 * Tests where SuiteRoot puts its folder and how InstanceLock guards a name. KELVO_ROOT picks the
 * folder, and without it the folder falls back to XDG_CONFIG_HOME; each test restores KELVO_ROOT
 * so later tests find the suite root.
 */
#include "platform/core/SuiteRoot.h"

#include "platform/core/InstanceLock.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kelvo {
namespace {

TEST(SuiteRoot, CreatesAMissingFolderPrivately)
{
    const QString folder = test::suiteRoot() + "/fresh/root";
    // The folder and its parent do not exist yet; the variable is reset right after, before any
    // expectation can end the test early.
    qputenv("KELVO_ROOT", QFile::encodeName(folder));
    const SuiteRoot root = SuiteRoot::fromEnvironment();
    qputenv("KELVO_ROOT", QFile::encodeName(test::suiteRoot()));

    EXPECT_EQ(root.folder(), folder);
    EXPECT_EQ(root.file("Kelvo.ini"), folder + "/Kelvo.ini");
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The created folder is open to its owner alone, mode 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(SuiteRoot, FallsBackToTheConfigFolder)
{
    const QByteArray saved = qgetenv("KELVO_ROOT");
    qunsetenv("KELVO_ROOT");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(test::suiteRoot() + "/config"));
    const SuiteRoot root = SuiteRoot::fromEnvironment();
    qputenv("KELVO_ROOT", saved);
    // The fallback is the kelvo folder inside the configured config home.
    EXPECT_EQ(root.folder(), test::suiteRoot() + "/config/kelvo");
}

TEST(InstanceLock, SecondHolderOfOneNameIsRefusedUntilTheFirstLetsGo)
{
    InstanceLock first;
    ASSERT_EQ(first.tryAcquire("KELVOTEST"), InstanceLock::Result::Acquired);
    {
        InstanceLock second;
        // A second holder is refused even within the same process, and it is left holding nothing.
        EXPECT_EQ(second.tryAcquire("KELVOTEST"), InstanceLock::Result::HeldElsewhere);
        EXPECT_FALSE(second.held());
        InstanceLock other;
        // Locks of different names are independent.
        EXPECT_EQ(other.tryAcquire("KELVOOTHER"), InstanceLock::Result::Acquired);
    }
    // Replacing the first holder with an empty one lets the name go.
    first = InstanceLock();
    InstanceLock third;
    EXPECT_EQ(third.tryAcquire("KELVOTEST"), InstanceLock::Result::Acquired);
    // The lock file stays in the runtime folder after it is used, named after the lock with a
    // .lock suffix.
    EXPECT_TRUE(QFile::exists(test::runtimeFolder() + "/KELVOTEST.lock"));
}

TEST(InstanceLock, UnusableRuntimeFolderLetsTheProgramRunUnguarded)
{
    InstanceLock lock;
    // A name that cannot become a file there gives Failed, not HeldElsewhere, so a caller can tell
    // that nothing was guarded.
    EXPECT_EQ(lock.tryAcquire("no/such/folder/NAME"), InstanceLock::Result::Failed);
    EXPECT_FALSE(lock.held());
}

} // namespace
} // namespace kelvo
