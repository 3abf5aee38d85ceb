/*
 * Drives the full-screen player controller inside a key window. Presenting it covers and hides the
 * presenting screen, its layer fits the video frame to the view, the play/pause and close buttons
 * act on the player, and dragging the scrub bar seeks. advance() moves animations on, and
 * waitFor() waits for media to arrive.
 */
#include "KeyWindowTestCase.h"
#include "Clip.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AVPlayerLayer.h"
#include "platform/media/AVPlayerViewController.h"
#include "platform/media/AVScrubBar.h"
#include "platform/ui/controls/UIButton.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"

class PlayerViewControllerTest : public KeyWindowTestCase {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the window exists before the root controller is shown.
        KeyWindowTestCase::SetUp();
        screen = std::make_shared<UIViewController>();
        showRoot(screen);
    }
    std::shared_ptr<UIViewController> screen;
};

TEST_F(PlayerViewControllerTest, PresentsFullScreenPlaysAndPaintsTheFrameAspectFit)
{
    auto player = AVPlayer::playerWithURL(clipURL());
    auto controller = std::make_shared<AVPlayerViewController>();
    controller->setPlayer(player);
    // The completion starts playback, so the rate check after advance(0.5) also shows that the
    // presentation finished.
    screen->presentViewController(controller, true, [controller] { controller->player()->play(); });
    advance(0.5);
    EXPECT_EQ(player->rate(), 1.0f);
    EXPECT_EQ(controller->view()->frame(), window->bounds());
    EXPECT_TRUE(controller->prefersStatusBarHidden());
    EXPECT_TRUE(screen->view()->isHidden()) << "covered by a full-screen presentation";

    // The picture arrives: 64x48 fitted into 375x667 is 375 wide and centred vertically.
    ASSERT_TRUE(waitFor([&] { return !player->currentFrame().isNull(); }, 20));
    const CGRect video = controller->playerLayer()->videoRect();
    EXPECT_NEAR(video.width(), 375, 0.5);
    // 64x48 scaled to 375 wide is 375 * 48 / 64 = 281.25 tall, with its midpoint at 333.5.
    EXPECT_NEAR(video.height(), 375 * 48.0 / 64, 0.5);
    EXPECT_NEAR(video.midY(), 667 / 2.0, 0.5);
    // Controls are hidden so the sampled pixels show only letterbox and picture.
    controller->setShowsPlaybackControls(false);
    // Rendered at scale 2, so pixel (375, 100) is point (187.5, 50), above the picture's top at
    // about 192.9, and pixel (375, 667) is the centre point (187.5, 333.5).
    const QImage shot = UIRenderer::renderWindow(window, 2);
    EXPECT_EQ(shot.pixelColor(375, 100), QColor(Qt::black)) << "letterbox above the picture";
    EXPECT_NE(shot.pixelColor(375, 667), QColor(Qt::black)) << "the test pattern in the middle";

    // Pause and play through the button, then close.
    controller->setShowsPlaybackControls(true);
    // Layout must run before tapping so the buttons have their frames.
    window->layoutTreeIfNeeded();
    window->tapView(controller->playPauseButton());
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_EQ(controller->playPauseButton()->currentTitle(), "Play");
    window->tapView(controller->closeButton());
    advance(0.5);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_FALSE(screen->view()->isHidden());
}

TEST_F(PlayerViewControllerTest, ScrubbingSeeks)
{
    auto player = AVPlayer::playerWithURL(clipURL());
    auto controller = std::make_shared<AVPlayerViewController>();
    controller->setPlayer(player);
    screen->presentViewController(controller, false);
    advance(0);
    // Seeking needs a known duration, so the drag waits for it.
    ASSERT_TRUE(waitFor([&] { return player->currentItem()->duration() > 0; }, 20));
    window->layoutTreeIfNeeded();
    auto bar = controller->scrubBar();
    // Converting to nullptr gives window coordinates, which dragFrom uses.
    const CGRect f = bar->convertRectToView(bar->bounds(), nullptr);
    window->dragFrom(CGPointMake(f.minX() + 7, f.midY()), CGPointMake(f.midX(), f.midY()), 4);
    EXPECT_NEAR(bar->value(), 0.5, 0.05);
    EXPECT_NEAR(player->currentItem()->currentTime(), player->currentItem()->duration() / 2, 0.1);
}
