/*
 * Draws a status bar as a view holding a clock label and a small battery made of a bordered box, a
 * fill and a tip. refresh finds the window's bar among its direct subviews or adds one, brings it
 * to the front, stretches it to the window's width and applies the application's visible style and
 * hidden flag. While the bar sits in a window, tick shows the time and schedules a one-shot timer
 * for just past the next minute, which calls tick again. Leaving the window or destroying the bar
 * invalidates that timer.
 */
#include "platform/ui/controllers/UIStatusBarView.h"

#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/core/UIWindow.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <QDateTime>

#include <cmath>

namespace {
double wallTime()
{
    return NSRunLoop::mainRunLoop().clock().wallTime();
}

QString clockText(double wall)
{
    // The run loop's wall time is in seconds. Flooring to whole seconds and multiplying by 1000
    // gives the milliseconds QDateTime expects, and the text is local hours and minutes.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(wall)) * 1000).toString(QStringLiteral("HH:mm"));
}
} // namespace

// The 375-point width only lasts until refresh sets the bar to its window's width.
UIStatusBarView::UIStatusBarView() : UIView(CGRectMake(0, 0, 375, height))
{
    setUserInteractionEnabled(false);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    setAccessibilityIdentifier(QStringLiteral("statusBar"));
    time_ = UILabel::make();
    time_->setFont(UIFont::boldSystemFontOfSize(12));
    time_->setTextAlignment(NSTextAlignment::center);
    addSubview(time_);
    battery_ = UIView::make();
    battery_->layer()->setBorderWidth(1);
    battery_->layer()->setCornerRadius(2);
    level_ = UIView::make();
    tip_ = UIView::make();
    battery_->addSubview(level_);
    addSubview(battery_);
    addSubview(tip_);
    apply(UIStatusBarStyleDefault, false);
}

UIStatusBarView::~UIStatusBarView()
{
    stopClock();
}

void UIStatusBarView::didMoveToWindow()
{
    UIView::didMoveToWindow();
    if (window())
        tick();
    else
        stopClock();
}

void UIStatusBarView::tick()
{
    // Any pending timer is cancelled first, so calling tick again, as a move between windows does,
    // never leaves two timers running.
    stopClock();
    // Example: wall = 125.4 gives fmod 5.4, so the delay is 60 − 5.4 + 0.001 = 54.601 s and the
    // timer fires at 180.001.
    const double wall = wallTime();
    time_->setText(clockText(wall));
    // Just past the next minute's start, so the text read then is the new minute's.
    const double untilNextMinute = 60 - std::fmod(wall, 60) + 0.001;
    // The timer's block holds the bar only weakly, so a pending tick never keeps a discarded bar
    // alive.
    std::weak_ptr<UIView> weakSelf = sharedAs<UIView>();
    minuteTimer_ = NSTimer::timerWithTimeInterval(untilNextMinute, false, [weakSelf](NSTimer &) {
        if (auto self = weakSelf.lock())
            static_cast<UIStatusBarView &>(*self).tick();
    });
    // Common modes: the clock goes on while a list is dragged.
    NSRunLoop::mainRunLoop().addTimer(minuteTimer_, NSRunLoopCommonModes);
}

void UIStatusBarView::stopClock()
{
    if (minuteTimer_)
        minuteTimer_->invalidate();
    minuteTimer_.reset();
}

void UIStatusBarView::apply(UIStatusBarStyle style, bool hidden)
{
    style_ = style;
    setHidden(hidden);
    const UIColor ink = style == UIStatusBarStyleLightContent ? UIColor::whiteColor()
                                                              : UIColor::blackColor();
    time_->setTextColor(ink);
    // The time is rewritten on every apply, so a bar refreshed between ticks shows the current
    // minute.
    time_->setText(clockText(wallTime()));
    battery_->layer()->setBorderColor(ink.CGColor());
    level_->setBackgroundColor(ink);
    tip_->setBackgroundColor(ink);
}

void UIStatusBarView::layoutSubviews()
{
    const CGRect b = bounds();
    time_->setFrame(CGRectMake(b.width() / 2 - 40, 0, 80, height));
    // The battery and the tip are placed from the right edge. The battery spans width−34 to
    // width−10, and the tip starts exactly where the battery ends.
    battery_->setFrame(CGRectMake(b.width() - 34, 5, 24, 11));
    level_->setFrame(CGRectMake(2, 2, 20, 7));
    tip_->setFrame(CGRectMake(b.width() - 10, 8, 2, 5));
}

std::shared_ptr<UIStatusBarView> UIStatusBarView::of(const UIWindow &window)
{
    for (const auto &v : window.subviews())
        if (auto bar = std::dynamic_pointer_cast<UIStatusBarView>(v))
            return bar;
    return nullptr;
}

void UIStatusBarView::refresh(UIWindow &window)
{
    auto bar = of(window);
    if (!bar) {
        bar = std::make_shared<UIStatusBarView>();
        window.addSubview(bar);
    } else if (window.subviews().back() != bar) {
        window.bringSubviewToFront(bar);
    }
    bar->setFrame(CGRectMake(0, 0, window.bounds().width(), height));
    const auto &app = UIApplication::sharedApplication();
    bar->apply(app.visibleStatusBarStyle(), app.visibleStatusBarHidden());
}
