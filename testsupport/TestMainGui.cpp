#include "testsupport/TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

// The environment is isolated before QApplication starts, so Qt reads the isolated values.
int main(int argc, char** argv)
{
    kelvo::test::isolateProcess();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
