/*
 * Animates the tab icons when the selected tab changes. setSelectedIndex lets the base controller
 * select, then bounces the old icon down and the new icon up, but only if the index actually
 * changed. bounce finds the icon view inside the tab's item view, scales it out and then springs
 * it back.
 */
#include "components/tabbar/AnimatedTabBarController.h"

#include "platform/ui/controllers/UITabBar.h"
#include "platform/ui/storyboard/NSClassRegistry.h"

AnimatedTabBarController::AnimatedTabBarController() = default;

void AnimatedTabBarController::setSelectedIndex(long index)
{
    const long previous = selectedIndex();
    UITabBarController::setSelectedIndex(index);
    // Reselecting the current tab, or an index the base class does not accept, leaves the
    // selection unchanged and plays nothing.
    if (selectedIndex() == previous)
        return;
    playDeselectAnimation(int(previous));
    playSelectAnimation(int(selectedIndex()));
}

void AnimatedTabBarController::playSelectAnimation(int index)
{
    bounce(index, selectScale);
}

void AnimatedTabBarController::playDeselectAnimation(int index)
{
    bounce(index, deselectScale);
}

void AnimatedTabBarController::bounce(int index, double scale)
{
    auto item = tabBar()->viewForItemAtIndex(index);
    if (!item)
        return;
    std::shared_ptr<UIView> icon;
    // The icon is the subview tagged "image"; if several subviews carry that tag, the last one
    // wins.
    for (const auto &part : item->subviews())
        if (part->accessibilityIdentifier() == QLatin1String("image"))
            icon = part;
    if (!icon)
        return;
    // Stopping a running bounce and resetting the transform makes quick repeated taps start from
    // rest instead of stacking scales.
    icon->layer()->removeAllAnimations();
    icon->setTransform(CGAffineTransformIdentity);
    std::weak_ptr<UIView> weakIcon = icon;
    UIView::animateWithDuration(outSeconds, 0, UIViewAnimationOptionCurveEaseOut, [icon, scale] {
        icon->setTransform(CGAffineTransformMakeScale(CGFloat(scale), CGFloat(scale)));
    }, [weakIcon](bool) {
        auto icon = weakIcon.lock();
        if (!icon)
            return;
        UIView::animateWithDuration(backSeconds, 0, 0.5, 0, 0, [icon] {
            icon->setTransform(CGAffineTransformIdentity);
        });
    });
}

MIRVO_REGISTER_CLASS(AnimatedTabBarController, UITabBarController) {}

void registerComponentClasses()
{
    MIRVO_USE_CLASS(AnimatedTabBarController);
}
