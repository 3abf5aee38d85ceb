#pragma once

#include "platform/ui/controllers/UIViewController.h"

class UINavigationBar;

// A stack of controllers under a navigation bar. Push and pop run the appearance calls of the
// controllers that leave and arrive (will- at once, did- when the slide has finished) while the
// navigation controller itself is on screen.
class UINavigationController : public UIViewController {
public:
    static constexpr double transitionDuration = 0.35;

    UINavigationController();
    static std::shared_ptr<UINavigationController> withRootViewController(const Ptr &root);

    const std::vector<Ptr> &viewControllers() const { return stack_; }
    void setViewControllers(const std::vector<Ptr> &controllers, bool animated);
    virtual void pushViewController(const Ptr &vc, bool animated);
    virtual Ptr popViewControllerAnimated(bool animated);
    std::vector<Ptr> popToRootViewControllerAnimated(bool animated);
    std::vector<Ptr> popToViewController(const Ptr &vc, bool animated);
    Ptr topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top controller, or what it presents.
    Ptr visibleViewController() const;

    const std::shared_ptr<UINavigationBar> &navigationBar() const { return bar_; }
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    std::vector<Ptr> childViewControllersForAppearance() const override;
    Ptr childViewControllerForStatusBarStyle() const override { return topViewController(); }
    Ptr childViewControllerForStatusBarHidden() const override { return topViewController(); }
    unsigned supportedInterfaceOrientations() const override;
    CGRect frameForChildView(const UIViewController *child) const override;
    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    // Swaps the shown controller from `from` to `to`, sliding in `direction` (+1 push, -1 pop).
    void transition(const Ptr &from, const Ptr &to, int direction, bool animated,
                    std::function<void()> done);
    void updateBar();
    bool onScreen() const;

    std::vector<Ptr> stack_;
    std::shared_ptr<UINavigationBar> bar_;
    bool barHidden_ = false;
    bool transitioning_ = false;
};
