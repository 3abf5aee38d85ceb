/*
 * Exercises CardAlertController, a nib-loaded alert card, through its outlets, sizing constraints,
 * action buttons, dismissal physics and keyboard handling. The fixture builds alerts with a fixed
 * title and message and presents them over a dark root controller in the key window. It advances
 * time so the transition settles before any assertion. stackHeight and axis read the action
 * stack's state through the controller's weak outlets. postKeyboard posts keyboard show and hide
 * notifications directly, with or without an end frame, so tests can drive the card's
 * raise-and-restore logic without a real keyboard.
 */
#include "KeyWindowTestCase.h"

#include "Sources/CardAlert/CardAlertController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/controls/UIStackView.h"
#include "platform/ui/core/NSLayoutConstraint.h"
#include "platform/ui/core/UIDynamicAnimator.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"
#include "views/ViewClasses.h"

#include <QDir>

#include <numbers>

class CardAlertTest : public KeyWindowTestCase {
protected:
    void SetUp() override
    {
        KeyWindowTestCase::SetUp();
        registerViewClasses();
    }
    void TearDown() override
    {
        // Tests reconfigure the main screen to other sizes, so the screen is reset here to keep
        // one test's size from reaching the next; the window is released first.
        window.reset();
        UIScreen::mainScreen().reset();
        KeyWindowTestCase::TearDown();
    }
    std::shared_ptr<CardAlertController> alert(CardAlertControllerStyle style = CardAlertControllerStyle::alert,
                                               const UIImage::Ptr &image = nullptr)
    {
        // Every alert gets the same title and message; only the style and the header image vary.
        return CardAlertController::make("اقتراح", "اكتب اقتراحك", image, style);
    }
    static std::shared_ptr<CardAlertAction> button(const QString &title,
                                                   CardAlertActionStyle style = CardAlertActionStyle::default_,
                                                   CardAlertAction::Action action = nullptr)
    {
        return CardAlertAction::make(title, style, std::move(action));
    }
    // Presents the alert over a plain screen in the key window and lets the transition end.
    void present(const std::shared_ptr<CardAlertController> &a)
    {
        // A fresh root is made on each call, so each presented alert is checked against its own
        // root controller.
        root = std::make_shared<UIViewController>();
        root->view()->setBackgroundColor(UIColor::colorWithRed(0.1, 0.1, 0.15, 1));
        showRoot(root);
        root->presentViewController(a, true);
        // One second of simulated time lets the animated presentation finish, and the layout pass
        // settles frames before tests read them.
        advance(1);
        window->layoutTreeIfNeeded();
    }
    static CGFloat stackHeight(const CardAlertController &a)
    {
        // lock() turns the weak outlet into a shared pointer; these helpers expect the
        // controller's view to still hold the constraint and the stack view.
        return a.alertStackViewHeightConstraint.lock()->constant();
    }
    static UILayoutConstraintAxis axis(const CardAlertController &a)
    {
        return a.alertActionStackView.lock()->axis();
    }
    void postKeyboard(const char *name, std::optional<QRectF> end)
    {
        QVariantMap info;
        // Leaving the key out entirely, instead of inserting an empty rect, lets tests check how
        // the alert treats a notification that carries no frame.
        if (end)
            info.insert(UIKeyboardFrameEndUserInfoKey, *end);
        NSNotificationCenter::defaultCenter().postNotificationName(name, nullptr, info);
    }

    std::shared_ptr<UIViewController> root;
};

TEST_F(CardAlertTest, NibConnectsEveryOutletAndTheAlertIsBuiltAsAsked)
{
    auto a = alert();
    EXPECT_TRUE(a->alertMaskBackground.lock());
    EXPECT_TRUE(a->alertView.lock());
    EXPECT_TRUE(a->headerView.lock());
    EXPECT_TRUE(a->alertImage.lock());
    EXPECT_EQ(a->alertTitle.lock()->text(), "اقتراح");
    EXPECT_EQ(a->alertDescription.lock()->text(), "اكتب اقتراحك");
    EXPECT_TRUE(a->alertActionStackView.lock());
    EXPECT_EQ(a->modalPresentationStyle(), UIModalPresentationStyle::overCurrentContext);
    EXPECT_EQ(a->modalTransitionStyle(), UIModalTransitionStyle::crossDissolve);
    const auto card = a->alertView.lock()->layer();
    EXPECT_EQ(card->cornerRadius(), 5);
    EXPECT_FALSE(card->masksToBounds());
    EXPECT_EQ(card->shadowOffset(), CGSizeMake(0, 0));
    EXPECT_EQ(card->shadowRadius(), 8);
    EXPECT_FLOAT_EQ(card->shadowOpacity(), 0.3f);

    // Without an image the header's height constraint is set to 0; with one it keeps 120.
    EXPECT_EQ(a->headerViewHeightConstraint.lock()->constant(), 0) << "no image collapses the header";
    auto withImage = alert(CardAlertControllerStyle::alert, UIImage::imageNamed("starfull"));
    EXPECT_EQ(withImage->headerViewHeightConstraint.lock()->constant(), 120) << "the nib's height";
    EXPECT_TRUE(withImage->alertImage.lock()->image());

    // Raw 2 is outside the action styles and -1 is outside the controller styles, so both give an
    // empty result. Raw 1 maps to cancel and to fullWidth.
    EXPECT_FALSE(CardAlertActionStyleFromRaw(2));
    EXPECT_EQ(CardAlertActionStyleFromRaw(1), CardAlertActionStyle::cancel);
    EXPECT_FALSE(CardAlertControllerStyleFromRaw(-1));
    EXPECT_EQ(CardAlertControllerStyleFromRaw(1), CardAlertControllerStyle::fullWidth);
}

TEST_F(CardAlertTest, CardWidthFollowsTheStyleAndTheScreen)
{
    for (CGFloat width : {320.0, 375.0, 414.0}) {
        UIScreen::mainScreen().configure(CGSizeMake(width, 667), 2);
        // The alert style keeps a fixed 270-point card on every screen. fullWidth leaves 18 points
        // on each side, for example 375 - 36 = 339.
        EXPECT_EQ(alert(CardAlertControllerStyle::alert)->alertViewWidthConstraint.lock()->constant(), 270);
        EXPECT_EQ(alert(CardAlertControllerStyle::fullWidth)->alertViewWidthConstraint.lock()->constant(),
                  width - 36);
    }
}

TEST_F(CardAlertTest, StackRowsAndAxisFollowWhatIsAdded)
{
    struct Case {
        CGFloat screenHeight;
        QString adds; // b = button, t = text field
        std::vector<CGFloat> rows; // stack height in rows after each add
        std::vector<bool> vertical;
        CGFloat row;
    };
    // Row height is 62 on screens 568 or more points tall and 40 below that, as the 567 and 568
    // cases bracket. One or two buttons share one horizontal row, and a third switches the stack
    // to vertical with a row each. A text field makes the stack vertical from the start and every
    // add takes a row, so 667 with "tbb" ends at 3 × 62 = 186.
    const Case cases[] = {
        {667, "bbb", {1, 1, 3}, {false, false, true}, 62},
        {480, "bb", {1, 1}, {false, false}, 40},
        {568, "b", {1}, {false}, 62},
        {567, "tbb", {1, 2, 3}, {true, true, true}, 40},
        {667, "tbb", {1, 2, 3}, {true, true, true}, 62},
    };
    for (const Case &c : cases) {
        UIScreen::mainScreen().configure(CGSizeMake(375, c.screenHeight), 2);
        auto a = alert();
        // ALERT_STACK_VIEW_HEIGHT is read from an alert made after the screen is configured, so it
        // reflects the row height chosen for that screen.
        EXPECT_EQ(a->ALERT_STACK_VIEW_HEIGHT, c.row);
        for (int i = 0; i < c.adds.size(); ++i) {
            if (c.adds[i] == 't')
                a->addTextField(nullptr);
            else
                a->addAction(button("زر"));
            EXPECT_EQ(stackHeight(*a), c.rows[i] * c.row) << c.adds.toStdString() << " step " << i;
            EXPECT_EQ(axis(*a) == UILayoutConstraintAxis::vertical, c.vertical[i])
                << c.adds.toStdString() << " step " << i;
        }
    }
}

TEST_F(CardAlertTest, TextFieldsAreSetUpAndKeptInOrder)
{
    auto a = alert();
    // The configuration closure runs on the new field, and a null closure is accepted for the
    // second field.
    a->addTextField([](const std::shared_ptr<UITextField> &field) { field->setPlaceholder("اقتراحك"); });
    a->addTextField(nullptr);
    ASSERT_EQ(a->textFields.size(), 2u);
    const auto &field = a->textFields[0];
    EXPECT_EQ(field->placeholder(), "اقتراحك");
    EXPECT_EQ(field->returnKeyType(), UIReturnKeyType::done);
    EXPECT_EQ(field->font().fontName(), "Droid Arabic Kufi");
    EXPECT_EQ(field->font().pointSize(), 17);
    EXPECT_EQ(field->textAlignment(), NSTextAlignment::center);
    // The field's delegate is the alert controller itself, compared by raw pointer.
    EXPECT_EQ(field->delegate().get(), static_cast<UITextFieldDelegate *>(a.get()));
    // Text fields go into the action stack view in the order they were added, so with two fields
    // and no buttons the second sits at arranged index 1.
    EXPECT_EQ(a->alertActionStackView.lock()->arrangedSubviews()[1], a->textFields[1]);
}

TEST_F(CardAlertTest, ButtonsRunTheirActionThenDismissWithASpinByStyle)
{
    struct Case {
        CardAlertActionStyle style;
        bool gravity;
        double spin;
    };
    // Default buttons spin the falling card by +2π and cancel buttons by -2π; with gravity off
    // there is no animator and no spin to check.
    const Case cases[] = {{CardAlertActionStyle::default_, true, 2 * std::numbers::pi},
                          {CardAlertActionStyle::cancel, true, -2 * std::numbers::pi},
                          {CardAlertActionStyle::default_, false, 0}};
    for (const Case &c : cases) {
        auto a = alert();
        a->gravityDismissAnimation = c.gravity;
        QStringList log;
        // The action logs whether the alert is still presented when it runs, which shows the
        // action fires before dismissal completes.
        auto b = button("إرسال", c.style, [&] {
            log << (root && root->presentedViewController() ? "action while shown" : "action late");
        });
        a->addAction(b);
        EXPECT_EQ(b->currentTitleColor(), CardAlertAction::titleColorForStyle(c.style));
        EXPECT_EQ(b->titleLabel()->font().fontName(), "Droid Arabic Kufi");
        present(a);
        ASSERT_EQ(root->presentedViewController(), a);

        // The tap runs the button's action and then starts dismissal. With gravity on, the
        // animator is expected to hold a gravity behaviour of (0, 10) on the card and an item
        // behaviour that gives the card its angular velocity.
        window->tapView(b);
        EXPECT_EQ(log, QStringList{"action while shown"});
        if (c.gravity) {
            ASSERT_TRUE(a->animator);
            const auto card = a->alertView.lock();
            bool sawGravity = false, sawSpin = false;
            for (const auto &behavior : a->animator->behaviors()) {
                if (auto g = std::dynamic_pointer_cast<UIGravityBehavior>(behavior)) {
                    EXPECT_EQ(g->gravityDirection(), CGVectorMake(0, 10));
                    // sawGravity requires the card to be the gravity behaviour's first item, not
                    // merely that some gravity is present.
                    sawGravity = g->items().front() == card;
                }
                if (auto item = std::dynamic_pointer_cast<UIDynamicItemBehavior>(behavior)) {
                    EXPECT_DOUBLE_EQ(item->angularVelocityForItem(card), c.spin);
                    sawSpin = true;
                }
            }
            EXPECT_TRUE(sawGravity && sawSpin);
        } else {
            EXPECT_FALSE(a->animator) << "without gravity the alert only fades out";
        }
        // After a further second of simulated time, the dismissal by fall or by fade has removed
        // the alert from the root.
        advance(1);
        EXPECT_FALSE(root->presentedViewController());
    }
}

TEST_F(CardAlertTest, KeyboardMovesTheCardJustAboveItAndBack)
{
    auto a = alert();
    a->addTextField(nullptr);
    a->addAction(button("إرسال"));
    a->addAction(button("إلغاء", CardAlertActionStyle::cancel));
    present(a);
    const auto card = a->alertView.lock();
    const CGRect rest = card->frame();
    ASSERT_GT(rest.size.height, 0);

    // A hide without a show changes nothing.
    postKeyboard(UIKeyboardWillHideNotification, QRectF(0, 451, 375, 216));
    EXPECT_EQ(card->frame(), rest);

    // The keyboard reaches into the card: its bottom lands on the keyboard's top.
    const qreal top = rest.maxY() - 40;
    postKeyboard(UIKeyboardWillShowNotification, QRectF(0, top, 375, 667 - top));
    EXPECT_DOUBLE_EQ(card->frame().maxY(), top);
    EXPECT_EQ(card->frame().size, rest.size);
    // The keyboard grows: the origin from before the first show is kept for the way back.
    postKeyboard(UIKeyboardWillShowNotification, QRectF(0, top - 30, 375, 667 - top + 30));
    EXPECT_DOUBLE_EQ(card->frame().maxY(), top - 30);
    EXPECT_EQ(a->tempFrameOrigin, rest.origin);
    window->layoutTreeIfNeeded();
    EXPECT_DOUBLE_EQ(card->frame().maxY(), top - 30) << "a layout pass keeps the raised card";
    // This hide carries no frame, yet it still restores the rest frame and clears both
    // keyboardHasBeenShown and tempFrameOrigin.
    postKeyboard(UIKeyboardWillHideNotification, std::nullopt);
    EXPECT_EQ(card->frame(), rest);
    EXPECT_FALSE(a->keyboardHasBeenShown);
    EXPECT_FALSE(a->tempFrameOrigin);

    // A keyboard that does not reach the card leaves it; one without a frame too, yet counts.
    postKeyboard(UIKeyboardWillShowNotification, QRectF(0, rest.maxY() + 10, 375, 100));
    EXPECT_EQ(card->frame(), rest);
    postKeyboard(UIKeyboardWillHideNotification, std::nullopt);
    // A show with no end frame still sets keyboardHasBeenShown but gives no overlap to move by.
    postKeyboard(UIKeyboardWillShowNotification, std::nullopt);
    EXPECT_TRUE(a->keyboardHasBeenShown);
    EXPECT_EQ(card->frame(), rest);
    postKeyboard(UIKeyboardWillHideNotification, std::nullopt);
    EXPECT_FALSE(a->keyboardHasBeenShown);
}

TEST_F(CardAlertTest, TypingInTheFieldLeavesTheCardWhereItIsAndNothingCoversIt)
{
    // The desktop's keyboard types (a phone with a hardware keyboard): even on a short screen,
    // where an on-screen keyboard would cover the card, nothing moves and no panel is drawn.
    UIScreen::mainScreen().configure(CGSizeMake(375, 480), 2);
    auto a = alert(CardAlertControllerStyle::fullWidth);
    a->addTextField([](const std::shared_ptr<UITextField> &f) { f->setPlaceholder("اقتراحك"); });
    a->addAction(button("إرسال"));
    auto cancel = button("إلغاء", CardAlertActionStyle::cancel);
    a->addAction(cancel);
    present(a);
    const auto card = a->alertView.lock();
    const CGRect rest = card->frame();

    const QImage shown = UIRenderer::renderWindow(window, 1);
    // Focusing the field sets keyboardHasBeenShown, yet both the card's frame and the pixels below
    // it stay as they were.
    window->tapView(a->textFields[0]);
    ASSERT_TRUE(a->textFields[0]->isFirstResponder());
    EXPECT_TRUE(a->keyboardHasBeenShown) << "the show notification still came";
    EXPECT_EQ(card->frame(), rest);
    // below is the first whole row under the card; the rows from there to the 480-point bottom
    // must match the render from before focusing.
    const int below = int(rest.maxY()) + 1; // what lies under the card: the dimmed screen
    EXPECT_EQ(UIRenderer::renderWindow(window, 1).copy(0, below, 375, 480 - below),
              shown.copy(0, below, 375, 480 - below));
    window->sendText("فيلم جديد");
    EXPECT_EQ(a->textFields[0]->text(), "فيلم جديد");

    // Return resigns the field but leaves the alert presented.
    window->sendKey(UIKeyCommand::returnKey);
    EXPECT_FALSE(a->textFields[0]->isFirstResponder());
    EXPECT_EQ(card->frame(), rest);
    EXPECT_TRUE(root->presentedViewController()) << "the done key does not end the alert";

    // Once the alert is gone it no longer follows the keyboard.
    a->gravityDismissAnimation = false;
    window->tapView(cancel);
    advance(1);
    ASSERT_FALSE(root->presentedViewController());
    // A keyboard covering the whole 480-point screen would overlap the card, so an unchanged frame
    // and a false flag show the dismissed alert no longer reacts to the notification.
    postKeyboard(UIKeyboardWillShowNotification, QRectF(0, 0, 375, 480));
    EXPECT_EQ(card->frame(), rest);
    EXPECT_FALSE(a->keyboardHasBeenShown);
}

TEST_F(CardAlertTest, SuggestionFormScreenshot)
{
    auto a = CardAlertController::make("أرسل اقتراح", "", nullptr, CardAlertControllerStyle::fullWidth);
    a->addTextField([](const std::shared_ptr<UITextField> &f) { f->setPlaceholder("اكتب طلبك هنا ..."); });
    a->addAction(button("إرسال"));
    a->addAction(button("إلغاء", CardAlertActionStyle::cancel));
    present(a);
    const QImage shot = UIRenderer::renderWindow(window);
    ASSERT_FALSE(shot.isNull());
    // The screenshot goes to the directory named by this environment variable when it is set, and
    // otherwise to the system temp directory.
    const QString dir = qEnvironmentVariable("MIRVO_SCREENSHOTS", QDir::tempPath());
    UIRenderer::savePNG(shot, dir + "/views-card-alert.png");
    const CGRect card = a->alertView.lock()->frame();
    EXPECT_EQ(card.size.width, 375 - 36);
    EXPECT_EQ(a->alertDescription.lock()->frame().size.height, 0) << "an empty description takes no room";
    // The card is white on the dimmed screen.
    const double s = shot.width() / 375.0;
    // The sample is taken 4 points below the card's top, at its horizontal centre.
    EXPECT_EQ(shot.pixelColor(int(card.midX() * s), int((card.minY() + 4) * s)), QColor(Qt::white));
    // The point (5, 5) lies outside the card, over the dimmed root, and must be fully opaque.
    EXPECT_EQ(shot.pixelColor(int(5 * s), int(5 * s)).alpha(), 255);
}
