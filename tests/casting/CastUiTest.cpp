/*
 * Checks the cast picker sheet and screen mirroring on a key window whose root is a plain
 * controller. collectTexts walks the visible labels depth-first, so a sheet or alert can be
 * compared as a list of texts. NamedDevice is a receiver with only a name. PickRecorder and
 * DeviceEvents record delegate calls in order. The mirroring tests attach and detach external
 * screens on the virtual clock and read rendered frames pixel by pixel, using a red square on
 * white as the app's content.
 */
#include "KeyWindowTestCase.h"

#include "components/castui/DevicePicker.h"
#include "components/castui/DiscoveryManager.h"
#include "components/castui/MirrorWindow.h"
#include "components/castui/MirroringDevice.h"

#include "platform/ui/controllers/UIAlertController.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/controls/UIButton.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/core/UIWindow.h"

namespace {
// The texts a user sees under view, top to bottom as the tree lists them.
void collectTexts(const std::shared_ptr<UIView> &view, QStringList &out)
{
    // A hidden view hides its whole subtree, so its labels are skipped. Labels with empty text add
    // nothing.
    if (!view || view->isHidden())
        return;
    if (auto label = std::dynamic_pointer_cast<UILabel>(view))
        if (!label->text().isEmpty())
            out << label->text();
    // Recursing in subview order gives the tree's order, which the tests treat as top to bottom.
    for (auto &v : view->subviews())
        collectTexts(v, out);
}

QStringList textsOf(const std::shared_ptr<UIViewController> &controller)
{
    QStringList out;
    // A null controller gives an empty list, so a missing alert just fails the comparison.
    if (controller)
        collectTexts(controller->view(), out);
    return out;
}

// Never connects and has no media player; this is enough for the picker to list it and report it
// by name.
struct NamedDevice : CastConnectableDevice {
    explicit NamedDevice(QString n) : name(std::move(n)) {}
    QString name;
    QString friendlyName() const override { return name; }
    void connect() override {}
    void disconnect() override {}
    bool isConnected() const override { return false; }
    std::shared_ptr<CastMediaPlayer> mediaPlayer() override { return nullptr; }
};

struct PickRecorder : CastDevicePickerDelegate {
    QStringList picked;
    void devicePickerDidSelectDevice(CastDevicePicker &, const std::shared_ptr<CastConnectableDevice> &d) override
    {
        picked << d->friendlyName();
    }
};

struct DeviceEvents : CastConnectableDeviceDelegate {
    QStringList seen;
    void connectableDeviceReady(CastConnectableDevice &) override { seen << "ready"; }
    void connectableDeviceConnectionSuccess(CastConnectableDevice &, const QString &) override { seen << "connected"; }
    void connectableDeviceDisconnected(CastConnectableDevice &, const std::optional<NSError> &) override { seen << "disconnected"; }
};
} // namespace

class CastUiTest : public KeyWindowTestCase {
protected:
    void SetUp() override
    {
        KeyWindowTestCase::SetUp();
        screen = std::make_shared<UIViewController>();
        showRoot(screen);
    }
    std::shared_ptr<UIAlertController> presented() const
    {
        return std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    }
    std::shared_ptr<UIViewController> screen;
};

TEST_F(CastUiTest, ThePickerListsReceiversLiveAndReportsThePick)
{
    auto manager = std::make_shared<DiscoveryManager>();
    auto button = std::make_shared<UIButton>(CGRectMake(300, 20, 44, 44));
    screen->view()->addSubview(button);
    auto picker = manager->devicePicker();
    auto recorder = std::make_shared<PickRecorder>();
    picker->setDelegate(recorder);
    // The sheet is anchored to the button, which becomes its popover source view.
    picker->showActionSheet(button);
    advance(0.5);

    auto sheet = presented();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredStyle(), UIAlertControllerStyleActionSheet);
    EXPECT_EQ(sheet->popoverPresentationController().sourceView.lock(), button);
    EXPECT_EQ(textsOf(sheet), (QStringList{QString::fromUtf8("العرض على"), QString::fromUtf8("النسخ المطابق للشاشة"), QString::fromUtf8("إلغاء")}));

    // Receivers found while the sheet is open appear in it; the empty state went with them.
    auto tv = std::make_shared<NamedDevice>("Living Room TV");
    // Adding a receiver updates the open sheet in place, and its name appears right after the
    // sheet's title.
    manager->addReceiver(tv);
    EXPECT_EQ(textsOf(sheet), (QStringList{QString::fromUtf8("العرض على"), "Living Room TV", QString::fromUtf8("النسخ المطابق للشاشة"), QString::fromUtf8("إلغاء")}));

    // Action 0 is the first receiver, so the recorder gets that receiver's name and the sheet is
    // dismissed.
    window->tapView(sheet->buttonForActionAtIndex(0));
    advance(0.5);
    EXPECT_EQ(recorder->picked, QStringList{"Living Room TV"});
    EXPECT_FALSE(presented());
}

TEST_F(CastUiTest, WithNoReceiverThePickerSaysItIsStillLooking)
{
    std::vector<std::shared_ptr<CastConnectableDevice>> none;
    int managerTag = 0;
    // The provider returns the same empty list on every call, so the picker has no receiver to
    // list.
    auto picker = std::make_shared<DevicePicker>([&] { return none; }, &managerTag);
    picker->showActionSheet(nullptr);
    advance(0.5);
    EXPECT_EQ(textsOf(presented()), (QStringList{QString::fromUtf8("العرض على"), QString::fromUtf8("جارٍ البحث عن أجهزة التلفاز في شبكتك..."), QString::fromUtf8("إلغاء")}));
}

// Mirroring: the external screen list changes on the virtual clock.
class MirroringTest : public CastUiTest {
protected:
    void SetUp() override
    {
        CastUiTest::SetUp();
        device = MirroringDevice::make();
        events = std::make_shared<DeviceEvents>();
        device->setDelegate(events);
        // Something the user would recognise on the mirror: a red square in the middle.
        auto red = UIView::make();
        // A 100 by 100 square at (137, 283) on the white root view.
        red->setFrame(CGRectMake(137, 283, 100, 100));
        red->setBackgroundColor(UIColor::redColor());
        screen->view()->addSubview(red);
        screen->view()->setBackgroundColor(UIColor::whiteColor());
    }
    std::shared_ptr<MirroringDevice> device;
    std::shared_ptr<DeviceEvents> events;
};

TEST_F(MirroringTest, AnAttachedScreenConnectsAtOnceAndShowsTheAppLive)
{
    // The screen is attached before connect, so a single advance(0) is enough to deliver
    // "connected" and then "ready".
    UIScreen::attachExternalScreen({1920, 1080});
    device->connect();
    advance(0);
    EXPECT_EQ(events->seen, (QStringList{"connected", "ready"}));
    EXPECT_FALSE(presented()) << "no alert";
    const auto &mirror = device->service()->window();
    ASSERT_TRUE(mirror);
    QImage frame = mirror->renderFrame();
    EXPECT_EQ(frame.size(), QSize(1920, 1080));
    // The square sits at the centre of the app view, so the frame's centre pixel is red. x 5 lies
    // in the black bars beside the scaled app, and x 760 is inside the app on white.
    EXPECT_EQ(QColor(frame.pixel(960, 540)), QColor(Qt::red));
    EXPECT_EQ(QColor(frame.pixel(5, 540)), QColor(Qt::black)) << "letterboxed";
    EXPECT_EQ(QColor(frame.pixel(960 - 200, 100)), QColor(Qt::white));

    // Live: what the app shows next is what the mirror shows next.
    screen->view()->setBackgroundColor(UIColor::blueColor());
    // A new frame renders the app as it is now, so the background change shows at once.
    frame = mirror->renderFrame();
    EXPECT_EQ(QColor(frame.pixel(960 - 200, 100)), QColor(Qt::blue));

    // The screen going away ends the mirroring.
    UIScreen::detachExternalScreen(UIScreen::screens()[1]);
    EXPECT_EQ(events->seen.last(), "disconnected");
    EXPECT_FALSE(device->isConnected());
}

TEST_F(MirroringTest, WithoutAScreenTheAlertAsksAndOKEndsTheAttempt)
{
    device->connect();
    // With no screen attached, connect shows an alert and keeps the service in its connecting
    // state.
    advance(0.5);
    auto alert = presented();
    ASSERT_TRUE(alert);
    EXPECT_EQ(textsOf(alert), (QStringList{"!", QString::fromUtf8("اضغط علي زر AirPlay اثناء تشغيل الفيلم"), "OK"}));
    EXPECT_TRUE(device->service()->isConnecting());
    advance(3.0);
    EXPECT_TRUE(events->seen.isEmpty()) << "still waiting for a screen";

    // Tapping OK ends the attempt: the alert goes, the service stops connecting and drops its
    // alert, and one "disconnected" is reported.
    window->tapView(alert->buttonForActionAtIndex(0));
    advance(0.5);
    EXPECT_FALSE(presented());
    EXPECT_FALSE(device->service()->isConnecting());
    EXPECT_FALSE(device->service()->alert());
    EXPECT_EQ(events->seen, QStringList{"disconnected"});
    // A screen that comes later no longer connects anything.
    UIScreen::attachExternalScreen({1280, 720});
    advance(2.0);
    EXPECT_EQ(events->seen, QStringList{"disconnected"});
}

TEST_F(MirroringTest, AScreenAttachedWhileTheAlertIsUpConnectsAndRemovesIt)
{
    device->connect();
    advance(0.5);
    ASSERT_TRUE(presented());
    // A screen attached while the alert is up connects the device and dismisses the alert on its
    // own.
    UIScreen::attachExternalScreen({1280, 720});
    advance(0.5);
    EXPECT_FALSE(presented()) << "the alert went without a tap";
    EXPECT_EQ(events->seen, (QStringList{"connected", "ready"}));
    ASSERT_TRUE(device->service()->window());
    // On a 1280 by 720 screen the centre pixel (640, 360) shows the red square.
    EXPECT_EQ(QColor(device->service()->window()->renderFrame().pixel(640, 360)), QColor(Qt::red));
}
