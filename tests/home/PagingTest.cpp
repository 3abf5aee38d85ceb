// The home feed's list as the reads fill it: featured first, the newest page newest first, older
// pages appended oldest first, the cursor's own record never twice, and the bound on paging.
#include "HomeFeedFixture.h"

#include "browse/HomeViewController.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"

#include <QJsonArray>

#include <algorithm>
#include <set>

namespace {

// The "Home" titles in the order the list shows them after every page has come.
QStringList expectedHomeOrder(int records)
{
    QStringList out;
    const int firstOldest = std::max(0, records - 20);
    for (int i = records - 1; i >= firstOldest; --i)
        out << QStringLiteral("Film %1").arg(i);
    for (int cursor = firstOldest; cursor > 0;) {
        const int oldest = std::max(0, cursor - 19);
        for (int i = oldest; i < cursor; ++i)
            out << QStringLiteral("Film %1").arg(i);
        cursor = oldest;
    }
    return out;
}

QJsonObject bannerWith(int featured)
{
    QJsonObject movies;
    for (int i = 0; i < featured; ++i)
        movies.insert(QStringLiteral("f%1").arg(i), movieRecord(QStringLiteral("Featured %1").arg(i)));
    return {{"apk", true}, {"mkc", "https://tv.invalid/list.m3u"}, {"movies", movies}};
}

struct PagingCase {
    const char *name;
    int records;
    int featured;
    size_t firstCount;  // after the first page
    size_t finalCount;  // once scrolling has reached the oldest record
    qsizetype requests; // further pages asked for on the way, the last one adding nothing
};

void PrintTo(const PagingCase &c, std::ostream *os)
{
    *os << c.name;
}

class PagingListTest : public HomeFeedTest, public ::testing::WithParamInterface<PagingCase> {};

} // namespace

TEST_P(PagingListTest, ListGrowsPageByPageInDisplayOrder)
{
    const PagingCase &c = GetParam();
    seed(homeRecords(c.records), bannerWith(c.featured));
    open();

    QStringList expected;
    for (int i = 0; i < c.featured; ++i)
        expected << QStringLiteral("Featured %1").arg(i);
    const QStringList home = expectedHomeOrder(c.records);
    ASSERT_TRUE(waitForCount(c.firstCount));
    // Scroll on to the end as the further pages arrive, until nothing more comes.
    for (size_t shown = 0; shown != homeScreen->movieArray.size();) {
        shown = homeScreen->movieArray.size();
        wheelToEnd();
        flushDatabase();
    }
    EXPECT_EQ(homeScreen->movieArray.size(), c.finalCount);
    EXPECT_EQ(consoleLines("requested more").size(), c.requests);

    QStringList titles = listTitles();
    // Featured titles come first, in a shuffled order; the rest in the feed's order.
    QStringList featured = titles.mid(0, c.featured);
    std::sort(featured.begin(), featured.end());
    EXPECT_EQ(featured, expected);
    EXPECT_EQ(titles.mid(c.featured), home.mid(0, qsizetype(c.finalCount) - c.featured));
    for (qsizetype i = 0; i < titles.size(); ++i)
        EXPECT_EQ(homeScreen->movieArray[size_t(i)]->key,
                  i < c.featured ? QString() : homeKey(titles[i].mid(5).toInt()))
            << "featured titles carry no key, the others their record's";

    wheelToTop();
    const QStringList shown = visibleTitles();
    ASSERT_GE(shown.size(), std::min<qsizetype>(4, titles.size()));
    EXPECT_EQ(shown, titles.mid(0, shown.size())) << "the grid draws the list from its first row";
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PagingListTest,
    ::testing::Values(
        PagingCase{"FewerThanAPage", 5, 0, 5, 5, 0},
        // The last page asked for holds only the cursor's record: nothing is added.
        PagingCase{"ExactlyTwoPages", 39, 0, 20, 39, 2},
        PagingCase{"FeaturedThenThreePagesToTheOldest", 45, 2, 22, 47, 3},
        PagingCase{"OnlyFeatured", 0, 3, 3, 3, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HomeFeedTest, PagingStopsOnceTheTriggerRowWouldPassRow129)
{
    seed(homeRecords(300), bannerWith(0));
    int interstitials = 0;
    NSNotificationCenter::defaultCenter().addObserverForName(
        "Interstitials", nullptr, [&](const NSNotification &n) {
            EXPECT_EQ(n.object, homeScreen.get());
            ++interstitials;
        });
    open();
    for (size_t shown = 0; shown != homeScreen->movieArray.size();) {
        shown = homeScreen->movieArray.size();
        wheelToEnd();
        flushDatabase();
    }
    EXPECT_EQ(homeScreen->movieArray.size(), 153u) << "row 147 would be the trigger: no more pages";

    QStringList expected;
    for (long row : {14, 33, 52, 71, 90, 109, 128})
        expected << "requested more" << QString::number(row) << "req more";
    QStringList paging = Console::lines().filter(QRegularExpression("^(requested more|req more|\\d+)$"));
    EXPECT_EQ(paging, expected);
    const QStringList titles = listTitles();
    EXPECT_EQ(titles, expectedHomeOrder(300).mid(0, 153));
    std::set<QString> unique(titles.begin(), titles.end());
    EXPECT_EQ(unique.size(), 153u);

    // With the whole list in place (no reload re-displaying rows on the way):
    wheelToTop();
    interstitials = 0;
    wheelToEnd();
    EXPECT_EQ(interstitials, 3) << "rows 60, 95 and 130 on the way down";
    wheelToTop();
    EXPECT_EQ(interstitials, 6) << "and again on the way back up";
}

TEST_F(HomeFeedTest, ASecondDisplayOfTheTriggerRowWhileItsPageIsOnItsWaySendsNothing)
{
    seed(homeRecords(45), bannerWith(0));
    open();
    // No run loop turn between the scrolls: the page asked for at the first display cannot have
    // been handled yet.
    while (consoleLines("req more").isEmpty())
        grid->scrollByWheel(0, 150);
    grid->scrollByWheel(0, -1200);
    while (consoleLines("req more").size() < 2)
        grid->scrollByWheel(0, 150);
    EXPECT_EQ(consoleLines("14").size(), 2);
    EXPECT_EQ(consoleLines("requested more").size(), 1);

    flushDatabase();
    EXPECT_EQ(homeScreen->movieArray.size(), 39u);
    EXPECT_EQ(listTitles(), expectedHomeOrder(45).mid(0, 39));
}
