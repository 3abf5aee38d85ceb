// Linked into every test program of the UI layer or above: no key window, keyboard, presented
// alert or audio/notification setting leaks from one test into the next.
#include "AppTestCase.h"

#include "platform/foundation/UNUserNotificationCenter.h"
#include "platform/media/AVAudioSession.h"
#include "platform/media/AVPlayer.h"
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

// Released players' pipelines stop before the program exits: a GStreamer thread still running
// while the process exits can abort it.
class MediaTeardown final : public ::testing::Environment {
public:
    void TearDown() override { AVPlayer::tearDownReleasedPlayers(); }
};
[[maybe_unused]] ::testing::Environment *const mediaTeardown =
    ::testing::AddGlobalTestEnvironment(new MediaTeardown);
} // namespace
