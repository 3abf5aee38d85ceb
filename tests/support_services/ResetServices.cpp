// Linked into every test program of the services layer or above: a database, signed-in user or
// crash handler configured by one test never reaches the next.
#include "AppTestCase.h"

#include "components/auth/Auth.h"
#include "components/crash/CrashReporter.h"
#include "components/database/Database.h"
#include "components/social/SocialLaunchHook.h"

namespace {
const bool registered = (TestHooks::addReset([] {
    Database::resetForTesting();
    Auth::resetForTesting();
    CrashReporter::resetForTesting();
    SocialLaunchHook::resetForTesting();
}), true);
} // namespace
