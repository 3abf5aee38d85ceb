#pragma once

#include "platform/ui/core/UIView.h"

// A list cell: subviews go in the content view; selected and highlighted show the selected
// background view when there is one. prepareForReuse runs when the cell is dequeued again.
class UICollectionReusableView : public UIView {
public:
    explicit UICollectionReusableView(const CGRect &frame = CGRectZero) : UIView(frame) {}
    const QString &reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(const QString &id) { reuseIdentifier_ = id; }
    virtual void prepareForReuse() {}

private:
    QString reuseIdentifier_;
};

class UICollectionViewCell : public UICollectionReusableView {
public:
    explicit UICollectionViewCell(const CGRect &frame = CGRectZero);

    const UIView::Ptr &contentView() const { return contentView_; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    const UIView::Ptr &backgroundView() const { return backgroundView_; }
    void setBackgroundView(const UIView::Ptr &view);
    const UIView::Ptr &selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(const UIView::Ptr &view);

    void layoutSubviews() override;

private:
    void refreshBackgrounds();
    UIView::Ptr contentView_;
    UIView::Ptr backgroundView_;
    UIView::Ptr selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};
