#pragma once

#include "platform/ui/app/UIInterfaceTypes.h"
#include "platform/ui/core/UIView.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UINavigationController;
class UINavigationItem;
class UIStoryboard;
class UIStoryboardSegue;
class UITabBarController;
class UITabBarItem;

enum class UIModalPresentationStyle { fullScreen, pageSheet, formSheet, currentContext, custom,
                                      overFullScreen, overCurrentContext, popover };
inline constexpr auto UIModalPresentationFullScreen = UIModalPresentationStyle::fullScreen;
inline constexpr auto UIModalPresentationOverCurrentContext =
    UIModalPresentationStyle::overCurrentContext;
inline constexpr auto UIModalPresentationOverFullScreen = UIModalPresentationStyle::overFullScreen;
inline constexpr auto UIModalPresentationPopover = UIModalPresentationStyle::popover;

enum class UIModalTransitionStyle { coverVertical, flipHorizontal, crossDissolve, partialCurl };
inline constexpr auto UIModalTransitionStyleCoverVertical = UIModalTransitionStyle::coverVertical;
inline constexpr auto UIModalTransitionStyleCrossDissolve = UIModalTransitionStyle::crossDissolve;

enum class UIForceTouchCapability { unknown, unavailable, available };

// What the device offers the controller. A deep press maps to a long press or a right click on
// this desktop, so force touch is available.
struct UITraitCollection {
    UIForceTouchCapability forceTouchCapability = UIForceTouchCapability::available;
    CGFloat displayScale = 2;
};

class UIViewControllerPreviewing;
// 3D-Touch peek and pop: the source view's deep press asks for a controller to preview, pressing
// through commits it.
class UIViewControllerPreviewingDelegate {
public:
    virtual ~UIViewControllerPreviewingDelegate() = default;
    virtual std::shared_ptr<UIViewController>
    previewingContextViewControllerForLocation(UIViewControllerPreviewing &context,
                                               CGPoint location) = 0;
    virtual void previewingContextCommitViewController(UIViewControllerPreviewing &context,
                                                       std::shared_ptr<UIViewController> vc) = 0;
};

class UIViewControllerPreviewing {
public:
    std::weak_ptr<UIViewControllerPreviewingDelegate> delegate;
    std::weak_ptr<UIView> sourceView;
    CGRect sourceRect;

    // A deep press (a press held still for 0.5 s, or a right click here) on a view: the innermost
    // registered source view holding it asks its delegate for a preview at the location (in the
    // source view's coordinates) and, when one comes, shows its peek (UIPreviewPeek), which a
    // click commits. Answers whether a peek shows.
    static bool deepPress(const std::shared_ptr<UIView> &touched, CGPoint locationInWindow);
    // Every live registration (weak).
    static std::vector<std::weak_ptr<UIViewControllerPreviewing>> &registry();
};

// A screen. Owned by std::shared_ptr (make with std::make_shared or the storyboard). Its view is
// loaded once, on first use; appearance calls come in the platform's order: will-appear and
// will-disappear when a transition starts, did-appear and did-disappear when it has finished (after
// its animation on the clock, or one turn of the run loop later without animation).
class UIViewController : public UIResponder {
public:
    using Ptr = std::shared_ptr<UIViewController>;
    using Completion = std::function<void()>;

    UIViewController();
    ~UIViewController() override;

    // The view, loaded on first use (loadView, then viewDidLoad).
    const UIView::Ptr &view();
    UIView::Ptr viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(const UIView::Ptr &view);
    void loadViewIfNeeded() { (void)view(); }

    // Life cycle hooks.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}

    // Appearance transitions (containers drive their children with these).
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    enum class Appearance { disappeared, appearing, appeared, disappearing };
    Appearance appearance() const { return appearance_; }
    bool isVisible() const { return appearance_ == Appearance::appeared; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    bool isMovingToParentViewController() const { return movingToParent_; }
    bool isMovingFromParentViewController() const { return movingFromParent_; }

    QString title() const { return title_; }
    virtual void setTitle(const QString &title);
    const std::shared_ptr<UINavigationItem> &navigationItem();
    const std::shared_ptr<UITabBarItem> &tabBarItem();
    void setTabBarItem(std::shared_ptr<UITabBarItem> item);

    // Containment.
    Ptr parentViewController() const { return parent_.lock(); }
    const std::vector<Ptr> &childViewControllers() const { return children_; }
    void addChildViewController(const Ptr &child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(UIViewController *parent) { (void)parent; }
    virtual void didMoveToParentViewController(UIViewController *parent) { (void)parent; }
    std::shared_ptr<UINavigationController> navigationController() const;
    std::shared_ptr<UITabBarController> tabBarController() const;
    // The children that appear and disappear with this controller (a container's visible ones).
    virtual std::vector<Ptr> childViewControllersForAppearance() const;

    // Modal presentation.
    void presentViewController(const Ptr &vc, bool animated, Completion completion = nullptr);
    void dismissViewControllerAnimated(bool animated, Completion completion = nullptr);
    Ptr presentedViewController() const;
    Ptr presentingViewController() const;
    UIModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle s) { presentationStyle_ = s; }
    UIModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(UIModalTransitionStyle s) { transitionStyle_ = s; }
    bool definesPresentationContext() const { return definesContext_; }
    void setDefinesPresentationContext(bool on) { definesContext_ = on; }
    // Pushes inside a navigation controller, else presents.
    virtual void showViewController(const Ptr &vc, const std::shared_ptr<UIResponder> &sender);

    // Storyboard.
    std::shared_ptr<UIStoryboard> storyboard() const { return storyboard_; }
    // The storyboard scene this controller was made from (its view, segues and identifiers).
    void setStoryboard(const std::shared_ptr<UIStoryboard> &sb, const QString &sceneId)
    {
        storyboard_ = sb;
        sceneId_ = sceneId;
    }
    const QString &storyboardSceneId() const { return sceneId_; }
    const QString &restorationIdentifier() const { return storyboardId_; }
    void setRestorationIdentifier(const QString &id) { storyboardId_ = id; }
    // Nib the view loads from (loadView); empty: a plain view, or the storyboard's.
    const QString &nibName() const { return nibName_; }
    void setNibName(const QString &name, const QString &bundlePath = ":/")
    {
        nibName_ = name;
        nibBundlePath_ = bundlePath;
    }
    void performSegueWithIdentifier(const QString &identifier,
                                    const std::shared_ptr<UIResponder> &sender);
    virtual bool shouldPerformSegueWithIdentifier(const QString &identifier,
                                                  const std::shared_ptr<UIResponder> &sender)
    {
        (void)identifier, (void)sender;
        return true;
    }
    virtual void prepareForSegue(UIStoryboardSegue &segue,
                                 const std::shared_ptr<UIResponder> &sender)
    {
        (void)segue, (void)sender;
    }

    // Status bar and orientation.
    virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyleDefault; }
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual Ptr childViewControllerForStatusBarStyle() const { return nullptr; }
    virtual Ptr childViewControllerForStatusBarHidden() const { return nullptr; }
    void setNeedsStatusBarAppearanceUpdate();
    virtual unsigned supportedInterfaceOrientations() const
    {
        return UIInterfaceOrientationMaskAllButUpsideDown;
    }
    virtual bool shouldAutorotate() const { return true; }

    CGSize preferredContentSize() const { return preferredContentSize_; }
    void setPreferredContentSize(CGSize s) { preferredContentSize_ = s; }
    const UITraitCollection &traitCollection() const { return traits_; }
    void setTraitCollection(const UITraitCollection &t) { traits_ = t; }

    std::shared_ptr<UIViewControllerPreviewing>
    registerForPreviewingWithDelegate(const std::shared_ptr<UIViewControllerPreviewingDelegate> &d,
                                      const UIView::Ptr &sourceView);
    void unregisterForPreviewingWithContext(const std::shared_ptr<UIViewControllerPreviewing> &c);
    const std::vector<std::shared_ptr<UIViewControllerPreviewing>> &previewingContexts() const
    {
        return previewing_;
    }

    std::shared_ptr<UIResponder> nextResponder() const override;

    // A plain root view that reports its layout passes to this controller.
    UIView::Ptr makeRootView(const CGRect &frame);

    // Frame a child's view gets inside this container (containers override).
    virtual CGRect frameForChildView(const UIViewController *child) const;

protected:
    // Called once the view exists (containers add their chrome here).
    virtual void viewDidLoadInternal() {}

private:
    friend class UIPresentation;
    void setAppearance(Appearance a, bool animated);

    UIView::Ptr view_;
    QString title_;
    std::shared_ptr<UINavigationItem> navigationItem_;
    std::shared_ptr<UITabBarItem> tabBarItem_;
    std::weak_ptr<UIViewController> parent_;
    std::vector<Ptr> children_;
    Ptr presented_;                       // held by the presentation's context controller
    std::weak_ptr<UIViewController> presenting_;
    UIModalPresentationStyle presentationStyle_ = UIModalPresentationStyle::fullScreen;
    UIModalTransitionStyle transitionStyle_ = UIModalTransitionStyle::coverVertical;
    bool definesContext_ = false;
    std::shared_ptr<UIStoryboard> storyboard_; // a storyboard holds no controller: no cycle
    QString storyboardId_;
    QString sceneId_;
    QString nibName_;
    QString nibBundlePath_ = QStringLiteral(":/");
    Appearance appearance_ = Appearance::disappeared;
    bool transitionAnimated_ = false;
    std::vector<std::weak_ptr<UIViewController>> forwarded_;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool movingToParent_ = false;
    bool movingFromParent_ = false;
    CGSize preferredContentSize_;
    UITraitCollection traits_;
    std::vector<std::shared_ptr<UIViewControllerPreviewing>> previewing_;
};
