#pragma once

#include "platform/ui/controllers/UIViewController.h"

class UITabBar;
class UITabBarController;

class UITabBarControllerDelegate {
public:
    virtual ~UITabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(UITabBarController &, const UIViewController::Ptr &)
    {
        return true;
    }
    virtual void didSelectViewController(UITabBarController &, const UIViewController::Ptr &) {}
};

// Tabs of controllers over a tab bar. Only the selected tab's view is on screen (and loaded once it
// is first shown); switching tabs sends will-disappear to the old tab, will-appear to the new one,
// then, one turn of the run loop later, did-disappear and did-appear.
class UITabBarController : public UIViewController {
public:
    UITabBarController();

    const std::vector<Ptr> &viewControllers() const { return tabs_; }
    void setViewControllers(const std::vector<Ptr> &controllers, bool animated = false);
    long selectedIndex() const { return selected_; }
    virtual void setSelectedIndex(long index);
    Ptr selectedViewController() const;
    void setSelectedViewController(const Ptr &vc);

    const std::shared_ptr<UITabBar> &tabBar() const { return bar_; }
    std::shared_ptr<UITabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<UITabBarControllerDelegate> &d) { delegate_ = d; }

    // What a tap on a tab does: asks the delegate, selects, tells the delegate. A tap on the
    // selected tab pops its navigation stack to the root, or at the root scrolls the screen's
    // list to the top.
    void userSelectedIndex(long index);

    std::vector<Ptr> childViewControllersForAppearance() const override;
    Ptr childViewControllerForStatusBarStyle() const override { return selectedViewController(); }
    Ptr childViewControllerForStatusBarHidden() const override { return selectedViewController(); }
    unsigned supportedInterfaceOrientations() const override;
    CGRect frameForChildView(const UIViewController *child) const override;
    void loadView() override;
    void viewDidLayoutSubviews() override;

protected:
    // Subclasses (an animated tab bar) supply their own bar before the view loads.
    void setTabBar(std::shared_ptr<UITabBar> bar);

private:
    void showSelected(const Ptr &previous);
    void returnToTop(const Ptr &vc);
    void refreshItems();

    std::vector<Ptr> tabs_;
    long selected_ = 0;
    std::shared_ptr<UITabBar> bar_;
    std::weak_ptr<UITabBarControllerDelegate> delegate_;
};
