/*
 * Tests the Search tab: the NameFilter rules on their own, typing in the navigation bar's search
 * field, which names list the screen uses, how pickRecord chooses among a lookup's records, and
 * what tapping a name opens on each backend. SearchTest opens tab 2, keeps the screen and its
 * table, types through the window and reads the visible rows in index-path order. Lookups read the
 * seeded Home node. Failures come from a canned 500 reply on the hosted fake or from a server that
 * never answers. Timing is checked on the virtual clock through advance.
 */
#include "BrowseFixture.h"
#include "fixtures/FakeHostedDatabase.h"
#include "platform/ui/controllers/UITabBarController.h"

#include "DrawnTree.h"
#include "fixtures/SilentServer.h"
#include "platform/foundation/Console.h"
#include "browse/NameFilter.h"
#include "browse/SearchViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UINavigationItem.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/core/UIWindow.h"
#include "watch/HomeDetailViewController.h"

#include <QJsonArray>

#include <algorithm>

namespace {
class SearchTest : public BrowseTest {
protected:
    void openSearch()
    {
        // The search screen is expected on top of tab 2. Its table is held weakly and is locked
        // once here.
        openTab(2);
        screen = std::dynamic_pointer_cast<SearchViewController>(topOfTab());
        ASSERT_TRUE(screen);
        table = screen->myTableView.lock();
        ASSERT_TRUE(table);
    }
    void type(const QString &text)
    {
        // The field is tapped only when it is not focused, so repeated calls append to the current
        // text rather than refocusing.
        if (!screen->searchBar->isFirstResponder())
            window->tapView(screen->searchBar->searchTextField());
        window->sendText(text);
        // settle lets the filter and the table reload run before callers read the rows.
        settle();
    }
    // The names drawn in the table's visible rows, top to bottom.
    QStringList shownNames() const
    {
        auto cells = table->visibleCells();
        // visibleCells need not come in row order, so the cells are sorted by index path to read
        // them top to bottom.
        std::sort(cells.begin(), cells.end(), [&](const auto &a, const auto &b) {
            return table->indexPathForCell(a.get()) < table->indexPathForCell(b.get());
        });
        QStringList names;
        for (const auto &cell : cells)
            names << cell->textLabel()->text();
        return names;
    }
    // The empty label is held weakly; it counts as shown when it is not hidden.
    bool emptyLabelShown() const { return !screen->emptyLabel.lock()->isHidden(); }
    // Taps the row; answers whether the HUD was up right after the tap.
    bool tapRow(long row)
    {
        window->tapView(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
        // The HUD is checked before settle, so a spinner drawn on the tap is seen before the
        // lookup can finish and remove it.
        const bool hud = isDrawn(*screen->view(), "hud");
        settle();
        return hud;
    }

    std::shared_ptr<SearchViewController> screen;
    std::shared_ptr<UITableView> table;
};

class SearchBackendTest : public SearchTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override
    {
        SearchTest::SetUp();
        useBackend(GetParam());
    }
};
} // namespace

// One filter, the cases in order: each text is typed after the one before, so typing on, deleting
// and starting over are covered as the screen sees them.
TEST(NameFilterTest, LowerCaseContiguousMatchesInTheNamesOrder)
{
    // Matching lower-cases both sides and needs a contiguous substring. Results keep the list's
    // order. For example, "e i" matches only "The IronMan", because "the ironman" contains "e i"
    // across its space.
    NameFilter filter;
    filter.setNames({"The IronMan", "SuperMan", "The avengers redemption", "black widow", "İstanbul",
                     "Straße", "فيلم الرعب", "رعب المدينة", "MANIAC"});
    struct Case {
        QString text;
        QStringList expected;
    } cases[] = {
        {"man", {"The IronMan", "SuperMan", "MANIAC"}},
        {"MAN", {"The IronMan", "SuperMan", "MANIAC"}},
        {"superman", {"SuperMan"}},
        {"SuperMan", {"SuperMan"}},
        {"super man", {}}, // contiguous: the space must be there
        {"", {}},
        {"e i", {"The IronMan"}},
        {"İ", {"İstanbul"}},        // "i̇": its lower-case form, two code units
        {"i̇stan", {"İstanbul"}},
        {"stan", {"İstanbul"}},     // the name's letters after the longer lower-case "i̇"
        {"ß", {"Straße"}},
        {"SS", {}},                  // lower-casing only, no folding
        {"رعب", {"فيلم الرعب", "رعب المدينة"}},
        {"رعب ا", {"رعب المدينة"}},
        {"رع", {"فيلم الرعب", "رعب المدينة"}}, // deleting widens again
        {"w", {"black widow"}},
        {"wi", {"black widow"}},
        {"wid", {"black widow"}},
        {"i", {"The IronMan", "The avengers redemption", "black widow", "İstanbul", "MANIAC"}},
        {"  ", {}},
    };
    // The typed text is streamed into the failure message, so the failing case can be told apart.
    for (const auto &c : cases)
        EXPECT_EQ(filter.filter(c.text), c.expected) << c.text.toStdString();
    filter.setNames({"Aman"}); // a new list is filtered whole, whatever was typed before
    EXPECT_EQ(filter.filter("man"), QStringList{"Aman"});
}

TEST_F(SearchTest, TypingInTheNavigationBarFiltersAsYouTypeAndCancelClears)
{
    openSearch();
    // The search bar is the navigation item's title view, and its cancel button is always shown.
    EXPECT_EQ(screen->navigationItem()->titleView(), screen->searchBar);
    EXPECT_EQ(screen->searchBar->placeholder(), "Search for your Movie");
    EXPECT_TRUE(screen->searchBar->showsCancelButton());
    EXPECT_TRUE(emptyLabelShown()) << "nothing typed yet";
    type("MAN");
    EXPECT_EQ(shownNames(), (QStringList{"The IronMan", "SuperMan"}));
    EXPECT_FALSE(emptyLabelShown());
    // Three backspaces delete "MAN" entirely. The empty text then shows no rows, and the empty
    // label comes back.
    for (int i = 0; i < 3; ++i)
        window->sendKey(UIKeyCommand::backspace);
    settle();
    EXPECT_TRUE(shownNames().isEmpty());
    EXPECT_TRUE(emptyLabelShown());
    type("widow");
    EXPECT_EQ(shownNames(), QStringList{"black widow"});
    window->sendKey(UIKeyCommand::returnKey); // the keyboard's done key: only the keyboard goes
    settle();
    EXPECT_FALSE(screen->searchBar->isFirstResponder());
    EXPECT_EQ(shownNames(), QStringList{"black widow"});
    // Cancel clears the text and the list, not only the keyboard.
    window->tapView(screen->searchBar->cancelButton());
    settle();
    EXPECT_EQ(screen->searchBar->text(), "");
    EXPECT_TRUE(shownNames().isEmpty());
    EXPECT_TRUE(emptyLabelShown());
}

TEST_F(SearchTest, ScrollingTheListPutsTheKeyboardAway)
{
    QJsonArray names;
    // Sixty names all match "man", which makes the list long enough to scroll.
    for (int i = 0; i < 60; ++i)
        names.append(QString("Man %1").arg(i));
    seed("Names", names);
    openSearch();
    // flushDatabase delivers the seeded names to the open screen before anything is typed.
    flushDatabase();
    type("man");
    ASSERT_TRUE(screen->searchBar->isFirstResponder());
    // A wheel scroll of 120 on the table must resign the search field.
    table->scrollByWheel(0, 120);
    settle();
    EXPECT_FALSE(screen->searchBar->isFirstResponder());
}

TEST_F(SearchTest, NamesReplaceTheInitialOnesOnlyWhenTheyAreAListOfTexts)
{
    // Only an array whose elements are all strings replaces the built-in names. A missing node, a
    // plain string, a mixed array or an object leave the defaults, so "man" still shows "The
    // IronMan" and "SuperMan".
    struct Case {
        const char *label;
        QJsonValue names;
        QString typed;
        QStringList expected;
    } cases[] = {
        {"list", QJsonArray{"Batman Begins", "Spider-Man"}, "man", {"Batman Begins", "Spider-Man"}},
        {"missing", QJsonValue(), "man", {"The IronMan", "SuperMan"}},
        {"text", QJsonValue("Batman"), "man", {"The IronMan", "SuperMan"}},
        {"mixed list", QJsonArray{"Batman", 7}, "man", {"The IronMan", "SuperMan"}},
        {"dictionary", QJsonObject{{"a", "Batman"}}, "man", {"The IronMan", "SuperMan"}},
    };
    for (const auto &c : cases) {
        // A null case removes the node, so the screen finds no Names at all.
        if (c.names.isNull())
            Database::database()->reference().child("Names").removeValue();
        else
            seed("Names", c.names);
        openSearch();
        flushDatabase();
        type(c.typed);
        EXPECT_EQ(shownNames(), c.expected) << c.label;
        // The tab controller and the window are dropped, so the next case builds a fresh screen
        // that reads Names again.
        tabs.reset();
        window.reset();
        settle();
    }
}

TEST(SearchLookupTest, PicksTheExactTitleElseTheNewestRecord)
{
    auto record = [](const QString &title) { return movieRecord(title); };
    // pickRecord prefers a record whose title equals the text. Among several equal titles, or when
    // none is equal, it takes the greatest key compared as text: k3 beats k1, and "-Nb0" beats
    // "-NaA" because "b" sorts after "a". Entries movieRecord did not build, such as an object
    // with only a title or a string, are ignored. With none left, nothing is returned.
    struct Case {
        const char *label;
        QJsonValue reply;
        QString expectedKey; // empty: nothing opens
    } cases[] = {
        {"one", QJsonObject{{"k1", record("SuperMan")}}, "k1"},
        {"exact among longer", QJsonObject{{"k1", record("SuperMan")}, {"k5", record("SuperMan Returns")}}, "k1"},
        {"several exact: newest", QJsonObject{{"k1", record("SuperMan")}, {"k3", record("SuperMan")},
                                             {"k2", record("SuperMan II")}}, "k3"},
        {"none exact: newest", QJsonObject{{"k1", record("SuperMan II")}, {"k4", record("SuperMan III")}}, "k4"},
        {"push ids order as texts", QJsonObject{{"-NaA", record("SuperMan 1")}, {"-Nb0", record("SuperMan 2")}}, "-Nb0"},
        {"exact but not a record", QJsonObject{{"k1", record("SuperMan II")},
                                               {"k9", QJsonObject{{"title", "SuperMan"}}}}, "k1"},
        {"no record", QJsonObject{{"k1", "text"}}, ""},
        {"nothing", QJsonValue(), ""},
    };
    for (const auto &c : cases) {
        auto movie = SearchViewController::pickRecord(DataSnapshot("Home", c.reply), "SuperMan");
        // A null result is mapped to an empty key, so it compares equal to the "nothing opens"
        // cases.
        EXPECT_EQ(movie ? movie->key : QString(), c.expectedKey) << c.label;
    }
}

TEST_P(SearchBackendTest, PickingANameOpensTheTitleFoundAndANameWithoutTitleOpensNothing)
{
    seed("Home", QJsonObject{{"k1", movieRecord("SuperMan")},
                             {"k2", movieRecord("SuperMan Returns")},
                             {"k3", movieRecord("Other")}});
    openSearch();
    flushDatabase();
    // This counts Interstitials notifications, to show that a pick from search posts none.
    int posted = 0;
    NSNotificationCenter::defaultCenter().addObserver(this, "Interstitials", nullptr,
                                                      [&](const NSNotification &) { ++posted; });
    type("super");
    ASSERT_EQ(shownNames(), QStringList{"SuperMan"});
    EXPECT_TRUE(tapRow(0));
    // The lookup is asynchronous. This waits until the HUD is gone, and the clock is then advanced
    // so the pushed detail screen is on top.
    ASSERT_TRUE(waitFor([&] { return !screen->hud().isVisible(); }, 10));
    advance(1.5);
    auto detail = std::dynamic_pointer_cast<HomeDetailViewController>(topOfTab());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->currentMovie);
    EXPECT_EQ(detail->currentMovie->title, "SuperMan");
    // k1 wins over k2 because its title equals the picked name exactly.
    EXPECT_EQ(detail->currentMovie->key, "k1");
    EXPECT_EQ(posted, 0) << "search asks for no interstitial";

    // Back: the text and list are as they were. A name that no title begins with opens nothing.
    navigation()->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(screen->searchBar->text(), "super");
    EXPECT_EQ(shownNames(), QStringList{"SuperMan"});
    window->tapView(screen->searchBar->cancelButton());
    type("iron");
    EXPECT_TRUE(tapRow(0));
    ASSERT_TRUE(waitFor([&] { return !screen->hud().isVisible(); }, 10));
    advance(1.5);
    // "The IronMan" has no record in Home, so nothing is pushed. The test expects currenty to
    // still hold k1 from the earlier pick.
    EXPECT_EQ(topOfTab(), screen);
    EXPECT_EQ(screen->currenty->key, "k1");
    EXPECT_EQ(shownNames(), QStringList{"The IronMan"});
    // The observer's lambda captures the local counter by reference, so it must be removed before
    // the counter goes out of scope.
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

INSTANTIATE_TEST_SUITE_P(Backends, SearchBackendTest, ::testing::Values(Backend::embedded, Backend::hosted),
                         [](const auto &info) { return std::string(backendName(info.param)); });

TEST_F(SearchTest, AFailedOrSilentLookupEndsWithAMessageAndTheNextPickAsksAgain)
{
    // Every request to the hosted fake gets the canned 500 until it is cleared. The failure must
    // draw the failure text, log one console line with the status and body, and leave the screen
    // on top.
    useBackend(Backend::hosted);
    seed("Home", QJsonObject{{"k1", movieRecord("black widow")}});
    fake->setCannedReply(500, R"({"error": "down"})");
    openSearch();
    type("black");
    EXPECT_TRUE(tapRow(0));
    ASSERT_TRUE(waitFor([&] { return drawnTexts(*window).contains(WaitedRead::failureText()); }))
        << "a failed lookup says so at once";
    EXPECT_EQ(Console::lines().filter("Search: the title could not be looked up (HTTP 500 down)").size(), 1);
    EXPECT_EQ(topOfTab(), screen);
    // Half a step past the message's time, the HUD must be gone.
    advance(SearchViewController::failureMessageSeconds + 0.5);
    EXPECT_FALSE(isDrawn(*window, "hud")) << "the message passes";
    // " w" turns the field's text into "black w", which still matches the one row.
    type(" w");
    EXPECT_EQ(shownNames(), QStringList{"black widow"}) << "the screen stays usable";

    // With the canned reply cleared, the next tap looks the title up again rather than reusing the
    // failure.
    fake->clearCannedReply();
    EXPECT_TRUE(tapRow(0));
    ASSERT_TRUE(waitFor([&] { return !screen->hud().isVisible(); }, 10));
    advance(1.5);
    auto detail = std::dynamic_pointer_cast<HomeDetailViewController>(topOfTab());
    ASSERT_TRUE(detail) << "the next pick asks again";
    EXPECT_EQ(detail->currentMovie->key, "k1");
}

TEST_F(SearchTest, ALookupThatNeverAnswersGivesUpAtTheDeadline)
{
    // The server accepts the request but never answers, so only WaitedRead's deadline can end the
    // lookup.
    SilentServer silent;
    useHostedServerAt(silent.url());
    openSearch();
    type("black");
    EXPECT_TRUE(tapRow(0));
    ASSERT_TRUE(waitFor([&] { return silent.received.contains("GET /Home.json"); }));
    // One step before the deadline the spinner is still drawn and there is no failure text. The
    // next 1.5 takes the clock past the deadline.
    advance(WaitedRead::deadlineSeconds - 1);
    EXPECT_TRUE(isDrawn(*window, "hud")) << "the spinner while there is time";
    EXPECT_FALSE(drawnTexts(*window).contains(WaitedRead::failureText()));
    advance(1.5);
    EXPECT_TRUE(drawnTexts(*window).contains(WaitedRead::failureText()));
    EXPECT_EQ(Console::lines().filter("Search: the title could not be looked up (no answer within 20 s)").size(), 1);
    // Switching to tab 1 after the failure shows that no HUD is left drawn there.
    tabs->setSelectedIndex(1);
    advance(0.5);
    EXPECT_FALSE(isDrawn(*window, "hud")) << "nor on another tab";
}
