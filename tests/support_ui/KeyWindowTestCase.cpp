#include "KeyWindowTestCase.h"

#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/core/UIWindow.h"

void KeyWindowTestCase::TearDown()
{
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
