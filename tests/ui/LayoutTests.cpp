/*
 * Exercises layout on the platform's UIView tree: constraints and their constants, stack views,
 * the order and count of layoutSubviews passes, move callbacks with autoresizing, rotation against
 * the orientation mask, label sizing, and a window freed before its subviews. Layout that a change
 * requests runs when the main queue drains, and these tests pump that queue by hand.
 */
#include "UITestCase.h"

#include "platform/foundation/RunLoop.h"

namespace {
class LayoutTests : public UITestCase {};

TEST_F(LayoutTests, NamedConstraintConstantsDriveFrames)
{
    auto window = makeWindow();
    auto card = UIView::make(CGRectMake(0, 0, 100, 100));
    auto header = UIView::make(CGRectZero);
    auto line = UIView::make(CGRectZero);
    window->addSubview(card);
    card->addSubview(header);
    card->addSubview(line);
    // Margins run top, left, bottom, right, so the leading and trailing margins lie 16 points in.
    card->setLayoutMargins({8, 16, 8, 16});

    using A = NSLayoutAttribute;
    const auto eq = NSLayoutRelation::equal;
    auto width = NSLayoutConstraint::constraintWithItem(card, A::width, eq, nullptr, A::notAnAttribute, 1, 270);
    // Centred in the 375-wide window, the card's centre x is 187.5.
    auto centerX = NSLayoutConstraint::constraintWithItem(card, A::centerX, eq, window, A::centerX, 1, 0);
    auto headerHeight = NSLayoutConstraint::constraintWithItem(header, A::height, eq, nullptr, A::notAnAttribute, 1, 120);
    auto headerTop = NSLayoutConstraint::constraintWithItem(header, A::top, eq, card, A::top, 1, 0);
    auto headerLeft = NSLayoutConstraint::constraintWithItem(header, A::leading, eq, card, A::leading, 1, 0);
    auto headerRight = NSLayoutConstraint::constraintWithItem(header, A::trailing, eq, card, A::trailing, 1, 0);
    // A separator pinned 8 points inside the margins, 1 point high, along the top.
    auto lineTop = NSLayoutConstraint::constraintWithItem(line, A::top, eq, card, A::top, 1, 0);
    auto lineLead = NSLayoutConstraint::constraintWithItem(line, A::leading, eq, card, A::leadingMargin, 1, 8);
    auto lineTrail = NSLayoutConstraint::constraintWithItem(line, A::trailing, eq, card, A::trailingMargin, 1, -8);
    auto lineHeight = NSLayoutConstraint::constraintWithItem(line, A::height, eq, nullptr, A::notAnAttribute, 1, 1);
    NSLayoutConstraint::activateConstraints({width, centerX, headerHeight, headerTop, headerLeft, headerRight,
                                             lineTop, lineLead, lineTrail, lineHeight});
    window->layoutIfNeeded();
    EXPECT_EQ(card->frame().size.width, 270);
    EXPECT_EQ(card->center().x, 187.5);
    EXPECT_EQ(header->frame(), CGRectMake(0, 0, 270, 120));
    EXPECT_EQ(line->frame(), CGRectMake(24, 0, 270 - 48, 1));

    // Code sets the constants; the next layout pass follows, at the end of the turn.
    headerHeight->setConstant(0);
    width->setConstant(339);
    NSRunLoop::mainRunLoop().drainMainQueue();
    EXPECT_EQ(header->frame().size.height, 0);
    EXPECT_EQ(card->frame().size.width, 339);
    EXPECT_EQ(header->frame().size.width, 339);
    // Still centred at width 339, the card's origin x becomes 187.5 - 169.5 = 18.
    EXPECT_EQ(card->center().x, 187.5);

    // A constraint held higher up than the item's superview (activated between a grandchild and
    // the window) places it too.
    auto badge = UIView::make(CGRectMake(0, 0, 10, 10));
    header->addSubview(badge);
    // The window is 667 high, so the badge's bottom must sit at 647 in window coordinates,
    // whatever offsets the header and card add between them.
    NSLayoutConstraint::constraintWithItem(badge, A::bottom, eq, window, A::bottom, 1, -20)->setActive(true);
    window->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(badge->convertRectToView(badge->bounds(), window.get()).maxY(), 667 - 20);
}

TEST_F(LayoutTests, StackViewArrangesAlongItsAxis)
{
    auto stack = UIStackView::make(CGRectMake(0, 0, 270, 124));
    stack->setDistribution(UIStackViewDistribution::fillEqually);
    auto a = UIView::make(), b = UIView::make();
    stack->addArrangedSubview(a);
    stack->addArrangedSubview(b);
    stack->layoutIfNeeded();
    // fillEqually splits the 270 width in half, 135 each with the second at x 135; along the
    // vertical axis the 124 height splits into two 62s.
    EXPECT_EQ(a->frame(), CGRectMake(0, 0, 135, 124));
    EXPECT_EQ(b->frame(), CGRectMake(135, 0, 135, 124));
    stack->setAxis(UILayoutConstraintAxis::vertical);
    stack->layoutIfNeeded();
    EXPECT_EQ(b->frame(), CGRectMake(0, 62, 270, 62));
    b->removeFromSuperview();
    // Removing an arranged view from its superview also takes it out of the arranged list.
    EXPECT_EQ(stack->arrangedSubviews().size(), 1u);
}

TEST_F(LayoutTests, LayoutPassesRunTopDownOncePerChange)
{
    // Counts its passes and sizes its first subview to half its own width, so the child's size
    // follows the parent's.
    struct Counting : UIView {
        using UIView::UIView;
        int passes = 0;
        void layoutSubviews() override
        {
            ++passes;
            if (!subviews().empty())
                subviews()[0]->setFrame(CGRectMake(0, 0, bounds().size.width / 2, 10));
        }
    };
    auto window = makeWindow();
    auto parent = std::make_shared<Counting>(CGRectMake(0, 0, 200, 100));
    auto child = std::make_shared<Counting>(CGRectZero);
    parent->addSubview(child);
    window->addSubview(parent);
    // Adding the views to the window queues one pass for each; draining runs them parent first,
    // which gives the child 100 of the 200.
    NSRunLoop::mainRunLoop().drainMainQueue();
    EXPECT_EQ(parent->passes, 1);
    EXPECT_EQ(child->passes, 1);
    EXPECT_EQ(child->frame().size.width, 100);
    parent->setFrame(CGRectMake(0, 0, 300, 100)); // a new size asks for layout
    parent->setNeedsLayout();
    NSRunLoop::mainRunLoop().drainMainQueue();
    EXPECT_EQ(parent->passes, 2);
    EXPECT_EQ(child->passes, 2); // its size changed too
    EXPECT_EQ(child->frame().size.width, 150);
}

TEST_F(LayoutTests, MoveCallbacksAndAutoresizing)
{
    struct Tracking : UIView {
        using UIView::UIView;
        std::vector<std::string> calls;
        // Records each notification, so both the order and any repeats show up in the list.
        void didMoveToSuperview() override { calls.push_back(superview() ? "super" : "no super"); }
        void didMoveToWindow() override { calls.push_back(window() ? "window" : "no window"); }
    };
    auto window = makeWindow();
    auto holder = UIView::make(CGRectMake(0, 0, 100, 100));
    auto v = std::make_shared<Tracking>(CGRectMake(10, 10, 80, 20));
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    holder->addSubview(v);
    window->addSubview(holder);
    holder->removeFromSuperview();
    // Adding v to the detached holder gives "super" only, adding holder to the window gives
    // "window", and removing holder gives "no window" with no new superview call, since v keeps
    // holder.
    EXPECT_EQ(v->calls, (std::vector<std::string>{"super", "window", "no window"}));
    holder->setFrame(CGRectMake(0, 0, 200, 150));
    // The holder grows by 100 in width and 50 in height: the flexible width takes all 100 (80 to
    // 180), the flexible top margin takes all 50 (10 to 60), and the left margin stays at 10.
    EXPECT_EQ(v->frame(), CGRectMake(10, 60, 180, 20));
}
} // namespace

namespace {
TEST_F(LayoutTests, RotationHonoursTheOrientationMask)
{
    auto window = makeWindow();
    unsigned mask = UIInterfaceOrientationMaskPortrait;
    UIWindow::setSupportedOrientationsQuery([&](UIWindow &) { return mask; });
    // rotate reports whether it turned; with portrait only it refuses and the screen's bounds stay
    // portrait.
    EXPECT_FALSE(window->rotate());
    EXPECT_EQ(UIScreen::mainScreen().bounds().size, (CGSize{375, 667}));
    mask = UIInterfaceOrientationMaskAllButUpsideDown;
    EXPECT_TRUE(window->rotate());
    EXPECT_EQ(UIScreen::mainScreen().bounds().size, (CGSize{667, 375}));
    EXPECT_EQ(window->frame().size, (CGSize{667, 375}));
    mask = UIInterfaceOrientationMaskLandscape; // no way back to portrait
    EXPECT_FALSE(window->rotate());
    // The query is global, so it is cleared to let later tests see the default.
    UIWindow::setSupportedOrientationsQuery(nullptr);
}

TEST_F(LayoutTests, LabelSizesFollowLinesAndFont)
{
    auto label = UILabel::make(CGRectMake(0, 0, 100, 100));
    label->setFont(UIFont::systemFontOfSize(17));
    label->setText(QStringLiteral("one two three four five six seven eight nine ten"));
    // Measured before the line count changes, this is the single-line height that the later sizes
    // are compared against.
    const CGSize oneLine = label->sizeThatFits({100, 0});
    label->setNumberOfLines(0);
    const CGSize wrapped = label->sizeThatFits({100, 0});
    EXPECT_LE(wrapped.width, 100);
    // A line count of 0 means no limit, and the ten words wrap within 100 points to more than
    // three line heights.
    EXPECT_GT(wrapped.height, 3 * oneLine.height);
    label->setNumberOfLines(2);
    // A limit of 2 caps the height at two lines, within 2 points.
    EXPECT_NEAR(label->sizeThatFits({100, 0}).height, 2 * oneLine.height, 2);
    // Own drawing of a label without text leaves nothing behind.
    label->setText(QString());
    const QImage img = UIRenderer::renderView(label, 1);
    // Samples every 7th pixel in each direction; any pixel that is not fully transparent fails the
    // test at once.
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7)
            ASSERT_EQ(img.pixelColor(x, y).alpha(), 0);
}
TEST_F(LayoutTests, WindowGoneBeforeItsSubviewsLeavesThemWithoutAWindow)
{
    auto window = makeWindow();
    auto kept = UIView::make(CGRectMake(0, 0, 10, 10));
    window->addSubview(kept);
    EXPECT_EQ(kept->window(), window);
    window.reset();
    UIWindow::resetForTesting();
    // The test's last reference goes and the window class's static state is reset; after that,
    // kept must report neither a window nor a superview.
    EXPECT_EQ(kept->window(), nullptr);
    EXPECT_EQ(kept->superview(), nullptr);
}

} // namespace
