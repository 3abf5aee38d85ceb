/*
 * Tests the intro screen, built from a small inline storyboard whose intro scene presents a plain
 * "main" scene through a non-animated full-screen segue. SetUp builds the storyboard, instantiates
 * and shows the intro in the key window, and waits for the player's first decoded frame. TearDown
 * pauses the player before releasing the controller and the window. Tests post end-of-item and
 * failure notifications through the default notification center, turn the run loop once, and check
 * whether the segue's destination was presented and how often "Video Finished" was printed.
 */
#include "KeyWindowTestCase.h"

#include "app/AppDelegate.h"
#include "app/IntroViewController.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AVPlayerLayer.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/storyboard/NSClassRegistry.h"
#include "platform/ui/storyboard/UIStoryboard.h"

namespace {
// The intro scene and the screen its segue leads to.
const char *const kStoryboard = R"({
  "initialScene": "intro",
  "scenes": [
    { "id": "intro", "class": "IntroViewController",
      "view": { "class": "UIView", "frame": [0, 0, 375, 667],
                "properties": { "backgroundColor": "#000000" } },
      "segues": [ { "id": "intro", "destination": "main", "kind": "present",
                    "presentation": "fullScreen", "animated": false } ] },
    { "id": "main", "class": "UIViewController" }
  ]
})";
} // namespace

class IntroTest : public KeyWindowTestCase {
protected:
    void SetUp() override
    {
        KeyWindowTestCase::SetUp();
        // Prepares the media backend before the storyboard creates the intro, whose player is
        // checked a few lines below.
        AVPlayer::prepareMediaBackend();
        // Comes before the storyboard is built, because its intro scene names IntroViewController
        // as its class.
        MIRVO_USE_CLASS(IntroViewController);
        storyboard = UIStoryboard::storyboardWithData(kStoryboard);
        ASSERT_TRUE(storyboard);
        // The cast yields null if the initial scene is of any other class, and the ASSERT below
        // then ends SetUp.
        intro = std::dynamic_pointer_cast<IntroViewController>(storyboard->instantiateInitialViewController());
        ASSERT_TRUE(intro);
        showRoot(intro);
        // Let the decoder start its video output (it needs the main thread once); stopping a
        // player that is still waiting for that costs a second.
        ASSERT_TRUE(intro->player);
        // The result is not asserted: if no frame arrives within three seconds, the test still
        // runs.
        waitFor([&] { return !intro->player->currentFrame().isNull(); }, 3.0);
    }
    void TearDown() override
    {
        // Guarded because a failed ASSERT in SetUp can leave intro or its player unset.
        if (intro && intro->player)
            intro->player->pause();
        intro.reset();
        window.reset();
        KeyWindowTestCase::TearDown();
    }
    // Counts whole lines that equal the text, so a line that only contains it does not count.
    int linesOf(const QString &line) const { return Console::lines().count(line); }
    // The segue's kind is "present", so any presented controller means the intro has moved on.
    bool leftForMain() const { return intro->presentedViewController() != nullptr; }
    void postEnd(const char *name, const void *item)
    {
        NSNotificationCenter::defaultCenter().postNotificationName(name, item);
        // A zero-length advance turns the run loop once, so whatever the post schedules has run
        // before the test checks.
        advance(0);
    }

    std::shared_ptr<UIStoryboard> storyboard;
    std::shared_ptr<IntroViewController> intro;
};

TEST_F(IntroTest, PlaysTheBundledMovieOverTheWholeViewWithTheStatusBarHidden)
{
    EXPECT_TRUE(intro->prefersStatusBarHidden());
    ASSERT_TRUE(intro->player);
    EXPECT_NE(intro->player->rate(), 0.0f);
    EXPECT_TRUE(intro->player->currentItem()->URL().toString().endsWith("intro.mov"));
    EXPECT_EQ(linesOf("played"), 1);

    std::shared_ptr<AVPlayerLayer> playerLayer;
    for (const auto &layer : intro->view()->layer()->sublayers())
        if (auto p = std::dynamic_pointer_cast<AVPlayerLayer>(layer))
            playerLayer = p;
    ASSERT_TRUE(playerLayer);
    EXPECT_EQ(playerLayer->frame(), CGRectMake(0, 0, 375, 667));
    EXPECT_EQ(playerLayer->videoGravity(), AVLayerVideoGravity::resizeAspect);
    EXPECT_EQ(playerLayer, intro->view()->layer()->sublayers().back()) << "above the view's own layers";
}

TEST_F(IntroTest, OnlyTheIntroItemsEndLeavesAndOnlyOnce)
{
    // A foreign item: its end notification carries a different object from the intro's own item,
    // so it must be ignored.
    auto film = AVPlayerItem::playerItemWithURL(QUrl("http://127.0.0.1:9/film.mp4"));
    postEnd(AVPlayerItemDidPlayToEndTimeNotification, film.get());
    EXPECT_FALSE(leftForMain());
    EXPECT_EQ(linesOf("Video Finished"), 0);

    // The notification object is compared by identity, so the raw pointer of the current item is
    // what identifies it.
    const void *own = intro->player->currentItem().get();
    postEnd(AVPlayerItemDidPlayToEndTimeNotification, own);
    EXPECT_EQ(linesOf("Video Finished"), 1);
    const auto main = intro->presentedViewController();
    ASSERT_TRUE(main);

    // A second end of the same item must not print again or present a second time.
    postEnd(AVPlayerItemDidPlayToEndTimeNotification, own);
    EXPECT_EQ(linesOf("Video Finished"), 1);
    EXPECT_EQ(intro->presentedViewController(), main) << "the segue is performed once";
}

TEST_F(IntroTest, AFailingMovieDoesNotStrandTheUser)
{
    // A failure leaves for the main scene without printing "Video Finished", which is printed only
    // on a normal end.
    postEnd(AVPlayerItemFailedToPlayToEndTimeNotification, intro->player->currentItem().get());
    EXPECT_TRUE(leftForMain());
    EXPECT_EQ(linesOf("Video Finished"), 0);
}

TEST_F(IntroTest, AStalledMovieGivesWayAfterItsTime)
{
    intro->player->pause();
    // With the player paused, no end arrives; one second short of kUnknownLengthSeconds the intro
    // must still be showing, and after 3 × kUnknownLengthSeconds − 1 in total it must have left.
    advance(IntroViewController::kUnknownLengthSeconds - 1);
    EXPECT_FALSE(leftForMain());
    advance(2 * IntroViewController::kUnknownLengthSeconds);
    EXPECT_TRUE(leftForMain());
}

TEST_F(IntroTest, TheRealMoviePlaysToItsEndAndTheScreenMovesOn)
{
    // The bundled movie lasts three seconds; the decoder runs in real time, and on a loaded
    // machine it starts and keeps pace late: the bound is generous, the wait ends with the movie.
    ASSERT_TRUE(waitFor([&] { return leftForMain(); }, 40.0));
    EXPECT_EQ(linesOf("Video Finished"), 1);
}

TEST_F(IntroTest, TheAppsStoryboardGoesFromTheIntroToTheTabBar)
{
    // Registers the app's own classes so the "Main" storyboard can build its scenes.
    registerAppClasses();
    auto app = UIStoryboard::storyboardWithName("Main");
    ASSERT_TRUE(app);
    auto first = std::dynamic_pointer_cast<IntroViewController>(app->instantiateInitialViewController());
    ASSERT_TRUE(first);
    // Made root directly instead of through showRoot; advance(0) then lets the view load and start
    // the player.
    window->setRootViewController(first);
    advance(0);
    ASSERT_TRUE(first->player);
    waitFor([&] { return !first->player->currentFrame().isNull(); }, 3.0);
    postEnd(AVPlayerItemDidPlayToEndTimeNotification, first->player->currentItem().get());
    // One second gives the presentation time to finish before its class is checked.
    advance(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<UITabBarController>(first->presentedViewController()));
    // TearDown pauses only intro's player, so this second player is paused here.
    first->player->pause();
}
