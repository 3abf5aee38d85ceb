/*
 * Keeps one UIWindow per test, made lazily by showRoot or showAppTabs and reused by later calls,
 * which then only swap its root controller; settle pumps the virtual clock around a layout pass,
 * and TearDown drops the window before the base class resets the platform.
 */
#include "KeyWindowTestCase.h"

#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/storyboard/UIStoryboard.h"

void KeyWindowTestCase::TearDown()
{
    // Released first, so the reset hooks run by AppTestCase::TearDown never meet a window this
    // test still holds.
    window.reset();
    AppTestCase::TearDown();
}

void KeyWindowTestCase::showRoot(const std::shared_ptr<UIViewController> &root, double seconds)
{
    if (!window)
        window = std::make_shared<UIWindow>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    advance(seconds);
}

void KeyWindowTestCase::settle()
{
    advance(0);
    if (window)
        window->layoutIfNeeded();
    advance(0);
}

std::shared_ptr<UITabBarController> KeyWindowTestCase::showAppTabs(long index)
{
    auto storyboard = UIStoryboard::storyboardWithName("Main");
    auto tabs = storyboard ? std::dynamic_pointer_cast<UITabBarController>(storyboard->instantiateScene("tabs")) : nullptr;
    if (!tabs) {
        ADD_FAILURE() << "the app's storyboard has no tab bar scene";
        return nullptr;
    }
    if (!window)
        window = std::make_shared<UIWindow>();
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    tabs->setSelectedIndex(index);
    settle();
    return tabs;
}
