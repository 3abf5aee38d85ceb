#pragma once

#include "platform/ui/controllers/UITabBarController.h"

// The app's tab bar controller: selecting a tab bounces its icon up and the one left behind
// gives a small dip. Badges are the tab items' own (UITabBarItem::setBadgeValue), drawn by the bar.
class AnimatedTabBarController : public UITabBarController {
public:
    AnimatedTabBarController();

    // A short bounce of the icon of tab `index` (grows, then springs back); nothing for an index
    // without a tab.
    void playSelectAnimation(int index);
    // A short dip of the icon of tab `index` (shrinks, then returns).
    void playDeselectAnimation(int index);

    void setSelectedIndex(long index) override;

    // The bounce's peak scale and timing.
    static constexpr double selectScale = 1.3;
    static constexpr double deselectScale = 0.85;
    static constexpr double outSeconds = 0.12;
    static constexpr double backSeconds = 0.25;

private:
    void bounce(int index, double scale);
};

// Registers the tab bar class (and the other classes of the components layer) with the storyboard.
void registerComponentClasses();
