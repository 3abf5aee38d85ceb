/*
 * Tests UIAlertController and UIAlertView shown over a RecordingController root, which logs its
 * appearance calls into a shared list. The cases cover action handlers running only after the
 * alert has gone, only one cancel action being kept, the first text field taking the keyboard, and
 * taps made during dismissal being ignored. They also cover a sheet dismissed in code running no
 * handler while a tap outside it runs cancel, and the order of UIAlertView delegate calls.
 */
#include "KeyWindowTestCase.h"
#include "Recorder.h"

#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UIAlertController.h"
#include "platform/ui/controllers/UIAlertView.h"
#include "platform/ui/controls/UIButton.h"
#include "platform/ui/controls/UITextField.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"

#include <QDir>

class AlertTest : public KeyWindowTestCase {
protected:
    void SetUp() override
    {
        KeyWindowTestCase::SetUp();
        SKStoreReviewController::resetForTesting();
        log = std::make_shared<QStringList>();
        screen = std::make_shared<RecordingController>("screen", log);
        showRoot(screen);
        // The log is cleared after showRoot, so only calls caused by each test remain.
        log->clear();
    }
    std::shared_ptr<QStringList> log;
    std::shared_ptr<RecordingController> screen;
};

TEST_F(AlertTest, AlertRunsTheTappedHandlerAfterDismissingAndKeepsThePresenterVisible)
{
    auto alert = UIAlertController::alertControllerWithTitle("M3U link", "Enter the playlist",
                                                             UIAlertControllerStyleAlert);
    alert->addTextFieldWithConfigurationHandler([](UITextField &f) { f.setPlaceholder("http://"); });
    QStringList ran;
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleCancel,
                                                    [&](UIAlertAction &) { ran << "cancel"; }));
    alert->addAction(UIAlertAction::actionWithTitle("Load", UIAlertActionStyleDefault,
                                                    [&](UIAlertAction &a) {
                                                        ran << a.title() + ":" + alert->textFields()[0]->text();
                                                        EXPECT_EQ(screen->presentedViewController(), nullptr)
                                                            << "handlers run once the alert is gone";
                                                    }));
    // A second cancel-style action is not added, so Cancel stays at index 0 and Load at index 1.
    alert->addAction(UIAlertAction::actionWithTitle("Again", UIAlertActionStyleCancel));
    EXPECT_EQ(alert->actions().size(), 2u) << "one cancel action only";
    screen->presentViewController(alert, true);
    advance(0.5);
    // An empty log means presenting the alert did not send the presenter any disappear calls.
    EXPECT_TRUE(log->isEmpty()) << "no disappear calls for the presenter: " << log->join(",").toStdString();
    EXPECT_TRUE(window->isKeyboardVisible()) << "the first text field takes the keyboard";
    window->sendText("http://127.0.0.1/list.m3u");

    // Screenshots go to the directory in MIRVO_SCREENSHOTS, or to home() when it is unset.
    const QString shots = qEnvironmentVariable("MIRVO_SCREENSHOTS", home());
    UIRenderer::savePNG(UIRenderer::renderWindow(window, 2), QDir(shots).filePath("alert.png"));

    // Load is tapped first and starts dismissal, so the Cancel tap right after it must be ignored,
    // and neither handler runs until the animation is advanced.
    window->tapView(alert->buttonForActionAtIndex(1));
    window->tapView(alert->buttonForActionAtIndex(0)); // a second tap while leaving does nothing
    EXPECT_TRUE(ran.isEmpty());
    advance(0.5);
    // The handler read the text typed into the field, so the text field's value outlives the
    // dismissal.
    EXPECT_EQ(ran, QStringList({"Load:http://127.0.0.1/list.m3u"}));
    EXPECT_FALSE(window->isKeyboardVisible());
}

TEST_F(AlertTest, TaggedSheetClosedInCodeRunsNoHandlerAndABackgroundTapCancels)
{
    QStringList ran;
    // Each call builds a fresh sheet with three handlers, tag 500 and the screen view as popover
    // source, so the two halves share no state.
    auto sheet = [&] {
        auto s = UIAlertController::alertControllerWithTitle(std::nullopt, std::nullopt,
                                                             UIAlertControllerStyleActionSheet);
        s->addAction(UIAlertAction::actionWithTitle("Pause", UIAlertActionStyleDefault,
                                                    [&](UIAlertAction &) { ran << "pause"; }));
        s->addAction(UIAlertAction::actionWithTitle("Remove", UIAlertActionStyleDestructive,
                                                    [&](UIAlertAction &) { ran << "remove"; }));
        s->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleCancel,
                                                    [&](UIAlertAction &) { ran << "cancel"; }));
        s->view()->setTag(500);
        s->popoverPresentationController().sourceView = screen->view();
        return s;
    };
    auto first = sheet();
    screen->presentViewController(first, true);
    advance(0.5);
    auto shown = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->view()->tag(), 500);
    // Dismissing in code, rather than through a button, must run none of the handlers.
    shown->dismissViewControllerAnimated(true);
    advance(0.5);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    auto second = sheet();
    screen->presentViewController(second, false);
    advance(0);
    // The point (180, 60) lies above the sheet, and a tap on the background there runs only the
    // cancel action's handler.
    window->tapAt(CGPointMake(180, 60)); // above the sheet
    advance(0.5);
    EXPECT_EQ(ran, QStringList({"cancel"}));
}

namespace {
// The recorder logs each delegate call with its button index, so the test can check both order and
// index.
class AlertViewRecorder : public UIAlertViewDelegate {
public:
    void clickedButtonAtIndex(UIAlertView &, long i) override { calls << QString("click:%1").arg(i); }
    void willDismissWithButtonIndex(UIAlertView &, long i) override { calls << QString("will:%1").arg(i); }
    void didDismissWithButtonIndex(UIAlertView &, long i) override { calls << QString("did:%1").arg(i); }
    QStringList calls;
};
} // namespace

TEST_F(AlertTest, AlertViewTellsItsDelegateInOrder)
{
    auto delegate = std::make_shared<AlertViewRecorder>();
    // With no cancel title and one other title, the alert has a single button at index 0 and a
    // cancel index of -1.
    auto alert = std::make_shared<UIAlertView>("!", "اضغط علي زر AirPlay اثناء تشغيل الفيلم", delegate,
                                               std::nullopt, QStringList{"OK"});
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->cancelButtonIndex(), -1);
    alert->show();
    advance(0.5);
    EXPECT_TRUE(alert->isVisible());
    ASSERT_TRUE(alert->alertController());
    window->tapView(alert->alertController()->buttonForActionAtIndex(0));
    advance(0.5);
    // A user tap produces click, then will-dismiss, then did-dismiss, all with the tapped index.
    EXPECT_EQ(delegate->calls, QStringList({"click:0", "will:0", "did:0"}));
    EXPECT_FALSE(alert->isVisible());

    delegate->calls.clear();
    alert->show();
    advance(0.5);
    // Dismissing in code sends no click call; will and did receive the given index 1 unchanged,
    // although the only button is at index 0.
    alert->dismissWithClickedButtonIndex(1, true);
    advance(0.5);
    EXPECT_EQ(delegate->calls, QStringList({"will:1", "did:1"}));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}
