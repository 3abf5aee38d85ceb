/*
 * Backs MIRVO_ASSERT: assertionFailed prints the condition and place, then aborts when asserts are
 * fatal, as they are by default in debug and sanitizer builds and after setAssertsFatal(true).
 */
#include "Assert.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace mirvo {
namespace {
#if !defined(NDEBUG) || defined(MIRVO_SANITIZE)
constexpr bool fatalByDefault = true;
#else
constexpr bool fatalByDefault = false;
#endif
std::atomic<bool> fatal{fatalByDefault};
} // namespace

void setAssertsFatal(bool value)
{
    fatal = value;
}

bool assertsFatal()
{
    return fatal;
}

void assertionFailed(const char *condition, const char *file, int line)
{
    if (!fatal) {
        // Once per place: an assert in a frame callback must not flood the log.
        static std::mutex mutex;
        static std::set<std::string> said;
        std::lock_guard lock(mutex);
        // Keyed by file and line, so a second failure at the same place stays silent; fatal
        // failures skip this set and always print.
        if (!said.insert(std::string(file) + ':' + std::to_string(line)).second)
            return;
    }
    std::fprintf(stderr, "Assertion failed: %s (%s:%d)\n", condition, file, line);
    std::fflush(stderr);
    if (fatal)
        std::abort();
}

bool isMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // With no application object yet, every thread counts as main.
    return !app || QThread::currentThread() == app->thread();
}
} // namespace mirvo
