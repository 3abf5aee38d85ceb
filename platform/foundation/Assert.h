#pragma once

// MIRVO_ASSERT(condition): an invariant the code relies on. When it does not hold the file, line and
// condition go to the standard error, and the process stops (abort) where asserts are fatal: test
// programs, debug builds and sanitizer builds. A Release app on someone's desktop logs the failure
// once per place and carries on, since the code behind an assert still copes, as it did before the
// assert was written, and a lost session costs the user more than the log line costs us.
//
// MIRVO_ASSERT_MAIN_THREAD(): the entry points documented as main-thread-only (the view tree, timers
// and the main queue's own bookkeeping, the image loader, the download manager) say so in code.

namespace mirvo {
// Reports a failed assert; returns only where asserts are not fatal.
void assertionFailed(const char *condition, const char *file, int line);
// Tests make every assert fatal whatever the build (their main calls this).
void setAssertsFatal(bool fatal);
bool assertsFatal();
// True on the thread the application object lives on (before there is one: always).
bool isMainThread();
} // namespace mirvo

#define MIRVO_ASSERT(condition)                                                                        \
    do {                                                                                               \
        if (!(condition)) [[unlikely]]                                                                 \
            ::mirvo::assertionFailed(#condition, __FILE__, __LINE__);                                  \
    } while (false)

#define MIRVO_ASSERT_MAIN_THREAD() MIRVO_ASSERT(::mirvo::isMainThread())
