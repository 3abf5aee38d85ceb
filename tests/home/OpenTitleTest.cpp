// Opening a title from the home grid: a tap follows the segue "movie" and asks for an interstitial
// a second later; a peek hands over the same title and asks for nothing.
#include "HomeFeedFixture.h"

#include "browse/HomeViewController.h"
#include "components/spinner/SpinnerButton.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UIPreviewPeek.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"
#include "watch/HomeDetailViewController.h"

#include <QDir>

// Each test starts 0.5 s after opening a feed of ten home records and one featured title, so row 0
// is "Featured A" and row 2 is "Film 8". Posts of "Interstitials" are counted, each checked to
// come from the home screen.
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
        // Assumes the row has a frame; the point is converted from the grid to window coordinates
        // (a null view).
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
    // Row 2, after "Featured A" and "Film 9", is "Film 8".
    window->tapAt(centreOfRow(2));
    advance(0.5);
    auto detail = std::dynamic_pointer_cast<HomeDetailViewController>(homeNav()->topViewController());
    ASSERT_TRUE(detail) << "the segue \"movie\" shows the detail screen";
    EXPECT_EQ(detail->currentMovie, homeScreen->movieArray[2]) << "the very record of the list";
    EXPECT_EQ(detail->currentMovie->title, "Film 8");
    EXPECT_EQ(consoleLines("moved to next view").size(), 1);
    EXPECT_EQ(interstitials, 0);
    // At 0.95 s after the tap there is nothing yet; at 1.05 s there is one request, and no second
    // comes in the next 5 s.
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
    {
        // The card holds the whole detail screen: its right column and the description's end.
        auto peek = UIPreviewPeek::current();
        ASSERT_TRUE(peek);
        auto previewed = std::dynamic_pointer_cast<HomeDetailViewController>(peek->previewController());
        ASSERT_TRUE(previewed);
        const CGRect card = peek->cardFrame();
        // Each view's bounds, converted to window coordinates, must lie inside the card with half
        // a point to spare on every side.
        for (const UIView::Ptr &part : std::vector<UIView::Ptr>{previewed->view(), previewed->movieTitle.lock(),
                                                                previewed->transBk.lock(), previewed->myScrollView.lock()}) {
            const CGRect seen = part->convertRectToView(part->bounds(), window.get());
            EXPECT_TRUE(seen.minX() >= card.minX() - 0.5 && seen.maxX() <= card.maxX() + 0.5 &&
                        seen.minY() >= card.minY() - 0.5 && seen.maxY() <= card.maxY() + 0.5)
                << "cut off: " << part->accessibilityIdentifier().toStdString();
        }
        // A screenshot of the peek is saved only when the variable names a directory.
        if (const QString dir = qEnvironmentVariable("MIRVO_SCREENSHOT_DIR"); !dir.isEmpty())
            UIRenderer::savePNG(UIRenderer::renderWindow(window, 1), QDir(dir).filePath(QStringLiteral("peek.png")));
    }
    window->tapAt(CGPointMake(187, 333)); // a click on the peek commits it
    advance(2);
    auto detail = std::dynamic_pointer_cast<HomeDetailViewController>(homeNav()->topViewController());
    ASSERT_TRUE(detail);
    // The peek commits row 0, "Featured A", with no interstitial and no "moved to next view" line.
    EXPECT_EQ(detail->currentMovie, homeScreen->movieArray[0]);
    EXPECT_EQ(detail->currentMovie->title, "Featured A");
    EXPECT_EQ(interstitials, 0);
    EXPECT_TRUE(consoleLines("moved to next view").isEmpty());
}
