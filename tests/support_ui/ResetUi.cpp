// Linked into every test program of the UI layer or above: no key window, keyboard, presented
// alert or audio/notification setting leaks from one test into the next.
#include "AppTestCase.h"

#include "platform/foundation/UNUserNotificationCenter.h"
#include "platform/media/AVAudioSession.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UIAlertView.h"
#include "platform/ui/core/UIWindow.h"

namespace {
const bool registered = (TestHooks::addReset([] {
    UIWindow::resetForTesting();
    UIApplication::resetForTesting();
    SKStoreReviewController::resetForTesting();
    AVAudioSession::resetForTesting();
    UNUserNotificationCenter::resetForTesting();
}), true);
} // namespace
