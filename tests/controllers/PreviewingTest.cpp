/*
 * Checks the peek preview on a collection grid inside a navigation controller. A held press or an
 * immediate long press asks the delegate for a controller at the touch point and shows it in a
 * card, and a later tap commits it by pushing it. A tap beside the card or the escape key
 * dismisses it. Peeker answers both as the previewing delegate and as the grid's data source and
 * layout delegate, logging each location, preview and selection so the tests can see what
 * happened. Rendered pixels confirm the card's size and that the preview's corner squares all show
 * inside it.
 */
#include "KeyWindowTestCase.h"

#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UIPreviewPeek.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/lists/UICollectionView.h"
#include "platform/ui/render/UIRenderer.h"

#include <QImage>

namespace {
// Answers a red controller for any item of the grid, none elsewhere; commits by showing it.
class Peeker : public UIViewControllerPreviewingDelegate, public UICollectionViewDataSource,
               public UICollectionViewDelegateFlowLayout {
public:
    std::shared_ptr<UIViewController> previewingContextViewControllerForLocation(
        UIViewControllerPreviewing &, CGPoint location) override
    {
        locations.push_back(location);
        // Weak references to the grid and owner avoid a cycle, since the grid and the screen keep
        // the Peeker as delegate.
        auto grid = this->grid.lock();
        if (!grid || !grid->indexPathForItemAtPoint(location))
            return nullptr;
        auto vc = std::make_shared<UIViewController>();
        vc->view()->setBackgroundColor(UIColor::redColor());
        vc->setPreferredContentSize(preferredSize);
        // Green squares in the corners of the screen as it is laid out when opened, at fixed frames.
        const CGSize area = owner.lock()->view()->bounds().size;
        for (CGPoint corner : {CGPoint{0, 0}, CGPoint{area.width - 40, 0}, CGPoint{0, area.height - 40},
                               CGPoint{area.width - 40, area.height - 40}}) {
            auto mark = UIView::make(CGRectMake(corner.x, corner.y, 40, 40));
            mark->setBackgroundColor(UIColor::greenColor());
            vc->view()->addSubview(mark);
        }
        previews.push_back(vc);
        return vc;
    }
    void previewingContextCommitViewController(UIViewControllerPreviewing &,
                                               std::shared_ptr<UIViewController> vc) override
    {
        // Committing goes through the owner's showViewController, which within a navigation
        // controller pushes the preview.
        owner.lock()->showViewController(vc, nullptr);
    }
    long numberOfItemsInSection(UICollectionView &, long) override { return 6; }
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView &cv,
                                                                 const NSIndexPath &p) override
    {
        return cv.dequeueReusableCellWithReuseIdentifier(QStringLiteral("c"), p);
    }
    std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView &, UICollectionViewFlowLayout &,
                                                 const NSIndexPath &) override
    {
        // Two 180-point items fit the 375-point width, so the six items form three rows.
        return CGSize{180, 150};
    }
    void didSelectItemAtIndexPath(UICollectionView &, const NSIndexPath &p) override
    {
        selected.push_back(p.item);
    }

    std::vector<CGPoint> locations;
    std::vector<std::shared_ptr<UIViewController>> previews;
    std::vector<long> selected;
    std::weak_ptr<UICollectionView> grid;
    std::weak_ptr<UIViewController> owner;
    // Zero width means no width preference; the height is 0.75 × 667 = 500.25 points.
    CGSize preferredSize{0, 667 * 0.75};
};
} // namespace

class PreviewingTest : public KeyWindowTestCase {
protected:
    void SetUp() override
    {
        KeyWindowTestCase::SetUp();
        screen = std::make_shared<UIViewController>();
        nav = UINavigationController::withRootViewController(screen);
        showRoot(nav);
        // The grid starts at y 64, below the 20-point status bar and the 44-point navigation bar,
        // and fills the remaining 603 points.
        grid = UICollectionView::make(CGRectMake(0, 64, 375, 603), UICollectionViewFlowLayout::make());
        grid->registerClass<UICollectionViewCell>(QStringLiteral("c"));
        peeker->grid = grid;
        peeker->owner = screen;
        grid->setDataSource(peeker);
        grid->setDelegate(peeker);
        screen->view()->addSubview(grid);
        // Registration is tested only where force touch is reported as available, so the fixture
        // stops here otherwise.
        ASSERT_EQ(screen->traitCollection().forceTouchCapability, UIForceTouchCapability::available);
        screen->registerForPreviewingWithDelegate(peeker, grid);
        window->layoutIfNeeded();
        // Layout and one turn let the grid create its cells before any touch arrives.
        advance(0);
    }
    void TearDown() override
    {
        if (auto peek = UIPreviewPeek::current())
            peek->dismiss();
        KeyWindowTestCase::TearDown();
    }
    CGPoint centreOfItem(long item)
    {
        const CGRect f = *grid->frameForItemAtIndexPath({0, item});
        // Converts the item's centre from grid coordinates to window coordinates, which the touch
        // methods take.
        return grid->convertPointToView({f.midX(), f.midY()}, nullptr);
    }
    // Rows of the drawn window whose middle pixel is the preview's red.
    int redRows()
    {
        // Scale 1 gives one pixel row per point, so the count is the preview's height in points.
        const QImage shot = UIRenderer::renderWindow(window, 1);
        int n = 0;
        for (int y = 0; y < shot.height(); ++y) {
            const QColor c = shot.pixelColor(shot.width() / 2, y);
            n += c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
        }
        return n;
    }
    // Presses at the point, holds for the time, releases.
    void hold(CGPoint at, double seconds)
    {
        window->sendTouch(UITouchPhase::began, at);
        advance(seconds);
        window->sendTouch(UITouchPhase::ended, at);
        // Half a second after release lets the card or selection animations settle before
        // checking.
        advance(0.5);
    }

    std::shared_ptr<Peeker> peeker = std::make_shared<Peeker>();
    std::shared_ptr<UIViewController> screen;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<UICollectionView> grid;
};

TEST_F(PreviewingTest, AHeldPressPeeksAtThreeQuartersOfTheScreenAndAClickCommits)
{
    hold(centreOfItem(1), 0.5);
    ASSERT_EQ(peeker->locations.size(), 1u);
    const CGRect f = *grid->frameForItemAtIndexPath({0, 1});
    // The location handed to the delegate is in grid coordinates, so it matches the item frame
    // without conversion.
    EXPECT_NEAR(peeker->locations[0].x, f.midX(), 0.5) << "in the source view's coordinates";
    EXPECT_NEAR(peeker->locations[0].y, f.midY(), 0.5);
    EXPECT_TRUE(peeker->selected.empty()) << "the press is not a tap";
    // About 500 red rows match the preferred height of 0.75 × 667.
    EXPECT_NEAR(redRows(), 667 * 0.75, 2) << "the peek stays after the release";
    EXPECT_EQ(nav->viewControllers().size(), 1u);

    // The card covers the window's centre, so this tap lands on it and commits.
    window->tapAt(CGPointMake(187, 333));
    advance(1);
    EXPECT_EQ(nav->topViewController(), peeker->previews[0]) << "committing shows it";
    EXPECT_FALSE(UIPreviewPeek::current());
    EXPECT_TRUE(peeker->selected.empty());
}

TEST_F(PreviewingTest, TheCardHoldsTheWholePreviewedScreen)
{
    struct Case {
        const char *name;
        CGSize preferred;
    } cases[] = {
        {"three quarters of the screen high (the home grid's)", {0, 667 * 0.75}},
        {"no preference", {0, 0}},
        {"narrow and short", {200, 300}},
        {"taller than the window", {0, 2000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        peeker->preferredSize = c.preferred;
        hold(centreOfItem(1), 0.6);
        auto peek = UIPreviewPeek::current();
        ASSERT_TRUE(peek);
        const CGRect card = peek->cardFrame();
        // As large as the preferred size within the window allows, in the screen's proportions.
        const CGFloat boxW = c.preferred.width > 0 ? c.preferred.width : 375 - 24;
        // Without a preference the box is 351 wide (375 − 24) and 500.25 high; its height is
        // capped at 643 (667 − 24).
        const CGFloat boxH = std::min<CGFloat>(c.preferred.height > 0 ? c.preferred.height : 667 * 0.75, 667 - 24);
        EXPECT_LE(card.width(), boxW + 1e-9);
        EXPECT_LE(card.height(), boxH + 1e-9);
        // The card keeps the screen's 375:667 proportions and touches one side of the box. For 200
        // × 300, a width of 200 would need 355.7 in height, so the height is 300 and the width is
        // 300 × 375 / 667 ≈ 168.7.
        EXPECT_TRUE(std::abs(card.width() - boxW) < 1e-6 || std::abs(card.height() - boxH) < 1e-6);
        // Each corner of the card shows its corner square; nothing green lies outside the card.
        const QImage shot = UIRenderer::renderWindow(window, 1);
        int corners[2][2] = {}, outside = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor p = shot.pixelColor(x, y);
                if (!(p.green() > 200 && p.red() < 60))
                    continue;
                // Tests the pixel's centre, hence the half-point offsets.
                if (!CGRectContainsPoint(card, {x + 0.5, y + 0.5})) {
                    ++outside;
                    continue;
                }
                // Sorts each green pixel inside the card into a quadrant by comparing it with the
                // card's centre.
                ++corners[x > card.midX()][y > card.midY()];
            }
        for (int cx = 0; cx < 2; ++cx)
            for (int cy = 0; cy < 2; ++cy)
                EXPECT_GT(corners[cx][cy], 200) << "corner " << cx << "," << cy << " is cut off";
        EXPECT_EQ(outside, 0);
        peek->dismiss();
        advance(0.5);
    }
}

TEST_F(PreviewingTest, AClickBesideThePeekOrEscapeDismissesIt)
{
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "click beside" : "escape");
        hold(centreOfItem(2), 0.6);
        ASSERT_TRUE(UIPreviewPeek::current());
        if (way == 0)
            window->tapAt(CGPointMake(187, 20)); // above the card
        else
            window->sendKey(UIKeyCommand::escape);
        advance(0.5);
        EXPECT_FALSE(UIPreviewPeek::current());
        EXPECT_EQ(redRows(), 0);
        EXPECT_EQ(nav->viewControllers().size(), 1u);
        // The dismissed preview's view has left the window, not merely been hidden.
        EXPECT_FALSE(peeker->previews.back()->viewIfLoaded()->window());
    }
    EXPECT_TRUE(peeker->selected.empty());
}

TEST_F(PreviewingTest, QuickTapsAndMovedPressesStillSelectOrScrollWithoutAPeek)
{
    window->tapAt(centreOfItem(3));
    advance(0.5);
    // A hold of 0.45 s ends before the peek starts but after 0.5 s it has started, so this press
    // selects item 4 like a tap.
    hold(centreOfItem(4), 0.45); // released just before the time
    EXPECT_EQ(peeker->selected, (std::vector<long>{3, 4}));
    // Neither the tap nor the short hold asked the delegate for a preview.
    EXPECT_TRUE(peeker->locations.empty());

    // A press that moves is no peek, even when it then rests.
    const CGPoint p = centreOfItem(0);
    window->sendTouch(UITouchPhase::began, p);
    window->sendTouch(UITouchPhase::moved, {p.x, p.y + 30});
    advance(1);
    window->sendTouch(UITouchPhase::ended, {p.x, p.y + 30});
    advance(0.5);
    EXPECT_TRUE(peeker->locations.empty());
    EXPECT_FALSE(UIPreviewPeek::current());

    // A held press between items asks, gets nothing, and neither peeks nor selects.
    const size_t selectedBefore = peeker->selected.size();
    // Grid point (100, 490) lies below the three 150-point rows, so the delegate is asked but
    // returns null.
    hold(grid->convertPointToView({100, 490}, nullptr), 0.6); // below the last row
    EXPECT_EQ(peeker->locations.size(), 1u);
    EXPECT_FALSE(UIPreviewPeek::current());
    EXPECT_EQ(peeker->selected.size(), selectedBefore);
}

TEST_F(PreviewingTest, ARightClickPeeksAtOnce)
{
    // The peek opens without waiting for the hold time, and a tap on the card then commits it.
    window->longPressAt(centreOfItem(0));
    advance(0.5);
    ASSERT_TRUE(UIPreviewPeek::current());
    window->tapAt(CGPointMake(187, 333));
    advance(1);
    EXPECT_EQ(nav->topViewController(), peeker->previews[0]);
}
