// Opening a title from the home grid: a tap follows the segue "movie" and asks for an interstitial
// a second later; a peek hands over the same title and asks for nothing.
#include "HomeFeedFixture.h"

#include "browse/HomeViewController.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/core/UIWindow.h"
#include "watch/HomeDetailViewController.h"

class OpenTitleTest : public HomeFeedTest {
protected:
    void SetUp() override
    {
        HomeFeedTest::SetUp();
        NSNotificationCenter::defaultCenter().addObserverForName(
            "Interstitials", nullptr, [this](const NSNotification &n) {
                EXPECT_EQ(n.object, homeScreen.get());
                ++interstitials;
            });
        QJsonObject movies{{"a", movieRecord("Featured A")}};
        seed(homeRecords(10), QJsonObject{{"apk", true}, {"movies", movies}});
        open();
        advance(0.5);
    }
    CGPoint centreOfRow(long row) const
    {
        const CGRect frame = *grid->frameForItemAtIndexPath({0, row});
        return grid->convertPointToView(CGPointMake(frame.midX(), frame.midY()), nullptr);
    }
    std::shared_ptr<UINavigationController> homeNav() const
    {
        return std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers().front());
    }

    int interstitials = 0;
};

TEST_F(OpenTitleTest, ATapShowsTheTitleAndAsksForAnInterstitialOneSecondLater)
{
    window->tapAt(centreOfRow(2));
    advance(0.5);
    auto detail = std::dynamic_pointer_cast<HomeDetailViewController>(homeNav()->topViewController());
    ASSERT_TRUE(detail) << "the segue \"movie\" shows the detail screen";
    EXPECT_EQ(detail->currentMovie, homeScreen->movieArray[2]) << "the very record of the list";
    EXPECT_EQ(detail->currentMovie->title, "Film 8");
    EXPECT_EQ(consoleLines("moved to next view").size(), 1);
    EXPECT_EQ(interstitials, 0);
    advance(0.45);
    EXPECT_EQ(interstitials, 0) << "not before a second has passed";
    advance(0.1);
    EXPECT_EQ(interstitials, 1);
    advance(5);
    EXPECT_EQ(interstitials, 1) << "once";
}

TEST_F(OpenTitleTest, APeekHandsOverTheTitleAndAsksForNoInterstitial)
{
    window->longPressAt(centreOfRow(0));
    advance(1);
    window->tapAt(CGPointMake(187, 333)); // a click on the peek commits it
    advance(2);
    auto detail = std::dynamic_pointer_cast<HomeDetailViewController>(homeNav()->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->currentMovie, homeScreen->movieArray[0]);
    EXPECT_EQ(detail->currentMovie->title, "Featured A");
    EXPECT_EQ(interstitials, 0);
    EXPECT_TRUE(consoleLines("moved to next view").isEmpty());
}
