#include "AppTestCase.h"
#include "Clip.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/AVPlayer.h"

class AVPlayerTest : public AppTestCase {};

TEST_F(AVPlayerTest, PlaysToEndAndNotifiesOnlyForItsOwnItem)
{
    auto first = AVPlayer::playerWithURL(clipURL());
    auto second = AVPlayer::playerWithURL(clipURL());
    int firstEnds = 0, anyEnds = 0;
    auto &centre = NSNotificationCenter::defaultCenter();
    auto own = centre.addObserverForName(AVPlayerItemDidPlayToEndTimeNotification,
                                         first->currentItem().get(),
                                         [&](const NSNotification &) { ++firstEnds; });
    auto any = centre.addObserverForName(AVPlayerItemDidPlayToEndTimeNotification, nullptr,
                                         [&](const NSNotification &n) {
                                             EXPECT_TRUE(n.object == first->currentItem().get() ||
                                                         n.object == second->currentItem().get());
                                             ++anyEnds;
                                         });
    second->play();
    ASSERT_TRUE(waitFor([&] { return anyEnds == 1; }, 20));
    EXPECT_EQ(firstEnds, 0) << "another player's end reached the intro's observer";
    EXPECT_FALSE(second->currentFrame().isNull());
    EXPECT_EQ(second->currentFrame().size(), QSize(64, 48));
    EXPECT_EQ(second->rate(), 0.0f);

    first->play();
    EXPECT_EQ(first->rate(), 1.0f);
    ASSERT_TRUE(waitFor([&] { return firstEnds == 1; }, 20));
    EXPECT_EQ(anyEnds, 2);
    EXPECT_EQ(first->currentItem()->status(), AVPlayerItemStatusReadyToPlay);
    EXPECT_NEAR(first->currentItem()->duration(), 0.6, 0.15);
}

TEST_F(AVPlayerTest, MissingFileFailsWithoutCrashingAndPausePlayToggleRate)
{
    auto player = AVPlayer::playerWithURL(QUrl::fromLocalFile(home() + "/none.mp4"));
    EXPECT_TRUE(player->allowsExternalPlayback());
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->status() == AVPlayerStatusFailed; }, 10));
    EXPECT_FALSE(player->currentItem()->errorDescription().empty());
    player->pause();
    EXPECT_EQ(player->rate(), 0.0f);
}

TEST_F(AVPlayerTest, ReleasingThePlayerFromTheEndNotificationIsSafe)
{
    auto player = AVPlayer::playerWithURL(clipURL());
    bool ended = false;
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        AVPlayerItemDidPlayToEndTimeNotification, player->currentItem().get(),
        [&](const NSNotification &) {
            player.reset();
            ended = true;
        });
    player->play();
    ASSERT_TRUE(waitFor([&] { return ended; }, 20));
    EXPECT_EQ(player, nullptr);
    AVPlayer::tearDownReleasedPlayers(); // its pipeline stops before the next test
}

TEST_F(AVPlayerTest, BundledMoviesPlayFromTheCompiledInResources)
{
    // Both spellings the app may use: the bundle's URL and a file URL of the bundle path.
    for (const QUrl &url : {QUrl("qrc:/intro.mov"), QUrl::fromLocalFile(":/intro.mov")}) {
        auto player = AVPlayer::playerWithURL(url);
        player->play();
        ASSERT_TRUE(waitFor([&] { return player->status() != AVPlayerStatusUnknown; }, 20))
            << url.toString().toStdString();
        EXPECT_EQ(player->status(), AVPlayerStatusReadyToPlay) << url.toString().toStdString();
        player->pause();
    }
}
