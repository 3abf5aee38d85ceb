/*
 * Declares the button: a UIControl with maps keyed by UIControlState masks for title, title
 * colour, image and background image, plus the subviews that show the resolved values. The
 * current* accessors resolve against state(). Value setters and state or tint changes go through
 * the private refresh, while inset setters only request layout.
 */
#pragma once

#include "UIControl.h"
#include "UIImageView.h"
#include "UILabel.h"

#include <map>

// In the shown code only system behaves differently: it tints its title and automatic images and
// dims highlighted titles.
enum class UIButtonType { custom, system, detailDisclosure, infoLight, infoDark, contactAdd, close };

// A control with a title and an image per state; the current state's values show, falling back to
// the normal state's. The title label and image view are laid out side by side, centred.
class UIButton : public UIControl {
public:
    explicit UIButton(const CGRect &frame = CGRectZero);
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);

    UIButtonType buttonType() const { return type_; }
    // state is a UIControlState mask; a combined mask such as Highlighted|Selected is a key of its
    // own, looked up before its single flags.
    void setTitle(const QString &title, unsigned state);
    QString titleForState(unsigned state) const;
    QString currentTitle() const { return titleForState(state()); }
    void setTitleColor(const UIColor &color, unsigned state);
    UIColor titleColorForState(unsigned state) const;
    UIColor currentTitleColor() const { return titleColorForState(state()); }
    void setImage(const UIImage::Ptr &image, unsigned state);
    UIImage::Ptr imageForState(unsigned state) const;
    UIImage::Ptr currentImage() const { return imageForState(state()); }
    void setBackgroundImage(const UIImage::Ptr &image, unsigned state);
    UIImage::Ptr backgroundImageForState(unsigned state) const;

    const std::shared_ptr<UILabel> &titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIImageView> &imageView() const { return imageView_; }
    UIEdgeInsets contentEdgeInsets() const { return contentInsets_; }
    // Inset setters change geometry but no shown value, so they only ask for layout.
    void setContentEdgeInsets(const UIEdgeInsets &i) { contentInsets_ = i; setNeedsLayout(); }
    UIEdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const UIEdgeInsets &i) { titleInsets_ = i; setNeedsLayout(); }
    UIEdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const UIEdgeInsets &i) { imageInsets_ = i; setNeedsLayout(); }
    bool adjustsImageWhenHighlighted() const { return adjustsImage_; }
    // Read by refresh, so a change shows from the next state or tint change.
    void setAdjustsImageWhenHighlighted(bool on) { adjustsImage_ = on; }

    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    void tintColorDidChange() override;

protected:
    void stateDidChange() override;

private:
    // Static and templated so one resolution order serves all four maps.
    template <class T> static T lookup(const std::map<unsigned, T> &m, unsigned state, T fallback);
    void refresh();

    // custom unless set by buttonWithType; there is no setter.
    UIButtonType type_ = UIButtonType::custom;
    std::map<unsigned, QString> titles_;
    std::map<unsigned, UIColor> titleColors_;
    std::map<unsigned, UIImage::Ptr> images_;
    std::map<unsigned, UIImage::Ptr> backgrounds_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UIImageView> backgroundView_;
    // Content insets shrink the area image and title share; title and image insets shrink each
    // frame after it is placed.
    UIEdgeInsets contentInsets_, titleInsets_, imageInsets_;
    bool adjustsImage_ = true;
};
