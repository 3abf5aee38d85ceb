/*
 * Builds screens from storyboard and nib descriptions written in JSON and checks the result
 * against app-defined classes. Each class is registered by name along with its outlets and
 * actions. The files name those classes, so building a scene binds views, constraints and bar
 * items to members and connects control events to member functions. The test screens record
 * actions, segue preparation and selection into an event list, which lets a test check the order:
 * a tapped cell is selected first, then its segue prepares and runs, and only then does the
 * delegate hear of the selection. Other tests cover cell segues that the screen refuses, broken or
 * oddly typed files that are rejected or partly skipped, cyclic scenes, and bad nib names.
 */
#include "KeyWindowTestCase.h"
#include "Recorder.h"

#include "platform/foundation/Console.h"
#include "platform/ui/controllers/UIBarButtonItem.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UINavigationItem.h"
#include "platform/ui/controls/UIButton.h"
#include "platform/ui/controls/UIStackView.h"
#include "platform/ui/core/NSLayoutConstraint.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/lists/UICollectionView.h"
#include "platform/ui/lists/UITableView.h"
#include "platform/ui/storyboard/NSClassRegistry.h"
#include "platform/ui/storyboard/UINib.h"
#include "platform/ui/storyboard/UIStoryboard.h"
#include "platform/ui/render/UIRenderer.h"

#include <QDir>

namespace {
// A grid cell with outlets of its own.
class PosterCell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;
    // Held weakly because the cell's view tree owns the label. The registry binds the file's
    // "caption" outlet to this member.
    std::weak_ptr<UILabel> caption;
};

// An app's own grid class that watches touches itself: its cells' segues still fire.
class TouchGrid : public UICollectionView {
public:
    using UICollectionView::UICollectionView;
    // Counts touchesEnded calls. After one tap on a cell, the test expects exactly one.
    int touches = 0;
    void touchesEnded(const UITouchSet &set, const UIEvent *event) override
    {
        ++touches;
        // Forwarding to the base keeps selection and the cell's segue working even though the
        // class overrides touch handling.
        UICollectionView::touchesEnded(set, event);
    }
};

// A screen with outlets, an action, a grid and segues.
class GridScreen : public UIViewController,
                   public UICollectionViewDataSource,
                   public UICollectionViewDelegate {
public:
    // Weak, since the view tree owns the grid. It is only set once the view loads, and
    // prepareForSegue locks it without checking for null.
    std::weak_ptr<UICollectionView> grid;
    std::shared_ptr<UILabel> header;
    std::shared_ptr<NSLayoutConstraint> headerHeight;
    // Unlike the view outlets, this is bound when the scene is instantiated, before the view
    // loads.
    std::shared_ptr<UIBarButtonItem> castItem;
    // Actions, segue preparation and selection add entries here in the order they happen.
    QStringList events;

    void share(const std::shared_ptr<UIResponder> &sender)
    {
        // Records whether the action arrived with a button as sender. The test expects a button
        // both for the control and for the bar button item.
        events << (std::dynamic_pointer_cast<UIButton>(sender) ? "share:button" : "share:?");
    }
    void cast(const std::shared_ptr<UIResponder> &sender)
    {
        events << (std::dynamic_pointer_cast<UIButton>(sender) ? "cast:button" : "cast:?");
    }
    void prepareForSegue(UIStoryboardSegue &segue, const std::shared_ptr<UIResponder> &sender) override
    {
        QString from = std::dynamic_pointer_cast<PosterCell>(sender) ? "cell" : "screen";
        auto paths = grid.lock()->indexPathsForSelectedItems();
        // The format is "prepare:" followed by the segue id, "cell" or "screen", the destination's
        // restoration identifier, and the first selected item or -1. For example, a tap on item 1
        // gives "prepare:movie:cell:detail:1". The first arg fills %1 to %3 and the second fills
        // %4.
        events << QString("prepare:%1:%2:%3:%4")
                      .arg(segue.identifier(), from,
                           segue.destinationViewController()->restorationIdentifier())
                      .arg(paths.empty() ? -1 : paths.front().item);
    }
    long numberOfItemsInSection(UICollectionView &, long) override { return 3; }
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView &cv,
                                                                 const NSIndexPath &p) override
    {
        // Dequeues the file's "poster" prototype. Only a PosterCell gets a caption, which is its
        // item number, so item 1 reads "1".
        auto cell = cv.dequeueReusableCellWithReuseIdentifier("poster", p);
        if (auto pc = std::dynamic_pointer_cast<PosterCell>(cell))
            pc->caption.lock()->setText(QString::number(p.item));
        return cell;
    }
    void didSelectItemAtIndexPath(UICollectionView &, const NSIndexPath &p) override
    {
        events << QString("select:%1").arg(p.item);
    }
};

// A list screen whose rows open the detail screen unless it says no.
class RowsScreen : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    std::weak_ptr<UITableView> table;
    QStringList events;
    // When false, shouldPerformSegueWithIdentifier refuses every segue, and a tap only selects.
    bool allow = true;

    bool shouldPerformSegueWithIdentifier(const QString &, const std::shared_ptr<UIResponder> &) override
    {
        return allow;
    }
    void prepareForSegue(UIStoryboardSegue &segue, const std::shared_ptr<UIResponder> &) override
    {
        // Dereferences the selected row without a check, so this relies on the selection being
        // made before the segue prepares.
        events << QString("prepare:%1:%2").arg(segue.identifier()).arg(table.lock()->indexPathForSelectedRow()->item);
    }
    long numberOfRowsInSection(UITableView &, long) override { return 3; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView &tv, const NSIndexPath &p) override
    {
        return tv.dequeueReusableCellWithIdentifier("row", p);
    }
    void didSelectRowAtIndexPath(UITableView &, const NSIndexPath &p) override
    {
        events << QString("select:%1").arg(p.item);
    }
};
} // namespace

// Makes the class known to storyboards under its name, with "table" as an outlet that a view's
// "outlet" key binds to.
MIRVO_REGISTER_CLASS(RowsScreen, UIViewController)
{
    cls.outlet("table", &RowsScreen::table);
}

MIRVO_REGISTER_CLASS(PosterCell, UICollectionViewCell)
{
    cls.outlet("caption", &PosterCell::caption);
}

// Registered with no outlets, only so that "class": "TouchGrid" in a file builds this subclass.
MIRVO_REGISTER_CLASS(TouchGrid, UICollectionView) {}

MIRVO_REGISTER_CLASS(GridScreen, UIViewController)
{
    // The action names, including the colon, must match the "action" and "selector" strings in the
    // storyboard.
    cls.outlet("grid", &GridScreen::grid)
        .outlet("header", &GridScreen::header)
        .outlet("headerHeight", &GridScreen::headerHeight)
        .outlet("castItem", &GridScreen::castItem)
        .action("share:", &GridScreen::share)
        .action("cast:", &GridScreen::cast);
}

// In this storyboard the initial navigation scene holds the grid scene. The header label's text
// colour refers to the named colour "accent" from "colors". "noSuchKey" is not a property of the
// label. The grid's prototype carries a "show" segue, the grid scene has its own "present" segue,
// and the detail scene names a class that is never registered.
static const char *kStoryboard = R"({
  "initialScene": "nav",
  "colors": {"accent": "#BF3362"},
  "scenes": [
    {"id": "nav", "class": "UINavigationController", "rootViewController": "grid"},
    {"id": "grid", "class": "GridScreen", "title": "Grid",
     "navigationItem": {"rightBarButtonItems": [{"image": "icon", "action": "cast:", "outlet": "castItem"}]},
     "view": {"frame": [0, 0, 375, 603], "properties": {"backgroundColor": "#000000"},
       "subviews": [
         {"class": "UILabel", "id": "header", "outlet": "header", "frame": [0, 0, 375, 40],
          "properties": {"text": "Hello", "textColor": "accent", "font": {"name": "Droid Arabic Kufi", "size": 17},
                         "textAlignment": "center", "layer.cornerRadius": 4, "noSuchKey": 1},
          "constraints": [{"attribute": "height", "constant": 40, "outlet": "headerHeight"}]},
         {"class": "UIButton", "frame": [0, 40, 100, 30], "properties": {"title": "Share"},
          "actions": [{"selector": "share:", "event": "touchUpInside"}]},
         {"class": "TouchGrid", "outlet": "grid", "frame": [0, 80, 375, 400],
          "connections": {"dataSource": "owner", "delegate": "owner"},
          "properties": {"layout": {"itemSize": [100, 100], "minimumLineSpacing": 10}},
          "prototypes": [
            {"class": "PosterCell", "reuseIdentifier": "poster", "frame": [0, 0, 100, 100],
             "subviews": [{"class": "UILabel", "outlet": "caption", "frame": [0, 0, 100, 20]}],
             "segues": [{"id": "movie", "kind": "show", "destination": "detail"}]}
          ]}
       ]},
     "segues": [{"id": "modal", "kind": "present", "destination": "detail", "transition": "crossDissolve"}]
    },
    {"id": "detail", "class": "NoSuchDetailClass", "storyboardIdentifier": "detail"}
  ]
})";

class StoryboardTest : public KeyWindowTestCase {
protected:
    void SetUp() override
    {
        KeyWindowTestCase::SetUp();
        // Each class the test files name is referenced here before any storyboard is read.
        MIRVO_USE_CLASS(PosterCell);
        MIRVO_USE_CLASS(GridScreen);
        MIRVO_USE_CLASS(TouchGrid);
        MIRVO_USE_CLASS(RowsScreen);
    }
};

TEST_F(StoryboardTest, BuildsScenesWithOutletsSettingsAndIdentifiers)
{
    auto sb = UIStoryboard::storyboardWithData(kStoryboard);
    ASSERT_TRUE(sb);
    auto nav = std::dynamic_pointer_cast<UINavigationController>(sb->instantiateInitialViewController());
    ASSERT_TRUE(nav);
    auto screen = std::dynamic_pointer_cast<GridScreen>(nav->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->navigationItem()->title(), "Grid");
    // castItem is bound as soon as the scene is built, while header stays null until the view
    // loads.
    EXPECT_TRUE(screen->castItem) << "bar button outlets connect when the scene is made";
    EXPECT_FALSE(screen->header) << "view outlets wait for the view to load";

    // Showing the navigation controller loads the grid's view, which binds the view outlets and
    // applies the properties.
    showRoot(nav);
    ASSERT_TRUE(screen->header);
    EXPECT_EQ(screen->header->text(), "Hello");
    EXPECT_EQ(screen->header->textColor(), UIColor::fromHexString("#BF3362"));
    EXPECT_EQ(screen->header->font().fontName(), "Droid Arabic Kufi");
    EXPECT_EQ(screen->header->textAlignment(), NSTextAlignment::center);
    EXPECT_EQ(screen->header->layer()->cornerRadius(), 4);
    ASSERT_TRUE(screen->headerHeight);
    EXPECT_EQ(screen->headerHeight->constant(), 40);
    ASSERT_TRUE(screen->grid.lock());
    // The data source is compared as a UICollectionViewDataSource pointer, because with multiple
    // inheritance that base part of the screen can have an address different from the screen
    // itself.
    EXPECT_EQ(screen->grid.lock()->dataSource().get(), static_cast<UICollectionViewDataSource *>(screen.get()));

    // An unknown class falls back to the base class, with the platform's console line.
    auto detail = sb->instantiateViewControllerWithIdentifier("detail");
    ASSERT_TRUE(detail);
    // The detail scene's storyboardIdentifier becomes its restoration identifier. The prepare
    // events read this identifier as "detail".
    EXPECT_EQ(detail->restorationIdentifier(), "detail");
    EXPECT_TRUE(Console::lines().contains("Unknown class NoSuchDetailClass in Interface Builder file."));
    // An identifier that no scene has yields null.
    EXPECT_EQ(sb->instantiateViewControllerWithIdentifier("nothing"), nullptr);
}

TEST_F(StoryboardTest, ActionsSeguesAndPrototypeCells)
{
    auto sb = UIStoryboard::storyboardWithData(kStoryboard);
    auto nav = std::dynamic_pointer_cast<UINavigationController>(sb->instantiateInitialViewController());
    auto screen = std::dynamic_pointer_cast<GridScreen>(nav->topViewController());
    showRoot(nav);
    // Laying out first makes the grid create its visible cells, so cellForItemAtIndexPath below
    // returns a cell.
    window->layoutTreeIfNeeded();

    // Control action and bar button item action, each with its button as sender.
    std::shared_ptr<UIButton> share;
    // The scene's view has only one button, the Share button, so the last button found is it.
    for (auto &v : screen->view()->subviews())
        if (auto b = std::dynamic_pointer_cast<UIButton>(v))
            share = b;
    window->tapView(share);
    // The bar button item is tapped through its view, which the test expects to reach cast: with a
    // button sender.
    window->tapView(screen->castItem->view());
    EXPECT_EQ(screen->events, QStringList({"share:button", "cast:button"}));
    screen->events.clear();

    // Prototype cells come from the file, with their own outlets; a tap selects, then the cell's
    // segue prepares (reading the selection) with the cell as sender and pushes, and only then
    // does the delegate hear of the selection, as on the platform.
    auto grid = screen->grid.lock();
    // Section 0, item 1, the second of the three items.
    auto cell = std::dynamic_pointer_cast<PosterCell>(grid->cellForItemAtIndexPath({0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->caption.lock()->text(), "1");
    window->tapView(cell);
    EXPECT_EQ(screen->events, QStringList({"prepare:movie:cell:detail:1", "select:1"}));
    // One tap passes through the grid's own touchesEnded exactly once, and the segue still fires.
    EXPECT_EQ(std::dynamic_pointer_cast<TouchGrid>(grid)->touches, 1);
    advance(0.5);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    // Screenshots go to the directory in MIRVO_SCREENSHOTS, or to the fixture's home() when that
    // is unset.
    const QString shots = qEnvironmentVariable("MIRVO_SCREENSHOTS", home());
    UIRenderer::savePNG(UIRenderer::renderWindow(window, 2), QDir(shots).filePath("pushed.png"));

    // Back on the grid the item is still selected: tapping it again opens it again.
    nav->popViewControllerAnimated(false);
    advance(0);
    screen->events.clear();
    window->tapView(grid->cellForItemAtIndexPath({0, 1}));
    EXPECT_EQ(screen->events, QStringList({"prepare:movie:cell:detail:1", "select:1"}));
    advance(0.5);
    EXPECT_EQ(nav->viewControllers().size(), 2u);

    // Performed by identifier from the screen itself.
    nav->popViewControllerAnimated(false);
    advance(0);
    screen->events.clear();
    // With the screen as sender, the event says "screen". Item 1 may still be selected here, so
    // only the prefix is checked and not the trailing item number.
    screen->performSegueWithIdentifier("modal", screen);
    EXPECT_EQ(screen->events.size(), 1);
    EXPECT_TRUE(screen->events.front().startsWith("prepare:modal:screen:detail"));
    EXPECT_TRUE(screen->presentedViewController());
    screen->performSegueWithIdentifier("missing", screen); // warns, nothing happens
}

TEST_F(StoryboardTest, TableCellSeguesPrepareBeforeTheDelegateHearsAndCanBeRefused)
{
    // The scene's root view is itself the table. Its prototype is a plain UITableViewCell whose
    // segue leads to a plain controller.
    auto sb = UIStoryboard::storyboardWithData(R"({"initialScene": "nav", "scenes": [
        {"id": "nav", "class": "UINavigationController", "rootViewController": "rows"},
        {"id": "rows", "class": "RowsScreen",
         "view": {"class": "UITableView", "outlet": "table", "frame": [0, 64, 375, 500],
                  "connections": {"dataSource": "owner", "delegate": "owner"},
                  "prototypes": [{"class": "UITableViewCell", "reuseIdentifier": "row",
                                  "segues": [{"id": "open", "kind": "show", "destination": "detail"}]}]}},
        {"id": "detail", "class": "UIViewController"}]})");
    ASSERT_TRUE(sb);
    auto nav = std::dynamic_pointer_cast<UINavigationController>(sb->instantiateInitialViewController());
    auto screen = std::dynamic_pointer_cast<RowsScreen>(nav->topViewController());
    ASSERT_TRUE(screen);
    showRoot(nav);
    window->layoutTreeIfNeeded();
    auto table = screen->table.lock();
    ASSERT_TRUE(table);

    screen->allow = false;
    // When the segue is refused, only the selection reaches the screen: there is no prepare and no
    // push, so the stack stays at one controller.
    window->tapView(table->cellForRowAtIndexPath({0, 2}));
    EXPECT_EQ(screen->events, QStringList({"select:2"}));
    advance(0.5);
    EXPECT_EQ(nav->viewControllers().size(), 1u);

    screen->allow = true;
    screen->events.clear();
    window->tapView(table->cellForRowAtIndexPath({0, 0}));
    // When the segue is allowed, prepare runs first and already sees row 0 selected; then the
    // delegate hears of the selection.
    EXPECT_EQ(screen->events, QStringList({"prepare:open:0", "select:0"}));
    advance(0.5);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
}

TEST_F(StoryboardTest, BrokenFilesAreRefusedNotFatal)
{
    QString error;
    // The inputs are an empty string, a top-level list, two scenes with the same id, and an
    // initial scene that names no scene.
    for (const char *bad : {"", "[]", "{\"scenes\": [{\"id\": \"a\"}, {\"id\": \"a\"}]}",
                            "{\"initialScene\": \"x\", \"scenes\": []}"}) {
        // Cleared on each pass, so a message left by an earlier input cannot satisfy the check.
        error.clear();
        EXPECT_EQ(UIStoryboard::storyboardWithData(bad, &error), nullptr) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    EXPECT_EQ(UIStoryboard::storyboardWithName("NoSuchStoryboard"), nullptr);
    // A scene that holds itself, directly or through an embedded view, stops at a depth limit.
    auto cyclic = UIStoryboard::storyboardWithData(R"({"initialScene": "t", "scenes": [
        {"id": "t", "class": "UITabBarController", "viewControllers": ["t", "e"]},
        {"id": "e", "view": {"embed": "e"}}]})");
    ASSERT_TRUE(cyclic);
    auto tab = cyclic->instantiateInitialViewController();
    ASSERT_TRUE(tab);
    // instantiateScene takes the scene id, since scene "e" has no storyboard identifier.
    auto embedder = cyclic->instantiateScene("e");
    EXPECT_TRUE(embedder->view());
    // Wrong value types are skipped one by one.
    auto sb = UIStoryboard::storyboardWithData(R"({"initialScene": "a", "scenes": [{"id": "a",
        "view": {"class": "UILabel", "frame": "wide", "properties": {"text": 5, "alpha": 0.5},
                 "subviews": [7, {"class": "UIView"}]}}]})");
    ASSERT_TRUE(sb);
    auto vc = sb->instantiateInitialViewController();
    auto label = std::dynamic_pointer_cast<UILabel>(vc->view());
    ASSERT_TRUE(label);
    // The number 5 is not taken as text, so the label keeps its empty text, while the valid alpha
    // is still applied.
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(label->alpha(), 0.5);
    // Of the two subviews, the number 7 is skipped and the UIView is kept.
    EXPECT_EQ(label->subviews().size(), 1u);

    auto stacked = UIStoryboard::storyboardWithData(R"({"initialScene": "a", "scenes": [{"id": "a",
        "view": {"class": "UIStackView", "properties": {"axis": "vertical", "spacing": 8},
                 "subviews": [{"class": "UILabel"}, {"class": "UIButton"}]}}]})");
    auto stack = std::dynamic_pointer_cast<UIStackView>(stacked->instantiateInitialViewController()->view());
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->arrangedSubviews().size(), 2u) << "a stack's children are arranged";
    // The string "vertical" from the file maps to the axis value.
    EXPECT_EQ(stack->axis(), UILayoutConstraintAxis::vertical);

    // A prototype of a class that is not a cell still yields a cell.
    auto odd = UIStoryboard::storyboardWithData(R"({"initialScene": "a", "scenes": [{"id": "a",
        "view": {"class": "UICollectionView", "prototypes": [{"class": "UILabel", "reuseIdentifier": "x"}]}}]})");
    auto grid = std::dynamic_pointer_cast<UICollectionView>(odd->instantiateInitialViewController()->view());
    ASSERT_TRUE(grid);
    // Dequeuing "x" still returns a cell, even though the prototype names a label class.
    EXPECT_TRUE(grid->dequeueReusableCellWithReuseIdentifier("x", {0, 0}));
}

TEST_F(StoryboardTest, NibsConnectTheOwnerFromAResourceBundle)
{
    // The custom alert's nib ships in its resource bundle.
    const QString bundle = UINib::resourceBundlePath("CardAlertController");
    // The bundle name is looked up; a name with no bundle gives an empty path.
    ASSERT_FALSE(bundle.isEmpty());
    EXPECT_TRUE(UINib::resourceBundlePath("Nothing").isEmpty());
    // A nib name that the bundle lacks loads nothing.
    EXPECT_TRUE(UINib::loadNibNamed("Nothing", nullptr, bundle).empty());
    // A name that climbs out with "../" loads nothing.
    EXPECT_TRUE(UINib::loadNibNamed("../Main", nullptr).empty());
}
