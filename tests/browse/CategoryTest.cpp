/*
 * Drives the category tab end to end: a grid of ten fixed cards, each pushing a results screen
 * that reads matching titles from the database and lists them. Helpers open the grid through the
 * fixture's tab bar, tap cards after scrolling them into view, and wait on the results' HUD or
 * movie list before checking. Parameterised cases repeat the ordering rules on both the embedded
 * store and the fake hosted service. The other cases pick one backend or a silent server to check
 * network use, failure text, the read deadline, orientation locks and interstitial timing.
 */
#include "BrowseFixture.h"
#include "platform/ui/controllers/UITabBarController.h"

#include "app/AppDelegate.h"
#include "DrawnTree.h"
#include "fixtures/SilentServer.h"
#include "platform/foundation/Console.h"
#include "browse/CategDetailViewController.h"
#include "browse/CategViewController.h"
#include "fixtures/FakeHostedDatabase.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"
#include "views/MovieCell.h"
#include "watch/HomeDetailViewController.h"

#include <QJsonArray>

namespace {
// Every helper goes through openTab, so each call to openGrid replaces the tab bar the fixture
// holds.
class CategoryTest : public BrowseTest {
protected:
    // A wrong screen type is recorded as a failure, but the null pointer is still returned, so
    // callers must check it.
    std::shared_ptr<CategViewController> openGrid()
    {
        openTab(1);
        auto grid = std::dynamic_pointer_cast<CategViewController>(topOfTab());
        EXPECT_TRUE(grid);
        return grid;
    }
    // Taps the card of the row (scrolled into view first), as a finger would.
    void tapCard(const std::shared_ptr<UICollectionView> &list, long row)
    {
        const auto path = NSIndexPath::indexPathForItem(row, 0);
        // Scrolling without animation and settling come first because a row off screen may have no
        // cell; the ASSERT below only ends this helper, so callers keep running after a missing
        // cell.
        list->scrollToItemAtIndexPath(path, UICollectionViewScrollPosition::centeredVertically, false);
        settle();
        auto cell = list->cellForItemAtIndexPath(path);
        ASSERT_TRUE(cell) << row;
        window->tapView(cell);
        settle();
    }
    // Returns null, after a recorded failure, when the tap did not push a results screen.
    std::shared_ptr<CategDetailViewController> openCategory(long row)
    {
        auto grid = openGrid();
        tapCard(grid->categCollectionView.lock(), row);
        advance(1); // the push
        auto results = std::dynamic_pointer_cast<CategDetailViewController>(topOfTab());
        EXPECT_TRUE(results);
        return results;
    }
    // Collects titles in list order so a whole ordering can be compared in one expectation.
    QStringList titles(const MovieList &list) const
    {
        QStringList out;
        for (const auto &movie : list)
            out << movie->title;
        return out;
    }
};

// Each TEST_P runs once per backend; SetUp first builds the embedded default and then switches to
// the parameter, so the hosted run starts a fake server.
class CategoryBackendTest : public CategoryTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override
    {
        CategoryTest::SetUp();
        useBackend(GetParam());
    }
};
} // namespace

TEST_F(CategoryTest, GridShowsTheTenCardsWithTheirArtworkWithoutTheNetwork)
{
    // Hosted, so the fake server records every request; the final check then proves the cards and
    // their artwork needed none.
    useBackend(Backend::hosted);
    auto screen = openGrid();
    auto grid = screen->categCollectionView.lock();
    ASSERT_TRUE(grid);
    // Ten cards whatever the database holds, since nothing is seeded here.
    ASSERT_EQ(grid->numberOfItemsInSection(0), 10);
    const QStringList expected{"افلام اجنبية", "مسلسلات اجنبية", "افلام عربية", "افلام هندية", "افلام اكشن",
                               "افلام كوميدي", "خيال علمي", "افلام كرتون", "افلام رعب", "افلام رومانسية"};
    for (long row = 0; row < 10; ++row) {
        grid->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(row, 0),
                                      UICollectionViewScrollPosition::centeredVertically, false);
        settle();
        auto cell = std::dynamic_pointer_cast<categCell>(grid->cellForItemAtIndexPath({0, row}));
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->categTitle.lock()->text(), expected[row]);
        auto image = cell->categPoster.lock()->image();
        ASSERT_TRUE(image) << "no artwork for row " << row;
        // A card spans the screen less 10 points; three fill the grid's height (554 - 10) / 3.
        EXPECT_DOUBLE_EQ(cell->frame().size.width, 365);
        // 544 / 3 is about 181.33, compared within 0.01 so floating-point rounding in the layout
        // does not fail it.
        EXPECT_NEAR(cell->frame().size.height, 544.0 / 3, 0.01);
    }
    // The first card's artwork is drawn: the card is not the black of the screen behind it.
    grid->setContentOffset({0, 0});
    settle();
    // Rendered at scale 1 and converted to RGB32, so pixel coordinates are points and qGray reads
    // plain RGB.
    const QImage shot = UIRenderer::renderWindow(window, 1).convertToFormat(QImage::Format_RGB32);
    int lit = 0;
    // Samples a block 335 points wide and 100 high inside the first card; a pixel counts as lit
    // when its grey level is above 40.
    for (int y = 100; y < 200; ++y)
        for (int x = 20; x < 355; ++x)
            lit += qGray(shot.pixel(x, y)) > 40;
    // 335 * 100 / 3 is 11166, so more than a third of the 33,500 sampled pixels must be lit.
    EXPECT_GT(lit, 335 * 100 / 3);
    // On failure, every recorded request is printed to show what reached the fake server.
    EXPECT_TRUE(fake->requests().isEmpty()) << fake->requests().join('\n').toStdString();
}

TEST_F(CategoryTest, EachCardHandsItsTermAndTypoToTheResults)
{
    // Rows 0 to 3 filter on lang, except row 1 which filters on model; rows 4 to 9 filter on type
    // with a short Arabic prefix.
    struct Case {
        long row;
        const char *term;
        const char *typo;
    } cases[] = {{0, "en", "lang"},  {1, "se", "model"}, {2, "ar", "lang"},  {3, "in", "lang"},
                 {4, "اكش", "type"}, {5, "كوم", "type"}, {6, "خيا", "type"}, {7, "كرت", "type"},
                 {8, "رعب", "type"}, {9, "رومن", "type"}};
    auto screen = openGrid();
    auto grid = screen->categCollectionView.lock();
    for (const auto &c : cases) {
        tapCard(grid, c.row);
        advance(1);
        auto results = std::dynamic_pointer_cast<CategDetailViewController>(topOfTab());
        ASSERT_TRUE(results) << c.row;
        EXPECT_EQ(results->term, QString::fromUtf8(c.term)) << c.row;
        EXPECT_EQ(results->typo, QString::fromUtf8(c.typo)) << c.row;
        // Popping without animation returns to the same grid, so the next pass taps the list
        // fetched before the loop.
        navigation()->popViewControllerAnimated(false);
        settle();
    }
}

TEST_F(CategoryTest, ASegueWithNoCardSelectedLeavesTheResultsDefaults)
{
    auto screen = openGrid();
    // A null sender selects no card, so the results screen keeps the values it was created with.
    screen->performSegueWithIdentifier("categ", nullptr);
    advance(1);
    auto results = std::dynamic_pointer_cast<CategDetailViewController>(topOfTab());
    ASSERT_TRUE(results);
    EXPECT_EQ(results->term, "كوم");
    EXPECT_EQ(results->typo, "lang");
}

TEST_F(CategoryTest, GridAndResultsLockToPortraitWhileVisible)
{
    // A fresh delegate is installed so its orientationLock can be read, and it is detached at the
    // end so later tests do not see it.
    auto delegate = std::make_shared<AppDelegate>();
    UIApplication::sharedApplication().setDelegate(delegate);
    auto screen = openGrid();
    EXPECT_EQ(delegate->orientationLock, UIInterfaceOrientationMaskPortrait);
    auto grid = screen->categCollectionView.lock();
    const auto path = NSIndexPath::indexPathForItem(0, 0);
    // The lock is checked right after the tap, before any advance, while the transition is still
    // under way.
    window->tapView(grid->cellForItemAtIndexPath(path));
    // The grid is about to disappear: all orientations until the results have appeared.
    EXPECT_EQ(delegate->orientationLock, UIInterfaceOrientationMaskAll);
    advance(1);
    EXPECT_EQ(delegate->orientationLock, UIInterfaceOrientationMaskPortrait);
    // Only landscape left needs to be allowed again to show the lock was released.
    tabs->setSelectedIndex(4); // another tab, which sets no lock of its own: released
    settle();
    EXPECT_NE(delegate->orientationLock & UIInterfaceOrientationMaskLandscapeLeft, 0u);
    UIApplication::sharedApplication().setDelegate(nullptr);
}

// Seeds 35 films keyed k00 to k34, all with lang en, plus four records that probe the prefix rule
// and the link rule.
TEST_P(CategoryBackendTest, ResultsAreTheLastThirtyMatchesGreatestValueAndNewestFirst)
{
    QJsonObject home;
    // The two-digit, zero-padded key makes key order match number order, k00 up to k34.
    for (int i = 0; i < 35; ++i)
        home.insert(QString("k%1").arg(i, 2, 10, QChar('0')), movieRecord(QString("Film %1").arg(i)));
    home.insert("k99", movieRecord("No links", {{"lnks", QJsonArray{}}})); // rejected by the record rule
    home.insert("a1", movieRecord("English-ish", {{"lang", "enx"}}));         // greater value than "en"
    home.insert("z1", movieRecord("Exactly e", {{"lang", "e"}}));             // not beginning with "en"
    home.insert("z2", movieRecord("French", {{"lang", "fr"}}));
    seed("Home", home);
    // Candidates whose lang begins with en are the 35 k films, k99 and a1, 37 in all. Ordered by
    // value then key, a1 comes last. Keeping the last thirty drops k00 to k06, reversing puts a1
    // first, and dropping k99 for its empty links leaves 29.
    auto results = openCategory(0); // "en" / "lang"
    // The HUD hiding marks the end of the read on either backend.
    ASSERT_TRUE(waitFor([&] { return !results->hud().isVisible(); }, 10));
    settle();
    QStringList expected{"English-ish"};
    for (int i = 34; i >= 7; --i) // the last thirty: a1, k99 (skipped) and k34 down to k07
        expected << QString("Film %1").arg(i);
    EXPECT_EQ(titles(results->movieList), expected);
    EXPECT_EQ(results->movieList.front()->key, "a1");
    auto grid = results->myCollectionView.lock();
    auto first = std::dynamic_pointer_cast<MovieCell>(grid->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->movieTitle->text(), "English-ish");
    EXPECT_EQ(grid->numberOfItemsInSection(0), 29);
}

TEST_P(CategoryBackendTest, PrefixMatchesInArabicAndTheExactTermAreListed)
{
    seed("Home", QJsonObject{{"k1", movieRecord("Ghost", {{"type", "رعب"}})},
                             {"k2", movieRecord("Ghosts", {{"type", "رعب نفسي"}})},
                             {"k3", movieRecord("Laugh", {{"type", "كوميدي"}})},
                             {"k4", movieRecord("Old ghost", {{"type", "رعب"}})}});
    auto results = openCategory(8); // "رعب" / "type"
    ASSERT_TRUE(waitFor([&] { return !results->hud().isVisible(); }, 10));
    // k1 and k4 share one type value, so newest key first puts k4 before k1, while k2's longer
    // value sorts above both and leads.
    EXPECT_EQ(titles(results->movieList), (QStringList{"Ghosts", "Old ghost", "Ghost"}));
}

// Names each instance after backendName, so a run reads as
// Backends/CategoryBackendTest.<name>/embedded or /hosted.
INSTANTIATE_TEST_SUITE_P(Backends, CategoryBackendTest, ::testing::Values(Backend::embedded, Backend::hosted),
                         [](const auto &info) { return std::string(backendName(info.param)); });

TEST_F(CategoryTest, AnEmptyCategoryHidesTheHud)
{
    // Row 9 on an unseeded embedded store finds no titles; the HUD must still hide, and the half
    // second lets the screen redraw before checking that it is gone.
    auto results = openCategory(9);
    ASSERT_TRUE(waitFor([&] { return !results->hud().isVisible(); }, 10));
    EXPECT_TRUE(results->movieList.empty());
    EXPECT_EQ(results->myCollectionView.lock()->numberOfItemsInSection(0), 0);
    advance(0.5);
    EXPECT_FALSE(isDrawn(*window, "hud"));
}

// A hosted read answered with HTTP 500 must show the failure text, log once, and be retried when
// the screen appears again.
TEST_F(CategoryTest, AFailedReadSaysSoAndTheNextVisitAsksAgain)
{
    useBackend(Backend::hosted);
    seed("Home", QJsonObject{{"k1", movieRecord("One")}});
    // The seed is written before the canned reply, so only the later read gets the error.
    fake->setCannedReply(500, R"({"error": "down"})");
    auto results = openCategory(0);
    ASSERT_TRUE(waitFor([&] { return drawnTexts(*window).contains(WaitedRead::failureText()); }));
    EXPECT_EQ(Console::lines().filter("Category: the titles could not be read (HTTP 500 down)").size(), 1);
    // Leaving for tab 2 must take both the message and the spinner off the screen.
    tabs->setSelectedIndex(2);
    advance(0.5);
    EXPECT_FALSE(isDrawn(*window, "hud")) << "another tab shows neither spinner nor message";

    // Back on the tab: the screen asks again.
    fake->clearCannedReply();
    // Tab 1 still holds the same results screen, whose reappearance reads again and now gets the
    // seeded record.
    tabs->setSelectedIndex(1);
    ASSERT_TRUE(waitFor([&] { return results->movieList.size() == 1; }));
    advance(0.5);
    EXPECT_FALSE(isDrawn(*window, "hud"));
    EXPECT_EQ(titles(results->movieList), QStringList{"One"});
}

TEST_F(CategoryTest, AReadThatNeverAnswersGivesUpAtTheDeadline)
{
    // The silent server takes the request and never answers, so only the screen's own deadline
    // ends the wait.
    SilentServer silent;
    useHostedServerAt(silent.url());
    auto results = openCategory(0);
    ASSERT_TRUE(waitFor([&] { return silent.received.contains("GET /Home.json"); }));
    EXPECT_TRUE(isDrawn(*window, "hud"));
    // This leaves the read just short of its deadline; the further 1.5 s carry the clock past it.
    advance(WaitedRead::deadlineSeconds - 2);
    EXPECT_TRUE(isDrawn(*window, "hud")) << "the spinner while there is time";
    EXPECT_FALSE(drawnTexts(*window).contains(WaitedRead::failureText()));
    advance(1.5);
    EXPECT_TRUE(drawnTexts(*window).contains(WaitedRead::failureText())) << "the spinner gave way to the message";
    EXPECT_EQ(Console::lines().filter("Category: the titles could not be read (no answer within 20 s)").size(), 1);
    // The app stays usable: back to the grid, which shows no HUD, and to another tab.
    navigation()->popViewControllerAnimated(false);
    settle();
    // Back on the grid there is no HUD, and switching to tab 2 shows the tab bar still takes
    // input.
    EXPECT_TRUE(std::dynamic_pointer_cast<CategViewController>(topOfTab()));
    EXPECT_FALSE(isDrawn(*window, "hud"));
    tabs->setSelectedIndex(2);
    settle();
    EXPECT_EQ(tabs->selectedIndex(), 2);
}

TEST_F(CategoryTest, OpeningATitleHandsOverTheSameRecordAndAsksForAnInterstitialEachTime)
{
    seed("Home", QJsonObject{{"k1", movieRecord("One")}, {"k2", movieRecord("Two")}});
    auto results = openCategory(0);
    ASSERT_TRUE(waitFor([&] { return results->movieList.size() == 2; }, 10));
    settle();
    int posted = 0;
    // Counts every Interstitials notification from here on; the observer is removed by its owner
    // pointer at the end.
    NSNotificationCenter::defaultCenter().addObserver(this, "Interstitials", nullptr,
                                                      [&](const NSNotification &) { ++posted; });
    auto grid = results->myCollectionView.lock();
    window->tapView(grid->cellForItemAtIndexPath({0, 1}));
    advance(0.5);
    auto detail = std::dynamic_pointer_cast<HomeDetailViewController>(topOfTab());
    ASSERT_TRUE(detail);
    // Results are newest first, so row 1 holds k1, titled One; equal shared pointers mean the very
    // same object was passed on.
    EXPECT_EQ(detail->currentMovie, results->movieList[1]) << "the same record, not a copy";
    EXPECT_EQ(detail->currentMovie->title, "One");
    navigation()->popViewControllerAnimated(false);
    settle();
    window->tapView(grid->cellForItemAtIndexPath({0, 0}));
    // The first tap was at time 0 and the second at 0.5 s. So at 0.7 s neither request is due, at
    // 1.0 s the first one is, and at 1.5 s the second.
    advance(0.2);
    EXPECT_EQ(posted, 0);
    advance(0.3); // 1.0 s after the first opening
    EXPECT_EQ(posted, 1);
    advance(0.5); // 1.0 s after the second
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(std::dynamic_pointer_cast<HomeDetailViewController>(topOfTab())->currentMovie->title, "Two");
    NSNotificationCenter::defaultCenter().removeObserver(this);
}
