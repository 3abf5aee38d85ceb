#include "AppTestCase.h"

#include "app/AppDelegate.h"
#include "components/tabbar/AnimatedTabBarController.h"
#include "components/update/UpdatePrompter.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"
#include "platform/ui/storyboard/NSClassRegistry.h"
#include "platform/ui/storyboard/UIStoryboard.h"

#include <QImage>

// The app as launched: the storyboard's intro leads to the tab bar.
class MainInterfaceTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        AppDelegate::resetLaunchStateForTesting();
        UpdatePrompter::sharedInstance().setPresenterForTesting([](const auto &, auto) {});
        registerAppClasses();
        Console::clear();
        ASSERT_TRUE(UIApplicationLaunch("AppDelegate"));
        advance(0);
        auto intro = UIWindow::keyWindow()->rootViewController();
        intro->performSegueWithIdentifier("intro", nullptr);
        advance(1);
        tabs = std::dynamic_pointer_cast<AnimatedTabBarController>(
            UIApplication::sharedApplication().topViewController());
    }
    void TearDown() override
    {
        tabs.reset();
        NSNotificationCenter::defaultCenter().removeAllObservers();
        AppDelegate::resetLaunchStateForTesting();
        AppTestCase::TearDown();
    }
    // Light pixels in the status bar's strip of the drawn window (the screens are black).
    int lightStatusPixels()
    {
        const QImage shot = UIRenderer::renderWindow(UIWindow::keyWindow(), 2);
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += shot.pixelColor(x, y).lightness() > 200 ? 1 : 0;
        return n;
    }

    std::shared_ptr<AnimatedTabBarController> tabs;
};

TEST_F(MainInterfaceTest, TheTabBarIsTheAnimatedOneAndItsClassIsKnown)
{
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->viewControllers().size(), 6u);
    EXPECT_TRUE(Console::lines().filter("Unknown class AnimatedTabBarController").isEmpty());
}

TEST_F(MainInterfaceTest, OnlyClassesNobodyRegisteredAreReportedUnknown)
{
    ASSERT_TRUE(tabs);
    // Every tab's screen is made by now; a line may only name a class that no layer registered.
    for (const auto &vc : tabs->viewControllers())
        vc->loadViewIfNeeded();
    advance(0);
    const QStringList unknown = Console::lines().filter("Unknown class ");
    for (const QString &line : unknown) {
        const QString name = line.section(' ', 2, 2);
        EXPECT_FALSE(NSClassRegistry::find(name)) << line.toStdString();
    }
    for (const char *name : {"AnimatedTabBarController", "IntroViewController", "HomeViewController",
                             "DownloadsViewController", "MovieCell"})
        EXPECT_TRUE(unknown.filter(QString::fromLatin1(name)).isEmpty()) << name;

    // A class nobody registered is still reported, and falls back to the container it implies.
    Console::clear();
    auto sb = UIStoryboard::storyboardWithData(R"({"initialScene": "a", "scenes": [
        {"id": "a", "class": "NoSuchTabs", "viewControllers": ["b"]},
        {"id": "b", "class": "HomeViewController"}]})");
    ASSERT_TRUE(sb);
    auto made = sb->instantiateInitialViewController();
    EXPECT_TRUE(std::dynamic_pointer_cast<UITabBarController>(made));
    EXPECT_EQ(Console::lines().filter("Unknown class "),
              QStringList{"Unknown class NoSuchTabs in Interface Builder file."});
}

TEST_F(MainInterfaceTest, ScreensAskingForLightContentShowALightStatusBar)
{
    ASSERT_TRUE(tabs);
    tabs->userSelectedIndex(3); // the downloads screen asks for light content
    advance(1);
    EXPECT_GT(lightStatusPixels(), 150);
    tabs->userSelectedIndex(5); // More keeps the default: the launch's light style holds
    advance(1);
    EXPECT_GT(lightStatusPixels(), 150);
}
