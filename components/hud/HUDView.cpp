/*
 * Builds the HUD box out of plain views: a label, a spinner of twelve bars and a two-bar check
 * mark. setContent shows exactly one of them and resizes the box around it, keeping its centre.
 * Both present methods and fadeOutAndRemove bump generation_, and a fade's completion removes the
 * box only if no call has bumped it since. The spinner turns on a repeating main-run-loop timer
 * that calls step, and it is started and stopped by setContent, the fade and the destructor.
 */
#include "components/hud/HUDView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/core/UIWindow.h"

#include <cmath>
#include <numbers>

namespace {
constexpr CGFloat kPadding = 16;
constexpr CGFloat kSquare = 100; // the spinner's and the check mark's box
constexpr CGFloat kMaxTextWidth = 240;
constexpr int kTicks = 12;
// 12 ticks of 1/12 s each make one turn a second.
constexpr double kTickSeconds = 1.0 / kTicks; // one turn a second

std::shared_ptr<UIView> whiteBar()
{
    auto bar = UIView::make();
    bar->setBackgroundColor(UIColor::whiteColor());
    bar->setUserInteractionEnabled(false);
    return bar;
}
} // namespace

HUDView::HUDView() : UIView(CGRectMake(0, 0, kSquare, kSquare))
{
    setUserInteractionEnabled(false);
    setBackgroundColor(UIColor::colorWithWhite(0, 0.8));
    layer()->setCornerRadius(10);
    setAccessibilityIdentifier(QStringLiteral("hud"));
    // Flexible margins keep the box centred when its host is resized.
    setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                        UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);

    label_ = UILabel::make();
    label_->setTextColor(UIColor::whiteColor());
    label_->setFont(UIFont::boldSystemFontOfSize(16));
    label_->setTextAlignment(NSTextAlignment::center);
    label_->setNumberOfLines(0);
    addSubview(label_);

    // Twelve bars around a centre; the brightest one walks round.
    spinner_ = UIView::make(CGRectMake(0, 0, 40, 40));
    spinner_->setUserInteractionEnabled(false);
    for (int i = 0; i < kTicks; ++i) {
        auto tick = whiteBar();
        tick->layer()->setCornerRadius(1.5);
        // Tick 0 sits at the top, at (20, 6); tick 3 has angle π/2 and sits at (34, 20), right of
        // the centre (20, 20), turned 90°.
        const double angle = 2 * std::numbers::pi * i / kTicks;
        tick->setFrame(CGRectMake(0, 0, 3, 10));
        tick->setCenter(CGPointMake(20 + 14 * std::sin(angle), 20 - 14 * std::cos(angle)));
        tick->setTransform(CGAffineTransformMakeRotation(CGFloat(angle)));
        spinner_->addSubview(tick);
        ticks_.push_back(tick);
    }
    addSubview(spinner_);

    // A check mark: a short and a long bar meeting at the bottom.
    check_ = UIView::make(CGRectMake(0, 0, 44, 44));
    check_->setUserInteractionEnabled(false);
    auto shortArm = whiteBar();
    shortArm->setFrame(CGRectMake(0, 0, 16, 5));
    shortArm->setCenter(CGPointMake(12, 27));
    shortArm->setTransform(CGAffineTransformMakeRotation(CGFloat(std::numbers::pi / 4)));
    auto longArm = whiteBar();
    longArm->setFrame(CGRectMake(0, 0, 32, 5));
    longArm->setCenter(CGPointMake(26, 22));
    longArm->setTransform(CGAffineTransformMakeRotation(CGFloat(-std::numbers::pi / 4)));
    check_->addSubview(shortArm);
    check_->addSubview(longArm);
    addSubview(check_);

    // The box starts as an empty text box with no timer running.
    setContent(Content::text);
}

HUDView::~HUDView()
{
    stopSpinning();
}

void HUDView::setContent(Content content, const QString &text)
{
    content_ = content;
    // Other contents clear the label, so no stale text is read or measured.
    label_->setText(content == Content::text ? text : QString());
    label_->setHidden(content != Content::text);
    spinner_->setHidden(content != Content::spinner);
    check_->setHidden(content != Content::success);
    if (content == Content::spinner)
        startSpinning();
    else
        stopSpinning();
    CGSize size{kSquare, kSquare};
    if (content == Content::text) {
        const CGSize fit = label_->sizeThatFits({kMaxTextWidth, 1000});
        // A text measuring 180×40 gives a box of 212×72; the width is capped at 240 plus the
        // padding.
        size = {std::min(kMaxTextWidth, fit.width) + 2 * kPadding, fit.height + 2 * kPadding};
    }
    // The centre is kept, so a resize does not move the box off its place.
    const CGPoint c = center();
    setBounds(CGRectMake(0, 0, size.width, size.height));
    setCenter(c);
    setNeedsLayout();
}

QString HUDView::text() const
{
    return content_ == Content::text ? label_->text() : QString();
}

void HUDView::presentIn(const std::shared_ptr<UIView> &host)
{
    // The bump voids a pending fade completion, and removeAllAnimations with alpha 1 undoes the
    // fade itself.
    ++generation_;
    layer()->removeAllAnimations();
    setAlpha(1);
    // With no host, the box is still reset but not added anywhere.
    if (!host)
        return;
    host->addSubview(sharedAs<UIView>());
    const CGRect b = host->bounds();
    setCenter(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)));
}

bool HUDView::presentInKeyWindow()
{
    ++generation_;
    layer()->removeAllAnimations();
    setAlpha(1);
    auto window = UIWindow::keyWindow();
    if (!window)
        return false;
    // Also when it is there already: it goes above what came since.
    window->addFloatingSubview(sharedAs<UIView>());
    const CGRect b = window->bounds();
    setCenter(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)));
    return true;
}

void HUDView::fadeOutAndRemove(double seconds)
{
    stopSpinning();
    // If the box is shown again before the fade ends, generation_ no longer equals this value and
    // the completion leaves the box in place.
    const unsigned generation = ++generation_;
    if (seconds <= 0) {
        removeFromSuperview();
        return;
    }
    std::weak_ptr<UIView> weakSelf = sharedAs<UIView>();
    UIView::animateWithDuration(seconds, [this] { setAlpha(0); }, [weakSelf, generation](bool) {
        // Held weakly, so a box destroyed during the fade is not touched.
        auto self = std::static_pointer_cast<HUDView>(weakSelf.lock());
        if (self && self->generation_ == generation)
            self->removeFromSuperview();
    });
}

void HUDView::layoutSubviews()
{
    UIView::layoutSubviews();
    const CGRect b = bounds();
    label_->setFrame(CGRectInset(b, kPadding, kPadding));
    spinner_->setCenter(CGPointMake(b.width() / 2, b.height() / 2));
    check_->setCenter(CGPointMake(b.width() / 2, b.height() / 2));
}

void HUDView::startSpinning()
{
    // Calling it again while spinning does not start a second timer.
    if (spinTimer_)
        return;
    // Steps at once, so the lit bar changes without waiting 1/12 s.
    step();
    std::weak_ptr<UIView> weakSelf = sharedAs<UIView>();
    spinTimer_ = NSTimer::timerWithTimeInterval(kTickSeconds, true, [weakSelf](NSTimer &timer) {
        if (auto self = std::static_pointer_cast<HUDView>(weakSelf.lock()))
            self->step();
        else
            timer.invalidate();
    });
    NSRunLoop::mainRunLoop().addTimer(spinTimer_, NSRunLoopCommonModes);
}

void HUDView::stopSpinning()
{
    if (spinTimer_)
        spinTimer_->invalidate();
    spinTimer_.reset();
}

void HUDView::step()
{
    phase_ = (phase_ + 1) % kTicks;
    for (int i = 0; i < kTicks; ++i) {
        // behind is how many steps tick i trails the brightest one, and alpha goes from 1 down to
        // 0.25. With phase 5, tick 3 is 2 behind and gets 1 − 0.75·2/11 ≈ 0.86, while tick 6 is 11
        // behind and gets 0.25.
        const int behind = (phase_ - i + kTicks) % kTicks;
        ticks_[size_t(i)]->setAlpha(CGFloat(1.0 - 0.75 * behind / (kTicks - 1)));
    }
}
