// Linked into every test program of the services layer or above: a database, signed-in user or
// crash handler configured by one test never reaches the next.
#include "AppTestCase.h"

#include "components/auth/Auth.h"
#include "components/casting/CastNetwork.h"
#include "components/crash/CrashReporter.h"
#include "components/database/Database.h"
#include "components/social/SocialLaunchHook.h"

namespace {
// Tests run on the machine's own network: casting discovery never multicasts there. A test in a
// private network namespace switches it on for itself.
const bool discoveryOff = (Casting::setNetworkDiscoveryEnabled(false), true);
const bool registered = (TestHooks::addReset([] {
    Casting::setNetworkDiscoveryEnabled(false);
    Database::resetForTesting();
    Auth::resetForTesting();
    CrashReporter::resetForTesting();
    SocialLaunchHook::resetForTesting();
}), true);
} // namespace
