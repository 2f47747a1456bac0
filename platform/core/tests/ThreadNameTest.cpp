/*
 * Names a fresh thread and reads the thread names from inside it; the cases expect names up to
 * fifteen characters to appear whole and a longer one as its first fifteen.
 */
#include "platform/core/ThreadName.h"

#include "testsupport/TestEnvironment.h"

#include <gtest/gtest.h>
#include <thread>

namespace kelvo {
namespace {

TEST(ThreadName, AThreadShowsItsNameCutToWhatTheSystemKeeps)
{
    const struct
    {
        const char* given;
        const char* shown;
    } cases[] = {
        {"capture", "capture"},
        {"fifteen-chars-x", "fifteen-chars-x"},
        {"a-name-longer-than-fifteen", "a-name-longer-t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        QStringList seen;
        // join() before the check makes seen complete.
        std::thread([&] {
            nameCurrentThread(QString::fromLatin1(c.given));
            seen = test::threadNames();
        }).join();
        EXPECT_TRUE(seen.contains(QString::fromLatin1(c.shown))) << seen.join(',').toStdString();
    }
}

} // namespace
} // namespace kelvo
