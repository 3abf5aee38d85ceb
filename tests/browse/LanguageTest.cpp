// The texts the app chooses itself are in its language (Arabic), as drawn on the screens.
#include "BrowseFixture.h"
#include "DrawnTree.h"

#include "browse/CategDetailViewController.h"
#include "browse/CategViewController.h"
#include "fixtures/FakeHostedDatabase.h"
#include "platform/ui/controllers/UINavigationBar.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/controls/UIButton.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/core/UIWindow.h"
#include "watch/HomeDetailViewController.h"

namespace {

// Uses the browse fixture unchanged: an embedded store holding nothing unless a test seeds it.
class LanguageTest : public BrowseTest {};

} // namespace

TEST_F(LanguageTest, EmptyListsAndTheSearchBarSayItInArabic)
{
    // Each case names a tab, the Arabic text that must be drawn there, and the English text that
    // must not be.
    struct Case {
        int tab;
        QString drawn;
        QString english;
    };
    const Case cases[] = {
        {2, QString::fromUtf8("لا توجد نتائج"), "No results"},
        {2, QString::fromUtf8("إلغاء"), "Cancel"}, // the search bar's cancel button
        {3, QString::fromUtf8("لا توجد تنزيلات بعد"), "No downloads yet"},
    };
    // Each case reopens its tab through openTab, which replaces the tab bar shown, then waits half
    // a second before reading every drawn text.
    for (const Case &c : cases) {
        openTab(c.tab);
        advance(0.5);
        const QStringList texts = drawnTexts(*window);
        EXPECT_TRUE(texts.contains(c.drawn)) << c.tab << ": " << texts.join(" | ").toStdString();
        EXPECT_FALSE(texts.contains(c.english)) << c.tab;
    }
}

TEST_F(LanguageTest, BackButtonNamesTheScreenBehindOrSaysBackInArabic)
{
    // A single seeded record gives the results screen one cell to open.
    seed("Home", QJsonObject{{"k1", movieRecord("One")}});
    openTab(1);
    auto grid = std::dynamic_pointer_cast<CategViewController>(topOfTab());
    ASSERT_TRUE(grid);
    auto cards = grid->categCollectionView.lock();
    window->tapView(cards->cellForItemAtIndexPath({0, 0}));
    advance(1);
    auto results = std::dynamic_pointer_cast<CategDetailViewController>(topOfTab());
    ASSERT_TRUE(results);
    // The back button is read from the navigation bar right after the push, before the results
    // arrive.
    auto back = navigation()->navigationBar()->backButton();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->titleLabel()->text(), QString::fromUtf8("‹ الأقسام")) << "the titled screen behind";

    // Waiting for the one record makes sure cell 0 exists before it is tapped.
    ASSERT_TRUE(waitFor([&] { return results->movieList.size() == 1; }, 10));
    settle();
    window->tapView(results->myCollectionView.lock()->cellForItemAtIndexPath({0, 0}));
    advance(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<HomeDetailViewController>(topOfTab()));
    back = navigation()->navigationBar()->backButton();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->titleLabel()->text(), QString::fromUtf8("‹ رجوع")) << "behind it a screen without a title";
    // Also looked up among the drawn texts, so the label is actually rendered and not only set.
    EXPECT_TRUE(drawnTexts(*window).contains(QString::fromUtf8("‹ رجوع")));
}
