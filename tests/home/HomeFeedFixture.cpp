/*
 * Helpers for the home feed tests: builders for ordered movie records, plus HomeFeedTest methods
 * that seed the Home and Banner nodes and open tab 0, keeping its home controller and grid.
 * Further methods scroll the grid with the wheel, wait for the list to reach a size, and read
 * titles back. Every method after open() dereferences homeScreen or grid, so open() must run
 * first. TearDown drops both pointers before the base case tears down.
 */
#include "HomeFeedFixture.h"

#include "browse/HomeViewController.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/controls/UILabel.h"
#include "views/MovieCell.h"

#include <QJsonArray>

#include <algorithm>

QString homeKey(int i)
{
    // Zero-padded to four digits, so key order is number order: 7 → "k0007" sorts before 12 →
    // "k0012". This holds only up to 9999.
    return QStringLiteral("k%1").arg(i, 4, 10, QLatin1Char('0'));
}

QJsonObject homeRecords(int n)
{
    QJsonObject records;
    for (int i = 0; i < n; ++i)
        records.insert(homeKey(i), movieRecord(QStringLiteral("Film %1").arg(i)));
    return records;
}

void HomeFeedTest::TearDown()
{
    grid.reset();
    homeScreen.reset();
    CatalogueTestCase::TearDown();
}

void HomeFeedTest::seed(const QJsonValue &home, const QJsonValue &banner)
{
    auto root = Database::database()->reference();
    root.child("Home").setValue(home);
    root.child("Banner").setValue(banner);
}

void HomeFeedTest::open(bool waitForFirstPage)
{
    openTab(0);
    auto nav = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers().front());
    ASSERT_TRUE(nav);
    // An ASSERT here only leaves open(), with homeScreen and grid as far as they were set.
    homeScreen = std::dynamic_pointer_cast<HomeViewController>(nav->viewControllers().front());
    ASSERT_TRUE(homeScreen);
    grid = homeScreen->homeCollectionView.lock();
    ASSERT_TRUE(grid);
    if (waitForFirstPage)
        flushDatabase();
}

void HomeFeedTest::wheelToEnd(double step)
{
    // Settles first so the offsets read below are current.
    settle();
    while (grid->contentOffset().y < grid->maximumContentOffset().y) {
        grid->scrollByWheel(0, step);
        settle();
    }
}

void HomeFeedTest::wheelToTop()
{
    while (grid->contentOffset().y > grid->minimumContentOffset().y) {
        grid->scrollByWheel(0, -400);
        settle();
    }
}

bool HomeFeedTest::waitForCount(size_t n)
{
    const bool ok = waitFor([&] { return homeScreen->movieArray.size() == n; });
    // Settles even after a timeout and returns the result of the wait.
    settle();
    return ok;
}

QStringList HomeFeedTest::visibleTitles() const
{
    auto paths = grid->indexPathsForVisibleItems();
    // Sorted so titles come by row, not in the grid's own order; cells that are not MovieCells are
    // skipped.
    std::sort(paths.begin(), paths.end());
    QStringList titles;
    for (const auto &path : paths)
        if (auto cell = std::dynamic_pointer_cast<MovieCell>(grid->cellForItemAtIndexPath(path)))
            titles << cell->movieTitle->text();
    return titles;
}

QStringList HomeFeedTest::listTitles() const
{
    QStringList titles;
    for (const auto &movie : homeScreen->movieArray)
        titles << movie->title;
    return titles;
}

QStringList HomeFeedTest::consoleLines(const QString &line) const
{
    // Escaped and anchored at both ends, so only whole lines equal to the text count.
    return Console::lines().filter(QRegularExpression("^" + QRegularExpression::escape(line) + "$"));
}
