#pragma once

#include "AppTestCase.h"

#include "platform/ui/UIKit.h"

// A clean UI platform per test: default screen, no key window, no first responder.
class UITestCase : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        UIWindow::resetForTesting();
    }
    void TearDown() override
    {
        UIWindow::resetForTesting();
        AppTestCase::TearDown();
    }

    // A key window of the screen's size.
    std::shared_ptr<UIWindow> makeWindow()
    {
        auto w = std::make_shared<UIWindow>();
        w->makeKeyAndVisible();
        return w;
    }

    static QColor pixel(const QImage &img, double xPoints, double yPoints, double scale = 2)
    {
        return img.pixelColor(int(xPoints * scale), int(yPoints * scale));
    }
};
