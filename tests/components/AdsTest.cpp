/*
 * Tests the ad component against a loopback HTTP server whose base URL is stored in the standard
 * user defaults before each load. The fake server answers a unit's JSON with an image URL pointing
 * back at itself, and answers the "empty" unit with an object that has no image. Interstitials are
 * loaded, waited on until loading ends, then checked for readiness and for whether presenting them
 * puts a controller on a root. Banners report through their two callbacks. Each test resets the
 * shared ads instance and configures it with an application ID first, and resets it again in
 * teardown.
 */
#include "AppTestCase.h"
#include "fixtures/LoopbackHttpServer.h"
#include "fixtures/PngBytes.h"

#include "components/ads/MobileAds.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/controllers/UIViewController.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A loopback ad server: /<unit>.json names the creative image, /ad.png is the image.
struct FakeAdServer : LoopbackHttpServer {
    FakeAdServer()
    {
        route("/ad.png", ok(pngOf(Qt::red, 8, 8), "image/png"));
        // The image URL is built from base(), so the creative is fetched from this same server on
        // whatever port it was given.
        route("/unit-1.json", ok(QJsonDocument(QJsonObject{{"imageURL", base() + "/ad.png"},
                                                           {"clickURL", "https://example.test"}}).toJson(),
                                 "application/json"));
        // The object has no imageURL, so this unit checks that a reply without a creative does not
        // become a ready ad.
        route("/empty.json", ok("{}", "application/json"));
    }
    QString base() const { return url(); }
};
} // namespace

class AdsTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        // The reset comes before the configure call, so the test runs with exactly this
        // application ID.
        MobileAds::resetForTesting();
        MobileAds::sharedInstance().configureWithApplicationID("app-1");
    }
    void TearDown() override
    {
        MobileAds::resetForTesting();
        AppTestCase::TearDown();
    }
    void useServer(const QString &base)
    {
        // Later loads read their server from this default. The first test also stores an empty
        // string here.
        NSUserDefaults::standardUserDefaults().setObject(base, "Mirvo.adServerURL");
    }
    bool settle(const std::shared_ptr<AdInterstitial> &ad)
    {
        // Returns true once loading has ended, whether it succeeded or failed, and false only if
        // waitFor gives up.
        return waitFor([&] { return !ad->isLoading(); });
    }
};

TEST_F(AdsTest, WithoutAReachableAdServerNothingIsReadyAndNothingShows)
{
    auto root = std::make_shared<UIViewController>();
    // There are three unusable servers: no value at all, port 1 on loopback, and a scheme other
    // than HTTP. Each one must finish loading with an error.
    for (const QString &server : {QString(), QString("http://127.0.0.1:1"), QString("ftp://127.0.0.1/")}) {
        useServer(server);
        auto ad = std::make_shared<AdInterstitial>("unit-1");
        ad->loadRequest(AdRequest::request());
        // The server string is streamed into the failure message, so a failing case names itself.
        ASSERT_TRUE(settle(ad)) << server.toStdString();
        EXPECT_FALSE(ad->isReady());
        EXPECT_TRUE(ad->loadError());
        ad->presentFromRootViewController(root);
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
    // This ad has no unit ID and loadRequest is never called on it.
    auto plain = std::make_shared<AdInterstitial>();
    plain->presentFromRootViewController(root);
    EXPECT_EQ(root->presentedViewController(), nullptr) << "a never-loaded interstitial shows nothing";
}

TEST_F(AdsTest, LoadedInterstitialShowsOnce)
{
    FakeAdServer server;
    useServer(server.base());
    auto ad = std::make_shared<AdInterstitial>("unit-1");
    ad->loadRequest(AdRequest::request());
    ASSERT_TRUE(waitFor([&] { return ad->isReady(); }));
    auto root = std::make_shared<UIViewController>();
    ad->presentFromRootViewController(root);
    // Advancing a second lets the presentation finish before the root is inspected.
    advance(1);
    EXPECT_NE(root->presentedViewController(), nullptr);
    EXPECT_FALSE(ad->isReady()) << "an interstitial is used once";

    // The unit name selects the /empty.json route.
    auto empty = std::make_shared<AdInterstitial>("empty");
    empty->loadRequest(AdRequest::request());
    ASSERT_TRUE(settle(empty));
    EXPECT_FALSE(empty->isReady()) << "a reply without an ad is no ad";
}

TEST_F(AdsTest, BannerShowsItsAdOrReportsTheFailure)
{
    FakeAdServer server;
    useServer(server.base());
    auto banner = std::make_shared<AdBannerView>(CGRectMake(0, 0, 320, 50));
    banner->adUnitID = "unit-1";
    int received = 0, failed = 0;
    banner->adViewDidReceiveAd = [&](AdBannerView &) { ++received; };
    banner->didFailToReceiveAdWithError = [&](AdBannerView &, const NSError &) { ++failed; };
    banner->loadRequest(AdRequest::request());
    // The wait ends on either callback, so a failure does not time out. The check after it
    // requires a success, and exactly one.
    ASSERT_TRUE(waitFor([&] { return received + failed > 0; }));
    EXPECT_EQ(received, 1);
    EXPECT_TRUE(banner->hasAd());

    // No route exists for this unit, so its load must end in the failure callback and leave the
    // banner without an ad.
    auto missing = std::make_shared<AdBannerView>();
    missing->adUnitID = "no-such-unit";
    missing->didFailToReceiveAdWithError = [&](AdBannerView &, const NSError &) { ++failed; };
    missing->loadRequest(AdRequest::request());
    ASSERT_TRUE(waitFor([&] { return failed > 0; }));
    EXPECT_FALSE(missing->hasAd());
}
