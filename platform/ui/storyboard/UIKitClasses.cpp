/*
 * Registers the UIKit view, list and controller classes in the class registry, so a storyboard can
 * name them and set their properties by key. Each NSClassBuilder names a class and its parent,
 * then maps file keys in one of three ways: property binds a key to a setter; custom binds it to a
 * lambda that reads and applies the value itself and answers whether the value fit; outletFn binds
 * it to an outlet. The enum name tables declared here let files give those values by name as well
 * as by number. registerUIKitClasses runs the three groups once.
 */
#include "platform/ui/storyboard/UIKitClasses.h"

#include "platform/ui/controllers/UINavigationBar.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UITabBar.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/controls/UIButton.h"
#include "platform/ui/controls/UIProgressView.h"
#include "platform/ui/controls/UISearchBar.h"
#include "platform/ui/controls/UIStackView.h"
#include "platform/ui/controls/UITextField.h"
#include "platform/ui/lists/UICollectionView.h"
#include "platform/ui/lists/UITableView.h"
#include "platform/ui/storyboard/NSClassRegistry.h"

#include <QJsonObject>

// A name's position in its list becomes the enum value ("horizontal" is 0, "vertical" is 1), so
// each list must follow the enum's own order.
MIRVO_NIB_ENUM_NAMES(UILayoutConstraintAxis, "horizontal", "vertical")
MIRVO_NIB_ENUM_NAMES(UIStackViewDistribution, "fill", "fillEqually", "fillProportionally",
                     "equalSpacing", "equalCentering")
MIRVO_NIB_ENUM_NAMES(UIStackViewAlignment, "fill", "leading", "firstBaseline", "center",
                     "trailing", "lastBaseline")
MIRVO_NIB_ENUM_NAMES(UITextBorderStyle, "none", "line", "bezel", "roundedRect")
MIRVO_NIB_ENUM_NAMES(UITableViewCellSeparatorStyle, "none", "singleLine")

namespace {
void registerViews()
{
    {
        // Registered with no parent and no keys; it is the root that the classes below name as
        // their parent.
        NSClassBuilder<UIResponder> cls("UIResponder", nullptr);
    }
    {
        NSClassBuilder<UIView> cls("UIView", "UIResponder");
        cls.property("backgroundColor", &UIView::setBackgroundColor)
            .property("tintColor", &UIView::setTintColor)
            .property("tag", &UIView::setTag)
            .property("hidden", &UIView::setHidden)
            .property("alpha", &UIView::setAlpha)
            .property("clipsToBounds", &UIView::setClipsToBounds)
            .property("userInteractionEnabled", &UIView::setUserInteractionEnabled)
            .property("opaque", &UIView::setOpaque)
            .property("contentMode", &UIView::setContentMode)
            .property("layoutMargins", &UIView::setLayoutMargins)
            .custom("layer.cornerRadius", [](UIView &v, const QJsonValue &j, const NibContext &c) {
                // Reads into a local, then applies it through the comma expression, so the layer
                // changes only when the read succeeds. For example, 8 sets a corner radius of 8,
                // while the string "8" answers false and leaves the layer alone.
                CGFloat r = 0;
                return NibValue<CGFloat>::read(j, c, r) && (v.layer()->setCornerRadius(r), true);
            })
            .custom("layer.masksToBounds", [](UIView &v, const QJsonValue &j, const NibContext &c) {
                bool m = false;
                return NibValue<bool>::read(j, c, m) && (v.layer()->setMasksToBounds(m), true);
            })
            .custom("layer.borderWidth", [](UIView &v, const QJsonValue &j, const NibContext &c) {
                CGFloat w = 0;
                return NibValue<CGFloat>::read(j, c, w) && (v.layer()->setBorderWidth(w), true);
            })
            .custom("layer.borderColor", [](UIView &v, const QJsonValue &j, const NibContext &c) {
                UIColor color;
                // The layer takes a CGColor, so the parsed UIColor is converted before it is set.
                return NibValue<UIColor>::read(j, c, color) &&
                       (v.layer()->setBorderColor(color.CGColor()), true);
            });
    }
    {
        // Keys of the same name on different classes, such as "enabled" here and on UIControl, are
        // registered separately under each class.
        NSClassBuilder<UILabel> cls("UILabel", "UIView");
        cls.property("text", &UILabel::setText)
            .property("font", &UILabel::setFont)
            .property("textColor", &UILabel::setTextColor)
            .property("textAlignment", &UILabel::setTextAlignment)
            .property("numberOfLines", &UILabel::setNumberOfLines)
            .property("lineBreakMode", &UILabel::setLineBreakMode)
            .property("adjustsFontSizeToFitWidth", &UILabel::setAdjustsFontSizeToFitWidth)
            .property("minimumScaleFactor", &UILabel::setMinimumScaleFactor)
            .property("enabled", &UILabel::setEnabled);
    }
    {
        NSClassBuilder<UIImageView> cls("UIImageView", "UIView");
        cls.property("image", &UIImageView::setImage)
            .property("highlightedImage", &UIImageView::setHighlightedImage);
    }
    {
        NSClassBuilder<UIControl> cls("UIControl", "UIView");
        cls.property("enabled", &UIControl::setEnabled).property("selected", &UIControl::setSelected);
    }
    {
        NSClassBuilder<UIButton> cls("UIButton", "UIControl");
        // Titles, the title colour and the images apply to the normal state only; selectedTitle is
        // the one key that sets the selected state.
        cls.custom("title", [](UIButton &b, const QJsonValue &j, const NibContext &c) {
               QString t;
               return NibValue<QString>::read(j, c, t) && (b.setTitle(t, UIControlStateNormal), true);
           })
            .custom("selectedTitle", [](UIButton &b, const QJsonValue &j, const NibContext &c) {
                QString t;
                return NibValue<QString>::read(j, c, t) && (b.setTitle(t, UIControlStateSelected), true);
            })
            .custom("titleColor", [](UIButton &b, const QJsonValue &j, const NibContext &c) {
                UIColor color;
                return NibValue<UIColor>::read(j, c, color) &&
                       (b.setTitleColor(color, UIControlStateNormal), true);
            })
            .custom("image", [](UIButton &b, const QJsonValue &j, const NibContext &c) {
                UIImage::Ptr image;
                return NibValue<UIImage::Ptr>::read(j, c, image) &&
                       (b.setImage(image, UIControlStateNormal), true);
            })
            .custom("backgroundImage", [](UIButton &b, const QJsonValue &j, const NibContext &c) {
                UIImage::Ptr image;
                return NibValue<UIImage::Ptr>::read(j, c, image) &&
                       (b.setBackgroundImage(image, UIControlStateNormal), true);
            })
            .custom("font", [](UIButton &b, const QJsonValue &j, const NibContext &c) {
                UIFont font;
                // A button has no font setter of its own, so the font goes to its title label.
                return NibValue<UIFont>::read(j, c, font) && (b.titleLabel()->setFont(font), true);
            })
            .property("contentEdgeInsets", &UIButton::setContentEdgeInsets);
    }
    {
        NSClassBuilder<UITextField> cls("UITextField", "UIControl");
        cls.property("text", &UITextField::setText)
            .property("placeholder", &UITextField::setPlaceholder)
            .property("font", &UITextField::setFont)
            .property("textColor", &UITextField::setTextColor)
            .property("textAlignment", &UITextField::setTextAlignment)
            .property("borderStyle", &UITextField::setBorderStyle)
            .property("secureTextEntry", &UITextField::setSecureTextEntry);
    }
    {
        NSClassBuilder<UISearchBar> cls("UISearchBar", "UIView");
        cls.property("text", &UISearchBar::setText)
            .property("placeholder", &UISearchBar::setPlaceholder)
            .property("barTintColor", &UISearchBar::setBarTintColor);
    }
    {
        NSClassBuilder<UIStackView> cls("UIStackView", "UIView");
        cls.property("axis", &UIStackView::setAxis)
            .property("distribution", &UIStackView::setDistribution)
            .property("alignment", &UIStackView::setAlignment)
            .property("spacing", &UIStackView::setSpacing);
    }
    {
        NSClassBuilder<UIProgressView> cls("UIProgressView", "UIView");
        cls.custom("progress", [](UIProgressView &p, const QJsonValue &j, const NibContext &c) {
               float v = 0;
               return NibValue<float>::read(j, c, v) && (p.setProgress(v), true);
           })
            .property("progressTintColor", &UIProgressView::setProgressTintColor)
            .property("trackTintColor", &UIProgressView::setTrackTintColor);
    }
}

void registerLists()
{
    {
        // Outlet keys name another object of the load rather than a value; the template argument
        // is the type that object is taken as.
        NSClassBuilder<UIScrollView> cls("UIScrollView", "UIView");
        cls.property("contentSize", &UIScrollView::setContentSize)
            .property("contentInset", &UIScrollView::setContentInset)
            .property("scrollEnabled", &UIScrollView::setScrollEnabled)
            .property("bounces", &UIScrollView::setBounces)
            .property("alwaysBounceVertical", &UIScrollView::setAlwaysBounceVertical)
            .property("showsVerticalScrollIndicator", &UIScrollView::setShowsVerticalScrollIndicator)
            .property("showsHorizontalScrollIndicator", &UIScrollView::setShowsHorizontalScrollIndicator)
            .property("pagingEnabled", &UIScrollView::setPagingEnabled)
            .outletFn<UIScrollViewDelegate>("delegate", [](UIScrollView &v, auto d) { v.setDelegate(d); });
    }
    {
        NSClassBuilder<UICollectionView> cls("UICollectionView", "UIScrollView");
        // UICollectionView registers its own "delegate" outlet alongside the one declared on
        // UIScrollView.
        cls.outletFn<UICollectionViewDataSource>("dataSource",
                                                 [](UICollectionView &v, auto d) { v.setDataSource(d); })
            .outletFn<UICollectionViewDelegate>("delegate",
                                                [](UICollectionView &v, auto d) { v.setDelegate(d); });
        // The flow layout's values: {"itemSize": [w, h], "minimumLineSpacing": n, ...}.
        cls.custom("layout", [](UICollectionView &cv, const QJsonValue &j, const NibContext &c) {
            if (!j.isObject())
                return false;
            // Reuses the view's current layout when it has one; otherwise a new flow layout is
            // made.
            auto layout = cv.collectionViewLayout() ? cv.collectionViewLayout()
                                                    : UICollectionViewFlowLayout::make();
            const auto o = j.toObject();
            // Results are ignored, so a missing or ill-formed key keeps the layout's current
            // value. For example, {"itemSize": [100, 50]} changes only the item size, and the read
            // still answers true.
            NibValue<CGSize>::read(o.value("itemSize"), c, layout->itemSize);
            NibValue<CGFloat>::read(o.value("minimumLineSpacing"), c, layout->minimumLineSpacing);
            NibValue<CGFloat>::read(o.value("minimumInteritemSpacing"), c,
                                    layout->minimumInteritemSpacing);
            NibValue<UIEdgeInsets>::read(o.value("sectionInset"), c, layout->sectionInset);
            // Setting the layout is required when it is newly made, and it is also done when the
            // existing layout was changed.
            cv.setCollectionViewLayout(layout);
            return true;
        });
    }
    {
        NSClassBuilder<UITableView> cls("UITableView", "UIScrollView");
        cls.outletFn<UITableViewDataSource>("dataSource",
                                            [](UITableView &v, auto d) { v.setDataSource(d); })
            .outletFn<UITableViewDelegate>("delegate", [](UITableView &v, auto d) { v.setDelegate(d); })
            .property("rowHeight", &UITableView::setRowHeight)
            .property("separatorStyle", &UITableView::setSeparatorStyle)
            .property("separatorColor", &UITableView::setSeparatorColor);
    }
    {
        NSClassBuilder<UICollectionReusableView> cls("UICollectionReusableView", "UIView");
    }
    {
        NSClassBuilder<UICollectionViewCell> cls("UICollectionViewCell", "UICollectionReusableView");
    }
    {
        // The table cell's parent is UIView, not UICollectionReusableView as for the collection
        // cell.
        NSClassBuilder<UITableViewCell> cls("UITableViewCell", "UIView");
    }
}

void registerControllers()
{
    {
        NSClassBuilder<UIViewController> cls("UIViewController", "UIResponder");
        // A controller's "view" is wired as an outlet to a view object in the file, not read as a
        // value.
        cls.outletFn<UIView>("view", [](UIViewController &vc, auto v) { vc.setView(v); })
            .property("title", &UIViewController::setTitle);
    }
    {
        NSClassBuilder<UINavigationController> cls("UINavigationController", "UIViewController");
    }
    {
        NSClassBuilder<UITabBarController> cls("UITabBarController", "UIViewController");
        cls.property("selectedIndex", &UITabBarController::setSelectedIndex);
    }
    {
        NSClassBuilder<UINavigationBar> cls("UINavigationBar", "UIView");
        cls.property("barTintColor", &UINavigationBar::setBarTintColor)
            .property("translucent", &UINavigationBar::setTranslucent)
            .custom("titleTextAttributes", [](UINavigationBar &bar, const QJsonValue &j,
                                              const NibContext &c) {
                NSStringAttributes attrs;
                UIColor color;
                UIFont font;
                // A key that is missing or fails to read leaves that attribute unset. The answer
                // depends only on whether the value is an object.
                if (NibValue<UIColor>::read(j.toObject().value("color"), c, color))
                    attrs.foregroundColor = color;
                if (NibValue<UIFont>::read(j.toObject().value("font"), c, font))
                    attrs.font = font;
                bar.setTitleTextAttributes(attrs);
                return j.isObject();
            });
    }
    {
        NSClassBuilder<UITabBar> cls("UITabBar", "UIView");
        cls.property("barTintColor", &UITabBar::setBarTintColor)
            .property("unselectedItemTintColor", &UITabBar::setUnselectedItemTintColor);
    }
}
} // namespace

void registerUIKitClasses()
{
    // Later calls return at once, so each class is registered only once per process.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Views are registered first, so UIView and UIResponder exist before the list and controller
    // classes name them as parents.
    registerViews();
    registerLists();
    registerControllers();
}
