#pragma once

#include <QGuiApplication>

#include <memory>

// The one application object a benchmark program needs before it makes views or sockets; made
// on first use (Google Benchmark owns main) and offscreen unless a platform is set.
inline void ensureApplication()
{
    static std::unique_ptr<QGuiApplication> app = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench";
        static char *argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
}
