/*
 * Tests ScriptedDialogs, a test double whose answers and expected notices are queued in call
 * order. A prompt it does not expect, or a queued entry still unused when the object goes out of
 * scope, is reported as a non-fatal test failure.
 */
#include "testsupport/ScriptedDialogs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(ScriptedDialogs, AnswersInOrder)
{
    test::ScriptedDialogs dialogs;
    // Each scripting call returns the object, so one chain queues the three steps in the order
    // they must be asked.
    dialogs.answerConfirm(true).expectConnectionError().answerLiveBreak(QString("News"));
    EXPECT_TRUE(dialogs.confirm());
    dialogs.connectionError();
    EXPECT_EQ(dialogs.liveBreakComment(), QString("News"));
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(ScriptedDialogs, UnexpectedPromptFailsAndAnswersNo)
{
    EXPECT_NONFATAL_FAILURE(
        {
            test::ScriptedDialogs dialogs;
            EXPECT_FALSE(dialogs.confirm());
        },
        "unexpected confirmation");
    EXPECT_NONFATAL_FAILURE(
        {
            test::ScriptedDialogs dialogs;
            dialogs.expectConnectionError();
            dialogs.error("Table is busy");
        },
        "while the script expects a connection-error notice");
}

TEST(ScriptedDialogs, LeftoverAnswerFailsWhenTheScriptEnds)
{
    EXPECT_NONFATAL_FAILURE(
        {
            test::ScriptedDialogs dialogs;
            dialogs.answerConfirm(true);
        },
        "was never asked for");
}

} // namespace
} // namespace kelvo
