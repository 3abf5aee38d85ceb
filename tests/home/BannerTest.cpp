// The "Banner" node: the two app-wide switches, the featured titles, the cast button, and what
// malformed nodes and records turn into.
#include "HomeFeedFixture.h"

#include "HelperMethods/AppGlobals.h"
#include "browse/HomeViewController.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"

#include <QJsonArray>
#include <QImage>

#include <algorithm>

namespace {

// Bright pixels where the navigation bar shows the cast button (right end, below the status bar).
int castButtonPixels(const QImage &shot)
{
    int n = 0;
    for (int y = 22 * 2; y < 62 * 2; ++y)
        for (int x = 320 * 2; x < 375 * 2; ++x)
            n += shot.pixelColor(x, y).lightness() > 180;
    return n;
}

struct BannerCase {
    const char *name;
    QJsonValue banner;
    bool apk;
    QString mkc;
    QStringList featured; // sorted
};

void PrintTo(const BannerCase &c, std::ostream *os)
{
    *os << c.name;
}

class BannerNodeTest : public HomeFeedTest, public ::testing::WithParamInterface<BannerCase> {};

QJsonObject untitled()
{
    QJsonObject r = movieRecord("x");
    r.remove("title");
    return r;
}

} // namespace

// Bad "Home" records are skipped: a missing key, a value of another type, a record that is not
// a dictionary; a missing tag is no fault.
TEST_P(BannerNodeTest, SwitchesAndFeaturedTitlesFromTheNode)
{
    const BannerCase &c = GetParam();
    QJsonObject home = homeRecords(5);
    home.insert(homeKey(1), untitled());
    QJsonObject numericRate = movieRecord("Film 2");
    numericRate.insert("rate", 7);
    home.insert(homeKey(2), numericRate);
    home.insert(homeKey(3), "not a record");
    seed(home, c.banner);
    open();

    EXPECT_EQ(apkEnabled, c.apk);
    EXPECT_EQ(mkcValue, c.mkc);
    QStringList titles = listTitles();
    const qsizetype f = c.featured.size();
    QStringList featured = titles.mid(0, f);
    std::sort(featured.begin(), featured.end());
    EXPECT_EQ(featured, c.featured);
    EXPECT_EQ(titles.mid(f), (QStringList{"Film 4", "Film 0"}));

    const QImage shot = UIRenderer::renderWindow(window, 2);
    if (c.apk)
        EXPECT_GT(castButtonPixels(shot), 40) << "an enabled cast button is drawn";
    else
        EXPECT_EQ(castButtonPixels(shot), 0) << "a disabled cast button is not seen";
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, BannerNodeTest,
    ::testing::Values(
        BannerCase{"Featured", QJsonObject{{"apk", true}, {"mkc", "https://tv.invalid/a.m3u"},
                                          {"movies", QJsonObject{{"b", movieRecord("Featured B")},
                                                                 {"a", movieRecord("Featured A")}}}},
                   true, "https://tv.invalid/a.m3u", {"Featured A", "Featured B"}},
        BannerCase{"SwitchOffNoMovies", QJsonObject{{"apk", false}, {"mkc", "m"}, {"movies", QJsonObject{}}},
                   false, "m", {}},
        // An index-keyed dictionary reads back as a list; bad featured records are skipped.
        BannerCase{"MoviesAsAListWithBadRecords",
                   QJsonObject{{"apk", true},
                               {"movies", QJsonArray{movieRecord("Featured A"), 7, untitled()}}},
                   true, "", {"Featured A"}},
        BannerCase{"WrongTypes", QJsonObject{{"apk", "true"}, {"mkc", 5}, {"movies", "none"}}, false, "", {}},
        BannerCase{"NotADictionary", QJsonValue("banner"), false, "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HomeFeedTest, AFirstPageWhoseOldestRecordIsUnreadableLosesNothingWhenPaging)
{
    QJsonObject home = homeRecords(25);
    home.insert(homeKey(5), "unreadable"); // the first page's oldest record: the cursor
    seed(home, QJsonObject{{"apk", false}});
    open();
    ASSERT_EQ(homeScreen->movieArray.size(), 19u);
    EXPECT_EQ(homeScreen->keyy, homeKey(5));
    // Too short to scroll to a trigger row: ask as the trigger would.
    homeScreen->loadMore();
    flushDatabase();
    QStringList expected;
    for (int i = 24; i >= 6; --i)
        expected << QStringLiteral("Film %1").arg(i);
    for (int i = 0; i <= 4; ++i)
        expected << QStringLiteral("Film %1").arg(i);
    EXPECT_EQ(listTitles(), expected) << "the page's five older titles all arrive";
}

// The feed asks for the first page before "Banner"; when the "Banner" reply is handled after the
// first page anyway, its titles still go in front.
TEST_F(HomeFeedTest, ALateBannerReplyStillPutsTheFeaturedTitlesInFront)
{
    seed(homeRecords(25), QJsonValue());
    open();
    ASSERT_EQ(homeScreen->movieArray.size(), 20u);
    EXPECT_FALSE(apkEnabled);

    QJsonObject banner{{"apk", true},
                       {"movies", QJsonObject{{"a", movieRecord("Featured A")}, {"b", movieRecord("Featured B")}}}};
    homeScreen->parseBanner(DataSnapshot("Banner", banner));
    settle();
    QStringList shown = visibleTitles();
    ASSERT_GE(shown.size(), 4);
    std::sort(shown.begin(), shown.begin() + 2);
    EXPECT_EQ(shown.mid(0, 3), (QStringList{"Featured A", "Featured B", "Film 24"}));
    EXPECT_EQ(homeScreen->movieArray.size(), 22u);
    EXPECT_TRUE(apkEnabled);
    const auto featuredFrame = grid->frameForItemAtIndexPath({0, 1});
    const auto homeFrame = grid->frameForItemAtIndexPath({0, 2});
    ASSERT_TRUE(featuredFrame && homeFrame);
    EXPECT_DOUBLE_EQ(featuredFrame->size.height, 332.75);
    EXPECT_DOUBLE_EQ(homeFrame->size.height, 276);
}
