// The home grid: item sizes, the rows that trigger paging, ads and the entry animation, the
// review prompt, the banner ad and the portrait lock.
#include "HomeFeedFixture.h"

#include "app/AppDelegate.h"
#include "browse/HomeFeedRules.h"
#include "browse/HomeViewController.h"
#include "HelperMethods/AppGlobals.h"
#include "components/ads/MobileAds.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UIAlertView.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/FrameRenderer.h"
#include "platform/ui/render/UIRenderer.h"
#include "platform/ui/controls/UIImageView.h"
#include "views/MovieCell.h"
#include "fixtures/LoopbackHttpServer.h"
#include "GlobalPoolHold.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

TEST(HomeFeedRulesTest, ItemSizes)
{
    // Each case gives the row, the number of featured titles, the screen and grid sizes, and the
    // expected item size. The table expects a width 5 points under half the screen (375 / 2 − 5 =
    // 182.5; 414 / 2 − 5 = 202). It expects a featured height 0.75 under half the screen (333.5 −
    // 0.75 = 332.75) and any other height 1 under half the grid (277 − 1 = 276; 311.5 − 1 =
    // 310.5).
    struct Case {
        long row, featured;
        CGSize screen, grid, expected;
    } cases[] = {
        {0, 2, {375, 667}, {375, 554}, {182.5, 332.75}}, // featured: half the screen
        {1, 2, {375, 667}, {375, 554}, {182.5, 332.75}},
        {2, 2, {375, 667}, {375, 554}, {182.5, 276}},    // then half the grid
        {0, 0, {375, 667}, {375, 554}, {182.5, 276}},    // no featured titles
        {5, 0, {414, 736}, {414, 623}, {202, 310.5}},
    };
    // Rows below the featured count take the featured height: with two featured titles, rows 0 and
    // 1 do and row 2 does not. With none, row 0 already takes the grid height.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " of " << c.featured << " featured");
        EXPECT_EQ(HomeFeedRules::itemSize(c.row, c.featured, c.screen, c.grid), c.expected);
    }
}

TEST(HomeFeedRulesTest, TriggerRows)
{
    struct Case {
        long items;
        std::optional<long> pagingRow;
    } paging[] = {{20, 14}, {22, 16}, {6, 0}, {5, std::nullopt}, {135, 129}, {136, std::nullopt},
                  {153, std::nullopt}};
    // Only the last row that triggers paging is kept and compared, so an extra earlier trigger row
    // would go unnoticed. The table expects the row six from the end (20 → 14, 22 → 16, 6 → 0) and
    // none under six items. It also expects none at 136 or 153 items, although 135 items still
    // gets row 129.
    for (const Case &c : paging) {
        std::optional<long> found;
        for (long row = 0; row < c.items; ++row)
            if (HomeFeedRules::isPagingTrigger(row, c.items))
                found = row;
        EXPECT_EQ(found, c.pagingRow) << c.items << " items";
    }
    std::vector<long> ads, animated;
    // Rows 0–199 are scanned once for both rules. Interstitials fall on rows 60, 95 and 130, 35
    // apart, and thirteen animated rows ending at row 12 can only be rows 0 to 12.
    for (long row = 0; row < 200; ++row) {
        if (HomeFeedRules::isInterstitialTrigger(row))
            ads.push_back(row);
        if (HomeFeedRules::animatesEntry(row))
            animated.push_back(row);
    }
    EXPECT_EQ(ads, (std::vector<long>{60, 95, 130}));
    EXPECT_EQ(animated.size(), 13u);
    EXPECT_EQ(animated.back(), 12);
}

TEST_F(HomeFeedTest, FeaturedRowsAreHalfTheScreenAndTheOthersHalfTheGrid)
{
    // Three featured titles in the banner, so rows 0–2 are featured.
    QJsonObject movies{{"a", movieRecord("A")}, {"b", movieRecord("B")}, {"c", movieRecord("C")}};
    seed(homeRecords(10), QJsonObject{{"apk", true}, {"movies", movies}});
    open();
    // The grid is 554 points high here, matching the 375 × 667 cases of the size table.
    ASSERT_DOUBLE_EQ(grid->bounds().size.height, 554);
    for (long row = 0; row < 6; ++row) {
        const auto frame = grid->frameForItemAtIndexPath({0, row});
        ASSERT_TRUE(frame);
        EXPECT_DOUBLE_EQ(frame->size.width, 182.5);
        EXPECT_DOUBLE_EQ(frame->size.height, row < 3 ? 332.75 : 276) << "row " << row;
    }
    // Two to a row, within the 1-point insets.
    EXPECT_LT(grid->frameForItemAtIndexPath({0, 0})->maxX(), grid->frameForItemAtIndexPath({0, 1})->minX());
    EXPECT_DOUBLE_EQ(grid->frameForItemAtIndexPath({0, 0})->minY(), 1);
}

TEST_F(HomeFeedTest, TheFirstThirteenRowsGrowInEachTimeTheyAreShown)
{
    // A null banner means no featured titles, so every row takes the grid height.
    seed(homeRecords(30), QJsonValue());
    open();
    // A missing cell gives −1, so the near-checks fail instead of dereferencing null; m11 is the
    // horizontal scale of the presentation transform.
    const auto scaleOf = [&](long row) {
        auto cell = grid->cellForItemAtIndexPath({0, row});
        return cell ? cell->contentView()->layer()->presentationTransform().m11 : -1.0;
    };
    // Row 0 starts at 0.8 scale and 0.8 opacity and is at full scale 0.4 s later.
    EXPECT_NEAR(scaleOf(0), 0.8, 1e-9);
    EXPECT_NEAR(grid->cellForItemAtIndexPath({0, 0})->contentView()->layer()->presentationOpacity(), 0.8, 1e-6);
    advance(0.4);
    EXPECT_NEAR(scaleOf(0), 1.0, 1e-9);

    // Row 13 comes in as it is; row 0 grows in again when it comes back.
    while (!grid->cellForItemAtIndexPath({0, 13})) {
        grid->scrollByWheel(0, 100);
        advance(0.5);
    }
    EXPECT_NEAR(scaleOf(13), 1.0, 1e-9);
    // wheelToTop settles after its last step, so row 0 is read as its new entry begins.
    wheelToTop();
    EXPECT_NEAR(scaleOf(0), 0.8, 1e-9);
}

TEST_F(HomeFeedTest, ReviewPromptOnTheThirdAndEveryFifthLaunch)
{
    // open() runs once per run count within the same test, and the review counter is reset each
    // time so that requests do not add up. The prompt is due on run 3 and on every nonzero
    // multiple of 5: runs 5, 10 and 15 get it, runs 0, 4 and 6 do not.
    for (long long run : {0, 1, 3, 4, 5, 6, 10, 15}) {
        SCOPED_TRACE(run);
        SKStoreReviewController::resetForTesting();
        runCount = run;
        open();
        const bool due = run == 3 || (run != 0 && run % 5 == 0);
        EXPECT_EQ(SKStoreReviewController::requestCount(), due ? 1 : 0);
    }
}

TEST_F(HomeFeedTest, PortraitWhileShownAndAnyOrientationOnceLeft)
{
    // The app delegate is installed before open(), so the orientation question goes through it.
    auto delegate = std::make_shared<AppDelegate>();
    UIApplication::sharedApplication().setDelegate(delegate);
    open();
    advance(0.5);
    auto &app = UIApplication::sharedApplication();
    EXPECT_EQ(app.supportedInterfaceOrientationsForWindow(window.get()) & UIInterfaceOrientationMaskLandscape, 0u)
        << "the home feed turns with no rotation";
    // Leaving for tab 4 lifts the lock, and landscape bits appear in the mask.
    tabs->setSelectedIndex(4);
    advance(0.5);
    EXPECT_NE(app.supportedInterfaceOrientationsForWindow(window.get()) & UIInterfaceOrientationMaskLandscape, 0u);
}

TEST_F(HomeFeedTest, BannerAdLoadsOnlyWhenAdsAreOn)
{
    // Both settings run in one test, "off" first, and the setting is written before each open().
    for (const char *ads : {"off", "on"}) {
        SCOPED_TRACE(ads);
        NSUserDefaults::standardUserDefaults().setObject(QString(ads), "ads");
        open();
        auto banner = homeScreen->bannerView.lock();
        ASSERT_TRUE(banner);
        const bool on = QString(ads) == "on";
        // With ads off, the banner view still exists but gets no unit ID and no root controller.
        EXPECT_EQ(banner->adUnitID, on ? "mirvo/banner/home" : "");
        EXPECT_EQ(banner->rootViewController.lock(), on ? homeScreen : nullptr);
    }
}

TEST_F(HomeFeedTest, TheStatusBarIsDrawnLightOverTheFeed)
{
    open();
    advance(0.5);
    // Rendered at scale 2, so pixel rows 4 to 35 cover points 2 to 18, the status bar band.
    const QImage shot = UIRenderer::renderWindow(window, 2);
    int light = 0, dark = 0;
    for (int y = 2 * 2; y < 18 * 2; ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Lightness above 200 counts as light and below 60 as dark. The test needs over 100
            // light pixels and more dark pixels than light ones.
            light += c.lightness() > 200;
            dark += c.lightness() < 60;
        }
    EXPECT_GT(light, 100) << "the time and battery show in white on the black bar";
    EXPECT_GT(dark, light) << "on a dark bar";
}

// The feed as the window host paints it, frame by frame, while posters arrive, the first rows grow
// in and the grid scrolls: no frame hands Qt's thread pool work and waits for it (on a busy machine
// such a wait held frames for 20-100 ms).
TEST_F(HomeFeedTest, FramesPaintWithoutWaitingOnQtsPool)
{
    // A blue poster with a red top-left quarter, encoded as JPEG in memory.
    QImage poster(342, 513, QImage::Format_RGB32);
    poster.fill(QColor(30, 140, 200));
    QPainter(&poster).fillRect(0, 0, 171, 256, QColor(220, 40, 40));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(poster.save(&buffer, "JPG"));
    LoopbackHttpServer posters;
    // Every request gets the same JPEG, whatever its path.
    posters.answer = [&](const QByteArray &, const QByteArray &) {
        return LoopbackHttpServer::Reply(LoopbackHttpServer::ok(jpeg, "image/jpeg"));
    };
    QJsonObject records;
    // Forty records, each with its own poster path on the loopback server.
    for (int i = 0; i < 40; ++i)
        records.insert(homeKey(i), movieRecord(QStringLiteral("Film %1").arg(i),
                                               {{"poster", posters.url(QStringLiteral("/%1.jpg").arg(i))}}));
    seed(records, QJsonValue());
    const auto postersShown = [&] {
        int shown = 0;
        for (const auto &cell : grid->visibleCells())
            if (auto movie = std::dynamic_pointer_cast<MovieCell>(cell); movie && movie->moviePoster->image())
                ++shown;
        return shown;
    };
    FrameRenderer renderer;
    // One frame is an optional wheel step, a sixtieth of a second of run-loop time, then a render
    // at scale 2, the way the window host paints.
    const auto frames = [&](int n, CGFloat scrollBy) {
        for (int i = 0; i < n; ++i) {
            if (scrollBy != 0)
                grid->scrollByWheel(0, scrollBy);
            advance(1.0 / 60);
            renderer.render(window, 2);
        }
    };
    // Opens the feed and paints still frames until at least four posters show. It then scrolls 30
    // frames down and 30 back up at 48 points a frame (1440 points each way), waiting again for
    // posters after the way down. The open itself runs inside the pool check too.
    const auto scenario = [&] {
        open();
        frames(6, 0);
        EXPECT_TRUE(waitFor([&] { return postersShown() >= 4; }));
        frames(30, 0); // the rest of the entry animation, posters painted
        frames(30, 48);
        EXPECT_TRUE(waitFor([&] { return postersShown() >= 4; }));
        frames(30, -48);
    };
    EXPECT_TRUE(runsWithoutGlobalPool(scenario)) << "a frame waited on Qt's thread pool";
    EXPECT_GE(postersShown(), 4);
}
