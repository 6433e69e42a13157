// Shared main of every test executable: one Qt application on the offscreen
// platform with the project's font table, then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/core/Resources.h"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    DQInitFontConfig();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
