// Test programs run headless: one QGuiApplication on the offscreen platform for the whole run.
#include "platform/foundation/Assert.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Everything this program and the programs it starts put in the temporary folder (app homes,
    // downloads, a child's home when the child is killed midway) lands in one folder of its own,
    // removed when the program ends (MIRVO_SCREENSHOTS names a folder that keeps the screenshots).
    QTemporaryDir scratch(QDir::tempPath() + "/mirvo-test-XXXXXX");
    if (scratch.isValid())
        qputenv("TMPDIR", scratch.path().toLocal8Bit());
    mirvo::setAssertsFatal(true);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
