/*
 * Shows a button's busy state and brings the button back afterwards. startAnimation saves the
 * title, bounds and corner radius, shrinks the button to a circle and starts a 30 Hz timer whose
 * ticks rotate the arc's layer by elapsed time. stopAnimation waits out the delay, then revert
 * hides the arc, optionally shakes the button, grows it back to the saved bounds and restores the
 * title. The generation counter and the spinning flag decide whether a delayed stop still reverts.
 * Every stop's completion runs exactly once, whether or not a revert happens.
 */
#include "components/spinner/SpinnerButton.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/core/CATransform3D.h"
#include "platform/ui/core/UIGraphics.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Three quarters of a circle, drawn once; turning is a rotation of its layer.
class SpinnerArcView final : public UIView {
public:
    UIColor color = UIColor::whiteColor();
    void drawRect(const CGRect &rect) override
    {
        CGContextRef c = UIGraphicsGetCurrentContext();
        if (!c)
            return;
        QPainter &p = c->painter();
        p.setRenderHint(QPainter::Antialiasing);
        // Stroke width scales with the view but never drops below 2; for example, a 36-wide arc
        // gets 36 / 12 = 3.
        const CGFloat line = std::max<CGFloat>(2, rect.size.width / 12);
        QPen pen(color.qColor());
        pen.setWidthF(line);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Insetting the box by the stroke width keeps the round caps and the stroke inside the
        // view's bounds.
        const QRectF box(rect.origin.x + line, rect.origin.y + line, rect.size.width - 2 * line,
                         rect.size.height - 2 * line);
        // Qt angles are in sixteenths of a degree: the arc starts at twelve o'clock (90°) and runs
        // 270° clockwise (negative span), leaving one quarter open.
        p.drawArc(box, 90 * 16, -270 * 16);
    }
};

} // namespace

SpinnerButton::SpinnerButton(const CGRect &frame) : UIButton(frame)
{
    auto arc = std::make_shared<SpinnerArcView>();
    arc->setBackgroundColor(UIColor::clearColor());
    arc->setUserInteractionEnabled(false);
    // The arc stays hidden until startAnimation and is hidden again by revert.
    arc->setHidden(true);
    spinner_ = arc;
    addSubview(spinner_);
}

SpinnerButton::~SpinnerButton()
{
    // Stops the repeating timer so the run loop no longer fires it after the button is gone.
    if (turnTimer_)
        turnTimer_->invalidate();
}

void SpinnerButton::setSpinnerColor(const UIColor &color)
{
    // spinner_ is always the SpinnerArcView made in the constructor, so this downcast holds.
    static_cast<SpinnerArcView &>(*spinner_).color = color;
    spinner_->setNeedsDisplay();
}

void SpinnerButton::layoutSubviews()
{
    UIButton::layoutSubviews();
    const CGRect b = bounds();
    // The arc is a centred square at 70% of the shorter side; a 200 × 44 button gets a 30.8 × 30.8
    // arc.
    const CGFloat side = std::min(b.size.width, b.size.height) * 0.7;
    spinner_->setFrame({{b.origin.x + (b.size.width - side) / 2, b.origin.y + (b.size.height - side) / 2},
                        {side, side}});
    // Keeps the arc above any subviews the button adds in its own layout.
    bringSubviewToFront(spinner_);
}

void SpinnerButton::startAnimation()
{
    // Bumped even when already spinning, so a stop that is still waiting for its delay no longer
    // reverts.
    ++generation_;
    if (spinning_)
        return;
    spinning_ = true;
    setUserInteractionEnabled(false);
    savedTitle_ = titleForState(UIControlStateNormal);
    savedBounds_ = bounds();
    savedCornerRadius_ = layer()->cornerRadius();
    setTitle(QString(), UIControlStateNormal);
    // The circle's side is the button's height; a 200 × 44 button shrinks to 44 × 44 with corner
    // radius 22.
    const CGFloat side = savedBounds_.size.height;
    animateWithDuration(kShrinkSeconds, [this, side] {
        setBounds({savedBounds_.origin, {side, side}});
        layer()->setCornerRadius(side / 2);
    });
    spinner_->setHidden(false);
    spinner_->setNeedsDisplay();
    turnStart_ = NSRunLoop::mainRunLoop().now();
    // shared_from_this requires that the button be owned by a shared_ptr. The timer holds only a
    // weak reference, so it never keeps the button alive.
    std::weak_ptr<SpinnerButton> weak = std::static_pointer_cast<SpinnerButton>(shared_from_this());
    // Thirty steps a second are smooth enough for a thin arc and cost nothing between them.
    turnTimer_ = NSTimer::timerWithTimeInterval(1.0 / 30, true, [weak](NSTimer &) {
        if (auto self = weak.lock())
            self->turn();
    });
    // Added in the common modes so the arc keeps turning while the run loop is in other modes.
    NSRunLoop::mainRunLoop().addTimer(turnTimer_, NSRunLoopCommonModes);
}

void SpinnerButton::turn()
{
    // The angle is computed from elapsed time rather than from a tick count, so late or skipped
    // ticks do not slow the turn.
    const double elapsed = NSRunLoop::mainRunLoop().now() - turnStart_;
    // One full turn every kTurnSeconds; after 1.25 s the fraction is 0.25, giving an angle of π/2.
    const double angle = std::fmod(elapsed / kTurnSeconds, 1.0) * 2 * std::numbers::pi;
    spinner_->layer()->setTransform(CATransform3DMakeRotation(angle, 0, 0, 1));
}

void SpinnerButton::stopAnimation(StopAnimationStyle style, double revertAfterDelay,
                                  std::function<void()> completion)
{
    std::weak_ptr<SpinnerButton> weak = std::static_pointer_cast<SpinnerButton>(shared_from_this());
    // Captures the generation at the time of the stop; a later startAnimation changes it and
    // cancels this revert.
    const auto generation = generation_;
    auto timer = NSTimer::timerWithTimeInterval(std::max(0.0, revertAfterDelay), false,
                                                [weak, style, generation, completion](NSTimer &) {
        auto self = weak.lock();
        // If the button is gone, the completion still runs, so callers waiting on it are never
        // left hanging.
        if (!self) {
            if (completion)
                completion();
            return;
        }
        if (generation != self->generation_ || !self->spinning_) {
            // Already back (or spinning again for a newer press): only report.
            if (completion)
                completion();
            return;
        }
        self->revert(style, completion);
    });
    NSRunLoop::mainRunLoop().addTimer(timer, NSRunLoopCommonModes);
}

void SpinnerButton::revert(StopAnimationStyle style, std::function<void()> completion)
{
    // Clearing the flag first means any other pending stop that fires later only reports.
    spinning_ = false;
    if (turnTimer_) {
        turnTimer_->invalidate();
        turnTimer_.reset();
    }
    spinner_->setHidden(true);
    spinner_->layer()->setTransform(CATransform3DIdentity);
    const CGRect target = savedBounds_;
    const CGFloat radius = savedCornerRadius_;
    std::weak_ptr<SpinnerButton> weak = std::static_pointer_cast<SpinnerButton>(shared_from_this());
    // Captures the target bounds and radius by value and the button only weakly, so the animation
    // chain does not keep the button alive.
    auto grow = [weak, target, radius, completion] {
        auto self = weak.lock();
        if (!self) {
            if (completion)
                completion();
            return;
        }
        animateWithDuration(kGrowSeconds, [self, target, radius] {
            self->setBounds(target);
            self->layer()->setCornerRadius(radius);
        }, [weak, completion](bool) {
            if (auto self = weak.lock()) {
                // The title and touches come back only after the grow animation finishes, not
                // while the button is still a circle.
                self->setTitle(self->savedTitle_, UIControlStateNormal);
                self->setUserInteractionEnabled(true);
            }
            if (completion)
                completion();
        });
    };
    if (style == StopAnimationStyle::shake) {
        const CGPoint centre = center();
        // The shake moves the button 8 points right over 0.06 s, then back over 0.06 s, and only
        // then grows it.
        animateWithDuration(0.06, [this, centre] { setCenter({centre.x + 8, centre.y}); }, [weak, centre, grow](bool) {
            auto self = weak.lock();
            // If the button is gone mid-shake, grow is still called, so the completion is
            // reported.
            if (!self)
                return grow();
            animateWithDuration(0.06, [self, centre] { self->setCenter(centre); }, [grow](bool) { grow(); });
        });
        return;
    }
    grow();
}
