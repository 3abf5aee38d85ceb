/*
 * Drives a test window through hit testing, control target-action dispatch, gesture recognizers,
 * keyboard notifications and typed text, and checks each result against expected views, call logs
 * or pixels. Each test builds its own key window through the fixture's makeWindow and adds views
 * to it. It then feeds synthetic taps, touches, key presses or text through the window, so events
 * take the same route a real touch would. ReturnDelegate counts return presses and refuses a lone
 * "x", which lets the typing test see the delegate steer what reaches the field.
 */
#include "UITestCase.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {
class TouchTests : public UITestCase {};

TEST_F(TouchTests, HitTestingTakesTheFrontmostVisibleInteractiveView)
{
    auto window = makeWindow();
    auto back = UIView::make(CGRectMake(0, 0, 200, 200));
    auto front = UIView::make(CGRectMake(50, 50, 100, 100));
    auto inner = UIView::make(CGRectMake(10, 10, 20, 20));
    window->addSubview(back);
    window->addSubview(front);
    front->addSubview(inner);

    // At (65, 65) the point lies (15, 15) inside front and (5, 5) inside inner, which spans 10 to
    // 30 in front's coordinates, so the deepest view wins. At (100, 100) it is (50, 50) in front
    // but past inner. (20, 20) misses front and falls to back.
    EXPECT_EQ(window->hitTest({65, 65}, nullptr), inner);
    EXPECT_EQ(window->hitTest({100, 100}, nullptr), front);
    EXPECT_EQ(window->hitTest({20, 20}, nullptr), back);

    // Each way of being out of reach hands the touch to what lies below.
    struct Case {
        const char *name;
        std::function<void()> apply;
    };
    const Case cases[] = {
        {"hidden", [&] { front->setHidden(true); }},
        {"non-interactive", [&] { front->setUserInteractionEnabled(false); }},
        {"nearly transparent", [&] { front->setAlpha(0.005); }},
    };
    // Each case first restores front to visible, interactive and opaque, so only the one property
    // under test keeps it from taking the touch.
    for (const auto &c : cases) {
        front->setHidden(false);
        front->setUserInteractionEnabled(true);
        front->setAlpha(1);
        c.apply();
        EXPECT_EQ(window->hitTest({65, 65}, nullptr), back) << c.name;
    }
    // A transparent-looking but interactive view (alpha 0.02) still takes touches.
    front->setHidden(false);
    front->setUserInteractionEnabled(true);
    // Together with the 0.005 case, this places the alpha cutoff for hit testing somewhere between
    // 0.005 and 0.02.
    front->setAlpha(0.02);
    EXPECT_EQ(window->hitTest({65, 65}, nullptr), inner);
}

TEST_F(TouchTests, HitTestingFollowsTransforms)
{
    auto window = makeWindow();
    auto v = UIView::make(CGRectMake(100, 100, 100, 20));
    window->addSubview(v);
    v->setTransform(CGAffineTransformMakeRotation(M_PI / 2)); // now 20 wide, 100 tall about (150, 110)
    // The rotated frame spans x 140 to 160 and y 60 to 160, so (150, 150) is inside. (105, 110)
    // lay inside the unrotated frame but is now outside, which shows the hit test uses the
    // transform and not the plain frame.
    EXPECT_EQ(window->hitTest({150, 150}, nullptr), v);
    EXPECT_NE(window->hitTest({105, 110}, nullptr), v);
}

TEST_F(TouchTests, ControlSendsEventsToTargetsInTheOrderAdded)
{
    auto window = makeWindow();
    auto button = std::make_shared<UIButton>(CGRectMake(10, 10, 100, 40));
    window->addSubview(button);
    std::vector<std::string> calls;
    auto first = std::make_shared<int>(1), second = std::make_shared<int>(2);
    button->addTarget(first, [&](UIControl &) { calls.push_back("first up"); }, UIControlEventTouchUpInside);
    button->addTarget(second, [&](UIControl &) { calls.push_back("second down"); }, UIControlEventTouchDown);
    button->addTarget(second, [&](UIControl &) { calls.push_back("second up"); }, UIControlEventTouchUpInside);

    // A tap delivers touch-down before touch-up-inside, and within one event targets run in the
    // order they were added. So second's down comes first, then first's up and second's up.
    window->tapAt({50, 30});
    EXPECT_EQ(calls, (std::vector<std::string>{"second down", "first up", "second up"}));

    // A target that is gone no longer gets its actions; removal by target works.
    calls.clear();
    // Dropping the only strong reference to first expires that target, and the expected log shows
    // its action is skipped rather than run.
    first.reset();
    window->tapAt({50, 30});
    EXPECT_EQ(calls, (std::vector<std::string>{"second down", "second up"}));
    calls.clear();
    button->removeTarget(second, UIControlEventTouchDown);
    window->tapAt({50, 30});
    EXPECT_EQ(calls, (std::vector<std::string>{"second up"}));

    // Lifting far outside is touch-up-outside; a drag inside stays a tap.
    calls.clear();
    // A null target still gets its action. The drag from (50, 30) to (50, 300) ends far below the
    // 40-point-high button. Second's touch-down action was removed above and no touch-up-inside
    // fires, so the log holds only the outside action.
    button->addTarget(nullptr, [&](UIControl &) { calls.push_back("outside"); }, UIControlEventTouchUpOutside);
    window->sendTouch(UITouchPhase::began, {50, 30});
    window->sendTouch(UITouchPhase::moved, {50, 300});
    window->sendTouch(UITouchPhase::ended, {50, 300});
    EXPECT_EQ(calls, (std::vector<std::string>{"outside"}));
}

TEST_F(TouchTests, TouchedViewSurvivesBeingRemovedByItsOwnHandler)
{
    auto window = makeWindow();
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 100, 100));
    window->addSubview(button);
    int after = 0;
    std::weak_ptr<UIButton> weak = button;
    // Both handlers are on the same event; the first detaches the button from the window while the
    // second still reads it.
    button->addTarget(nullptr, [&](UIControl &c) { c.removeFromSuperview(); }, UIControlEventTouchUpInside);
    button->addTarget(nullptr, [&](UIControl &c) { after += c.isEnabled() ? 1 : 0; }, UIControlEventTouchUpInside);
    // After this reset the window's subview list is the only owner, so the first handler's removal
    // drops the last reference mid-dispatch. after == 1 shows the button stayed alive for the
    // second handler, and the expired weak pointer shows it was released once dispatch ended.
    button.reset();
    window->tapAt({50, 50});
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(window->subviews().empty());
}

TEST_F(TouchTests, TapGestureFiresOnTheViewOrItsAncestorButNotThroughAControl)
{
    auto window = makeWindow();
    auto card = UIView::make(CGRectMake(0, 0, 200, 200));
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 50, 50));
    card->addSubview(button);
    window->addSubview(card);
    int taps = 0, presses = 0, buttonTaps = 0;
    card->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer &) { ++taps; }));
    card->addGestureRecognizer(std::make_shared<UILongPressGestureRecognizer>([&](UIGestureRecognizer &g) {
        // Counting only the began state keeps the count at one even if the recognizer reports
        // further states for the same press.
        presses += g.state() == UIGestureRecognizerState::began ? 1 : 0;
    }));
    button->addTarget(nullptr, [&](UIControl &) { ++buttonTaps; }, UIControlEventTouchUpInside);
    // (100, 100) is on the card outside the 50-point button and fires the card's tap recognizer.
    // (25, 25) lands on the button, which takes the tap without the card's recognizer firing,
    // giving taps 1 and buttonTaps 1.
    window->tapAt({100, 100});
    window->tapAt({25, 25});
    window->longPressAt({150, 150});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_EQ(presses, 1);
}

TEST_F(TouchTests, KeyboardNotificationsFollowFocus)
{
    auto window = makeWindow();
    auto a = UITextField::make(CGRectMake(10, 100, 200, 30));
    auto b = UITextField::make(CGRectMake(10, 150, 200, 30));
    window->addSubview(a);
    window->addSubview(b);
    std::vector<std::pair<std::string, QRectF>> seen;
    // The observers capture seen by reference and record each notification's name with its end
    // frame.
    for (const char *name : {UIKeyboardWillShowNotification, UIKeyboardWillHideNotification})
        NSNotificationCenter::defaultCenter().addObserverForName(name, nullptr, [&](const NSNotification &n) {
            seen.push_back({n.name, n.userInfo.value(UIKeyboardFrameEndUserInfoKey).toRectF()});
        });

    window->setBackgroundColor(UIColor::whiteColor());
    const QImage before = UIRenderer::renderWindow(window, 1);
    window->tapView(a); // a tap focuses the field
    ASSERT_TRUE(a->isFirstResponder());
    EXPECT_TRUE(UIWindow::isKeyboardVisible());
    // The desktop's keyboard types: no panel covers the bottom of the screen.
    EXPECT_EQ(UIRenderer::renderWindow(window, 1).copy(0, 300, 375, 367), before.copy(0, 300, 375, 367));
    // Moving focus from a to b posts a second show and no hide in between, as the expected
    // three-entry log shows.
    b->becomeFirstResponder(); // moving between fields shows again
    b->resignFirstResponder();
    b->resignFirstResponder(); // not first any more: nothing posted

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, UIKeyboardWillShowNotification);
    // The reported frame starts at y 667, the bottom edge of the 375 by 667 screen, so it covers
    // none of it.
    EXPECT_EQ(seen[0].second, QRectF(0, 667, 375, 216)) << "a keyboard frame below the screen";
    EXPECT_EQ(seen[1].first, UIKeyboardWillShowNotification);
    EXPECT_EQ(seen[2].first, UIKeyboardWillHideNotification);
    EXPECT_EQ(seen[2].second.top(), 667);
    EXPECT_FALSE(UIWindow::isKeyboardVisible());
}

// Delegate for the typing test: each return press is counted and gives up focus, and a replacement
// of exactly "x" is refused while any other text is allowed.
struct ReturnDelegate : UITextFieldDelegate {
    int returns = 0;
    bool textFieldShouldReturn(UITextField &f) override
    {
        ++returns;
        f.resignFirstResponder();
        return true;
    }
    bool textFieldShouldChangeCharacters(UITextField &, int, int, const QString &r) override
    {
        return r != QStringLiteral("x");
    }
};

TEST_F(TouchTests, TypingGoesToTheFirstResponderThroughItsDelegate)
{
    auto window = makeWindow();
    auto field = UITextField::make(CGRectMake(10, 100, 200, 30));
    auto delegate = std::make_shared<ReturnDelegate>();
    field->setDelegate(delegate);
    window->addSubview(field);
    // Text sent while no view is first responder is dropped, since the final text does not contain
    // it.
    window->sendText(QStringLiteral("lost")); // nobody is first yet
    field->becomeFirstResponder();
    window->sendText(QStringLiteral("بحث"));
    window->sendText(QStringLiteral("x")); // refused by the delegate
    window->sendText(QStringLiteral("ab"));
    window->sendKey(UIKeyCommand::backspace);
    // The Arabic word, then "x" refused, then "ab" with one backspace removing the "b", leaves the
    // word followed by "a".
    EXPECT_EQ(field->text(), QStringLiteral("بحثa"));
    // Return reaches the delegate, whose textFieldShouldReturn resigns the field, so focus is gone
    // afterwards.
    window->sendKey(UIKeyCommand::returnKey);
    EXPECT_EQ(delegate->returns, 1);
    EXPECT_FALSE(field->isFirstResponder());
}
} // namespace
