/*
 * Launches the app from its storyboard and checks the dark tabbed interface it reaches, comparing
 * rendered pixels and saving each tab as a PNG. A second test checks that launching with an
 * unregistered delegate name still succeeds and that opening URLs depends on the schemes the fake
 * desktop declares. The fixture resets the shared window and application around each test and
 * clears the navigation bar appearance, because the delegate writes to it.
 */
#include "AppTestCase.h"
#include "FakeDesktop.h"

#include "platform/foundation/Console.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UINavigationBar.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UINavigationItem.h"
#include "platform/ui/controllers/UITabBar.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"
#include "platform/ui/storyboard/NSClassRegistry.h"

#include <QDir>

namespace {
// Registered by name below, so UIApplicationLaunch can build it from the string "LaunchDelegate";
// the test then casts the application's delegate back to this type.
class LaunchDelegate : public UIResponder, public UIApplicationDelegate {
public:
    bool didFinishLaunchingWithOptions(UIApplication &app, const UIApplicationLaunchOptions &) override
    {
        // Stores whichever root controller the window already has when launching finishes, so the
        // test can compare it with the key window's root afterwards.
        rootAtLaunch = window() ? window()->rootViewController() : nullptr;
        app.setStatusBarStyle(UIStatusBarStyleLightContent);
        // The app's navigation titles: white, in the Kufi font.
        UINavigationBar::appearance().titleTextAttributes.foregroundColor = UIColor::whiteColor();
        UINavigationBar::appearance().titleTextAttributes.font =
            UIFont::fontWithName("Droid Arabic Kufi", 17);
        return true;
    }
    // Null when the delegate had no window at launch.
    std::shared_ptr<UIViewController> rootAtLaunch;
};

// Reads the pixel under a point in a shot rendered at scale 2. For example, point (10, 300) is
// pixel (20, 600).
QColor pixel(const QImage &image, double xPt, double yPt)
{
    return image.pixelColor(int(xPt * 2), int(yPt * 2));
}

// How many pixels in a rectangle (points) match.
int count(const QImage &image, CGRect r, const std::function<bool(const QColor &)> &match)
{
    int n = 0;
    // Scales the point rectangle to pixels, so a tab item 62.5 points wide covers 125 pixel
    // columns; each match adds 1 through the bool-to-int conversion.
    for (int y = int(r.minY() * 2); y < int(r.maxY() * 2); ++y)
        for (int x = int(r.minX() * 2); x < int(r.maxX() * 2); ++x)
            n += match(image.pixelColor(x, y));
    return n;
}
bool isAccent(const QColor &c)
{
    // Accepts strong red, weak green and at least moderate blue; each of the three bounds must
    // hold.
    return c.red() > 150 && c.green() < 90 && c.blue() > 60;
}
} // namespace

MIRVO_REGISTER_CLASS(LaunchDelegate, UIResponder) {}

class AppLaunchTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        // The shared window and application singletons are cleared before launch, so nothing from
        // an earlier test leaks into this one.
        UIWindow::resetForTesting();
        UIApplication::resetForTesting();
        MIRVO_USE_CLASS(LaunchDelegate);
    }
    void TearDown() override
    {
        // Restores the default appearance, so the white title colour and font set by the delegate
        // do not reach later tests.
        UINavigationBar::appearance() = {};
        UIApplication::resetForTesting();
        UIWindow::resetForTesting();
        AppTestCase::TearDown();
    }
};

TEST_F(AppLaunchTest, StartsOnTheIntroAndReachesEveryTabThroughTheStoryboard)
{
    ASSERT_TRUE(UIApplicationLaunch("LaunchDelegate"));
    auto &app = UIApplication::sharedApplication();
    auto delegate = std::dynamic_pointer_cast<LaunchDelegate>(app.delegate());
    ASSERT_TRUE(delegate);
    auto window = app.keyWindow();
    ASSERT_TRUE(window);
    auto intro = window->rootViewController();
    ASSERT_TRUE(intro);
    // Equality shows that the root was already installed when didFinishLaunchingWithOptions ran,
    // not assigned after it.
    EXPECT_EQ(delegate->rootAtLaunch, intro) << "the storyboard's window is set before launch";
    EXPECT_EQ(intro->storyboardSceneId(), "intro");
    EXPECT_EQ(app.applicationState(), UIApplicationStateActive);
    // A zero advance runs the callbacks queued for the next turn, such as the root's did-appear.
    advance(0);

    // The "intro" segue presents the tab bar controller; half a second lets the presentation
    // animation finish.
    intro->performSegueWithIdentifier("intro", intro);
    advance(0.5);
    auto tabs = std::dynamic_pointer_cast<UITabBarController>(intro->presentedViewController());
    ASSERT_TRUE(tabs);
    EXPECT_EQ(app.topViewController(), tabs);
    ASSERT_EQ(tabs->viewControllers().size(), 6u);
    auto downloads = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers()[3]);
    ASSERT_TRUE(downloads) << "the downloads tab is a navigation controller at index 3";
    EXPECT_EQ(downloads->viewControllers().front()->storyboardSceneId(), "downloads");

    const QStringList scenes = {"home", "categ", "search", "downloads", "live", "more"};
    const QStringList titles = {"الرئيسية", "الأقسام", "بحث", "التحميلات", "البث المباشر", "المزيد"};
    // Screenshots go to the directory named by MIRVO_SCREENSHOTS when it is set, and to home()
    // otherwise.
    const QString shots = qEnvironmentVariable("MIRVO_SCREENSHOTS", home());
    QDir().mkpath(shots);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(scenes[i].toStdString());
        tabs->setSelectedIndex(i);
        advance(0.5);
        auto tab = tabs->selectedViewController();
        auto nav = std::dynamic_pointer_cast<UINavigationController>(tab);
        // A tab that is a navigation controller is judged by its top screen, and any other tab by
        // itself.
        auto screen = nav ? nav->topViewController() : tab;
        EXPECT_EQ(screen->storyboardSceneId(), scenes[i]);
        EXPECT_TRUE(screen->isVisible());
        EXPECT_EQ(tabs->tabBar()->items()[size_t(i)]->title(), titles[i]);
        EXPECT_TRUE(tabs->tabBar()->items()[size_t(i)]->image()) << "each tab has its image";

        const QImage shot = UIRenderer::renderWindow(window, 2);
        // 375 × 667 points at scale 2 gives 750 × 1334 pixels.
        ASSERT_EQ(shot.size(), QSize(750, 1334));
        UIRenderer::savePNG(shot, QDir(shots).filePath(QString("tab-%1-%2.png").arg(i).arg(scenes[i])));
        // Dark look: black content, black bars; the selected tab's icon in the accent colour.
        EXPECT_EQ(pixel(shot, 10, 300), QColor(Qt::black));
        // The second probe, at y 640, lies inside the tab bar, so the bar is black as well as the
        // content.
        EXPECT_EQ(pixel(shot, 5, 640), QColor(Qt::black));
        const double itemWidth = 375.0 / 6;
        for (int item = 0; item < 6; ++item) {
            // Each item takes a sixth of the 375-point width. The strip from y 620 to 650 holds
            // the icons and is 125 × 60 = 7500 pixels per item, so more than 100 accent pixels
            // marks only the selected one.
            const int accent = count(shot, CGRectMake(itemWidth * item, 620, itemWidth, 30), isAccent);
            if (item == i)
                EXPECT_GT(accent, 100) << "the selected icon takes the accent colour";
            else
                EXPECT_EQ(accent, 0) << "item " << item;
        }
        if (nav) {
            EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), titles[i]);
            EXPECT_EQ(nav->navigationBar()->titleLabel()->font().fontName(), "Droid Arabic Kufi");
            // The rectangle starts below the 20-point status bar and spans the 44-point navigation
            // bar around its centred title.
            EXPECT_GT(count(shot, CGRectMake(100, 20, 175, 44), [](const QColor &c) {
                          return c.lightness() > 200;
                      }), 50) << "a white title";
        }
    }

    // A badge on the downloads tab (what adding a download does).
    downloads->tabBarItem()->setBadgeValue(QStringLiteral("+1"));
    const QImage badged = UIRenderer::renderWindow(window, 2);
    UIRenderer::savePNG(badged, QDir(shots).filePath("tab-badge.png"));
    const double itemWidth = 375.0 / 6;
    // Looks only at the right half of the downloads item, x from 218.75 to 250 and y from 618 to
    // 640, and counts strong red pixels.
    EXPECT_GT(count(badged, CGRectMake(itemWidth * 3 + itemWidth / 2, 618, itemWidth / 2, 22),
                    [](const QColor &c) { return c.red() > 200 && c.green() < 100 && c.blue() < 100; }),
              100);
    // Clearing the badge must bring the count to zero, so nothing else in that area matches the
    // red test.
    downloads->tabBarItem()->setBadgeValue(std::nullopt);
    EXPECT_EQ(count(UIRenderer::renderWindow(window, 2),
                    CGRectMake(itemWidth * 3 + itemWidth / 2, 618, itemWidth / 2, 22),
                    [](const QColor &c) { return c.red() > 200 && c.green() < 100 && c.blue() < 100; }),
              0);
}

TEST_F(AppLaunchTest, UnknownDelegateStillLaunchesAndOpenURLHonoursSchemes)
{
    // An unknown delegate name still yields a successful launch.
    EXPECT_TRUE(UIApplicationLaunch("NoSuchDelegate"));
    auto &app = UIApplication::sharedApplication();
    std::vector<QUrl> opened;
    // Records each URL that reaches the opener instead of starting a real program; returning true
    // reports success.
    app.setURLOpenerForTesting([&](const QUrl &u) {
        opened.push_back(u);
        return true;
    });
    FakeDesktop desktop; // a browser, but nothing for "whatsapp:"
    desktop.registerHandler("browser", {"http", "https"});
    EXPECT_FALSE(app.canOpenURL(QUrl("whatsapp://send?text=hi")));
    EXPECT_TRUE(app.canOpenURL(QUrl("https://example.org/")));
    bool result = true;
    // The completion runs on a later turn, so result starts as true to show that false really came
    // from openURL.
    app.openURL(QUrl("whatsapp://send?text=hi"), {}, [&](bool ok) { result = ok; });
    advance(0);
    EXPECT_FALSE(result);
    EXPECT_TRUE(opened.empty());
    app.openURL(QUrl("https://example.org/"));
    // No advance is needed here: the https URL reaches the opener before openURL returns.
    EXPECT_EQ(opened.size(), 1u);
    app.setApplicationIconBadgeNumber(0);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
}
