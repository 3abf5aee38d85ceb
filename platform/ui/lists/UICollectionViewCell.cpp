/*
 * Keeps a cell's subviews stacked as background, selected background, then content, and shows the
 * selected background only while the cell is selected or highlighted.
 */
#include "UICollectionViewCell.h"

UICollectionViewCell::UICollectionViewCell(const CGRect &frame) : UICollectionReusableView(frame)
{
    // The content view starts at the cell's size and autoresizes with it.
    contentView_ = std::make_shared<UIView>(CGRect{CGPointZero, frame.size});
    contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(contentView_);
}

void UICollectionViewCell::setSelected(bool selected)
{
    selected_ = selected;
    refreshBackgrounds();
}

void UICollectionViewCell::setHighlighted(bool highlighted)
{
    highlighted_ = highlighted;
    refreshBackgrounds();
}

void UICollectionViewCell::setBackgroundView(const UIView::Ptr &view)
{
    if (backgroundView_)
        backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    // Index 0 puts the background below the selected background and the content view.
    if (view)
        insertSubview(view, 0);
    setNeedsLayout();
}

void UICollectionViewCell::setSelectedBackgroundView(const UIView::Ptr &view)
{
    if (selectedBackgroundView_)
        selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = view;
    // Placed directly below the content view, so it covers the plain background.
    if (view)
        insertSubviewBelow(view, contentView_);
    refreshBackgrounds();
    setNeedsLayout();
}

void UICollectionViewCell::refreshBackgrounds()
{
    // Example: selected false and highlighted true still shows it; both false hides it.
    if (selectedBackgroundView_)
        selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
}

void UICollectionViewCell::layoutSubviews()
{
    const CGRect b = bounds();
    contentView_->setFrame(b);
    if (backgroundView_)
        backgroundView_->setFrame(b);
    if (selectedBackgroundView_)
        selectedBackgroundView_->setFrame(b);
}
