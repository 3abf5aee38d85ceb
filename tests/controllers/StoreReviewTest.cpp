/*
 * Tests the review prompt on a black screen that is shown as the window's root. Each test calls
 * requestReview, advances the run loop so the sheet can present, and then taps the sheet's stars
 * or its "Not now" button. The fixture records every URL the app asks to open instead of opening
 * it, and it measures the drawn card by counting light pixels. Taken together, the tests check
 * that a rating opens the link stored in user defaults, that only three prompts show within any
 * year, that those dates are read back from a file, and that a prompt never shows over another
 * presentation.
 */
#include "KeyWindowTestCase.h"
#include "FakeDesktop.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/SKStoreReviewController.h"
#include "platform/ui/controllers/UIAlertController.h"
#include "platform/ui/controls/UIButton.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"

#include <QFile>
#include <QImage>

class StoreReviewTest : public KeyWindowTestCase {
protected:
    void SetUp() override
    {
        KeyWindowTestCase::SetUp();
        screen = std::make_shared<UIViewController>();
        screen->view()->setBackgroundColor(UIColor::blackColor());
        showRoot(screen);
        // The opener stores each URL and reports success, so a test can compare the list with the
        // store link without launching anything.
        UIApplication::sharedApplication().setURLOpenerForTesting([this](const QUrl &u) {
            opened.push_back(u);
            return true;
        });
        desktop.registerHandler("browser", {"http", "https"});
    }
    // Returns null both when nothing is presented and when the presented controller is not a
    // review sheet.
    std::shared_ptr<StoreReviewSheet> sheet() const
    {
        return std::dynamic_pointer_cast<StoreReviewSheet>(screen->presentedViewController());
    }
    // Light pixels of the card in the middle of the drawn (black) screen.
    int cardPixels()
    {
        // At scale 1 the box covers x from 87 to 286 and y from 273 to 392, which is 200 by 120 =
        // 24000 pixels around the centre of the 375 by 667 window. A light pixel can only come
        // from the card, because the screen is black.
        const QImage shot = UIRenderer::renderWindow(window, 1);
        int n = 0;
        for (int y = 667 / 2 - 60; y < 667 / 2 + 60; ++y)
            for (int x = 375 / 2 - 100; x < 375 / 2 + 100; ++x)
                n += shot.pixelColor(x, y).lightness() > 200 ? 1 : 0;
        return n;
    }
    // Requests a review and, when the sheet shows, closes it with "Not now"; true when it showed.
    bool requestAndClose()
    {
        SKStoreReviewController::requestReview();
        // One second gives the request time to present the sheet. When nothing is presented
        // afterwards, the helper returns false and taps nothing.
        advance(1);
        auto s = sheet();
        if (!s)
            return false;
        window->tapView(s->notNowButton());
        advance(1);
        // Checks that "Not now" really dismissed the sheet, so the next request starts with
        // nothing presented.
        EXPECT_FALSE(sheet());
        return true;
    }

    FakeDesktop desktop;
    std::shared_ptr<UIViewController> screen;
    std::vector<QUrl> opened;
};

TEST_F(StoreReviewTest, ARatingOpensTheConfiguredStoreLink)
{
    NSUserDefaults::standardUserDefaults().setObject("https://store.example/app/mirvo",
                                                     SKStoreReviewController::storeURLKey);
    SKStoreReviewController::requestReview();
    advance(1);
    ASSERT_TRUE(sheet());
    // More than 10000 of the 24000 pixels in the box must be light.
    EXPECT_GT(cardPixels(), 10000) << "the card is drawn";

    // The star buttons are indexed from zero: button 3 is the fourth star, so the rating is 4.
    window->tapView(sheet()->starButton(3));
    EXPECT_EQ(sheet()->rating(), 4);
    // The sheet stays up for ratingPauseSeconds after a rating; only once that pause has passed
    // does it close and open the link.
    advance(StoreReviewSheet::ratingPauseSeconds + 1);
    EXPECT_FALSE(sheet());
    EXPECT_EQ(cardPixels(), 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://store.example/app/mirvo"));
}

TEST_F(StoreReviewTest, WithoutALinkOrWithNotNowItJustCloses)
{
    // No store link is set yet, so a rating only closes the sheet.
    SKStoreReviewController::requestReview();
    advance(1);
    ASSERT_TRUE(sheet());
    window->tapView(sheet()->starButton(4));
    advance(StoreReviewSheet::ratingPauseSeconds + 1);
    EXPECT_FALSE(sheet());

    NSUserDefaults::standardUserDefaults().setObject("https://store.example/app/mirvo",
                                                     SKStoreReviewController::storeURLKey);
    EXPECT_TRUE(requestAndClose());
    // The list stays empty through both halves of the test: a rating with no link opens nothing,
    // and "Not now" with a link opens nothing either.
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(cardPixels(), 0);
}

TEST_F(StoreReviewTest, AtMostThreeTimesInAnyYearWhateverTheAppAsks)
{
    const double day = 24 * 3600;
    // Days 0, 1 and 2 show; days 2 (again) and 300 do not; day 365.5 is a year after day 0.
    EXPECT_TRUE(requestAndClose());
    advance(day);
    EXPECT_TRUE(requestAndClose());
    advance(day);
    EXPECT_TRUE(requestAndClose());
    EXPECT_FALSE(requestAndClose());
    advance(298 * day);
    EXPECT_FALSE(requestAndClose());
    advance(65.5 * day);
    EXPECT_TRUE(requestAndClose()) << "the first date has left the year";
    EXPECT_FALSE(requestAndClose());
    // Seven calls are made, shown or not, so the count includes refused requests.
    EXPECT_EQ(SKStoreReviewController::requestCount(), 7);

    // The dates outlive the run: a new launch knows them (the file is the memory).
    SKStoreReviewController::resetForTesting();
    // After the reset, the dates read back from the file are days 1, 2 and 365.5. All three lie
    // within a year of day 365.5, so this request is refused.
    EXPECT_FALSE(requestAndClose());
}

TEST_F(StoreReviewTest, NothingShowsOverAnAlertOrAPromptAndThatUsesNoSlot)
{
    auto alert = UIAlertController::alertControllerWithTitle("A", "B", UIAlertControllerStyleAlert);
    screen->presentViewController(alert, false);
    advance(1);
    // Both requests come while an alert is presented; the test expects neither to show a sheet or
    // to use one of the three slots.
    SKStoreReviewController::requestReview();
    SKStoreReviewController::requestReview();
    advance(1);
    EXPECT_EQ(alert->presentedViewController(), nullptr);
    alert->dismissViewControllerAnimated(false);
    advance(1);

    SKStoreReviewController::requestReview();
    SKStoreReviewController::requestReview(); // the same turn: one prompt
    advance(1);
    ASSERT_TRUE(sheet());
    // A second request in the same turn must not stack a second sheet on top of the first.
    EXPECT_EQ(sheet()->presentedViewController(), nullptr);
    window->tapView(sheet()->notNowButton());
    advance(1);
    // The sheet that just closed used one slot, and these two use the other two, so the fourth
    // request is refused.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(requestAndClose()) << i;
    EXPECT_FALSE(requestAndClose());
}

TEST_F(StoreReviewTest, AnUnreadableDatesFileCountsAsNone)
{
    // The three contents are text that is not JSON, a JSON object instead of a list, and a list
    // whose entries are a string, a null and a huge number.
    for (const QByteArray &junk : {QByteArray("not json"), QByteArray("{\"a\": 1}"),
                                   QByteArray("[\"x\", null, 1e308]")}) {
        QFile f(SKStoreReviewController::datesFilePath());
        // The file is rewritten before each request, so every round starts from unreadable content
        // rather than from the date the previous round saved.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
        f.close();
        EXPECT_TRUE(requestAndClose()) << junk.constData();
    }
}
