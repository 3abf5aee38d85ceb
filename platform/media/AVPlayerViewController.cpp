/*
 * Runs a full-screen player screen: a black view hosting a player layer under an overlay with a
 * Done button, a play/pause button, a scrub bar and two time labels. The player's observer and a
 * quarter-second timer both call refreshControls, which syncs the button title, the times and the
 * scrub position. The timer runs only between appearing and disappearing. The control actions
 * drive the player and refresh at once. Every callback reaches the controller through a weak
 * reference, so none of them keeps it alive.
 */
#include "platform/media/AVPlayerViewController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AVPlayerLayer.h"
#include "platform/media/AVScrubBar.h"
#include "platform/ui/controllers/UIContainerView.h"
#include "platform/ui/controls/UIButton.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/core/UIGestureRecognizer.h"
#include "platform/ui/core/UIScreen.h"

#include <cmath>

namespace {
QString clock(double seconds)
{
    // Rounds to whole seconds, clamped at zero. 3725.4 gives 3725, shown as 1:02:05, and 65 shows
    // as 1:05, with minutes unpadded below an hour.
    const long s = std::lround(std::max(0.0, seconds));
    return s >= 3600 ? QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QChar('0')).arg(s % 60, 2, 10, QChar('0'))
                     : QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
}

std::shared_ptr<UIButton> controlButton(const QString &title)
{
    auto b = std::make_shared<UIButton>(CGRectZero);
    b->setTitle(title, UIControlStateNormal);
    b->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    b->titleLabel()->setFont(UIFont::boldSystemFontOfSize(15));
    b->setBackgroundColor(UIColor::colorWithWhite(0.15, 0.7));
    b->layer()->setCornerRadius(6);
    return b;
}

std::shared_ptr<UILabel> timeLabel()
{
    auto l = UILabel::make();
    l->setFont(UIFont::systemFontOfSize(12));
    l->setTextColor(UIColor::whiteColor());
    l->setTextAlignment(NSTextAlignment::center);
    return l;
}
} // namespace

AVPlayerViewController::AVPlayerViewController()
{
    setModalPresentationStyle(UIModalPresentationFullScreen);
}

AVPlayerViewController::~AVPlayerViewController()
{
    // The timer is registered with the main run loop, so it is invalidated here rather than left
    // to fire one more tick.
    if (ticker_)
        ticker_->invalidate();
}

std::shared_ptr<AVPlayerViewController> AVPlayerViewController::presentPlaying(UIViewController &presenter,
                                                                               const std::shared_ptr<AVPlayer> &player)
{
    auto controller = std::make_shared<AVPlayerViewController>();
    controller->setPlayer(player);
    std::weak_ptr<AVPlayerViewController> weak = controller;
    // Playback starts only once the presentation completes. The weak capture skips it if the
    // controller was released first.
    presenter.presentViewController(controller, true, [weak] {
        if (auto presented = weak.lock(); presented && presented->player())
            presented->player()->play();
    });
    return controller;
}

void AVPlayerViewController::setPlayer(const std::shared_ptr<AVPlayer> &player)
{
    // If the view is loaded, the layer follows the new player at once. Before that, loadView hands
    // player_ to the layer it creates.
    player_ = player;
    observation_.reset();
    if (layer_)
        layer_->setPlayer(player);
    if (player_) {
        std::weak_ptr<UIResponder> weakSelf = weak_from_this();
        observation_ = player_->addObserver([weakSelf] {
            if (auto self = weakSelf.lock())
                static_cast<AVPlayerViewController &>(*self).refreshControls();
        });
    }
    refreshControls();
}

void AVPlayerViewController::setShowsPlaybackControls(bool show)
{
    showsControls_ = show;
    if (controls_)
        controls_->setHidden(!show);
}

unsigned AVPlayerViewController::supportedInterfaceOrientations() const
{
    return UIInterfaceOrientationMaskAllButUpsideDown;
}

void AVPlayerViewController::loadView()
{
    auto view = std::make_shared<UIContainerView>(UIScreen::mainScreen().bounds());
    view->setBackgroundColor(UIColor::blackColor());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    std::weak_ptr<UIResponder> weakSelf = weak_from_this();
    auto self = [weakSelf]() -> AVPlayerViewController * {
        auto s = weakSelf.lock();
        return s ? static_cast<AVPlayerViewController *>(s.get()) : nullptr;
    };
    view->setOnLayout([self] {
        if (auto s = self())
            s->layout();
    });
    layer_ = std::make_shared<AVPlayerLayer>();
    layer_->setPlayer(player_);
    view->layer()->addSublayer(layer_);

    controls_ = UIView::make();
    controls_->setHidden(!showsControls_);
    close_ = controlButton(QStringLiteral("Done"));
    close_->addTarget(nullptr, [self](UIControl &) {
        if (auto s = self()) {
            if (s->player_)
                s->player_->pause();
            s->dismissViewControllerAnimated(true);
        }
    }, UIControlEventTouchUpInside);
    playPause_ = controlButton(QStringLiteral("Play"));
    playPause_->addTarget(nullptr, [self](UIControl &) {
        auto s = self();
        if (!s || !s->player_)
            return;
        // A rate of 0 means paused, so the button toggles on the rate. Refreshing at once updates
        // the title without waiting for the ticker.
        s->player_->rate() == 0 ? s->player_->play() : s->player_->pause();
        s->refreshControls();
    }, UIControlEventTouchUpInside);
    scrub_ = std::make_shared<AVScrubBar>(CGRectZero);
    scrub_->addTarget(nullptr, [self](UIControl &) {
        auto s = self();
        if (!s || !s->player_ || !s->player_->currentItem())
            return;
        // The bar's value is a 0..1 fraction: 0.5 on a 600 s item seeks to 300 s. With an unknown
        // duration of 0, it seeks to the start.
        s->player_->seekToTime(s->scrub_->value() * s->player_->currentItem()->duration());
        s->refreshControls();
    }, UIControlEventValueChanged);
    elapsed_ = timeLabel();
    remaining_ = timeLabel();
    for (auto v : {UIView::Ptr(close_), UIView::Ptr(playPause_), UIView::Ptr(elapsed_),
                   UIView::Ptr(scrub_), UIView::Ptr(remaining_)})
        controls_->addSubview(v);
    view->addSubview(controls_);
    // A tap on the picture shows or hides the controls.
    view->addGestureRecognizer(std::make_shared<UIGestureRecognizer>(
        UIGestureRecognizer::Kind::tap, [self](UIGestureRecognizer &) {
            if (auto s = self())
                s->controls_->setHidden(!s->showsControls_ || !s->controls_->isHidden());
        }));
    setView(view);
    layout();
    refreshControls();
}

void AVPlayerViewController::layout()
{
    auto v = viewIfLoaded();
    if (!v)
        return;
    const CGRect b = v->bounds();
    layer_->setFrame(b);
    controls_->setFrame(b);
    close_->setFrame(CGRectMake(12, 16, 64, 32));
    // The bottom row sits 52 points above the bottom edge. The scrub bar runs from x=136 to 64
    // points short of the right edge: 120 wide on a 320-wide view, clamped to 0 on narrower ones.
    const CGFloat y = b.height() - 52;
    playPause_->setFrame(CGRectMake(12, y, 64, 36));
    elapsed_->setFrame(CGRectMake(82, y, 52, 36));
    remaining_->setFrame(CGRectMake(b.width() - 60, y, 52, 36));
    scrub_->setFrame(CGRectMake(136, y, std::max<CGFloat>(0, b.width() - 200), 36));
}

void AVPlayerViewController::refreshControls()
{
    // The player's observer and the ticker call this whenever they fire, so it returns early until
    // loadView has built the controls.
    if (!isViewLoaded())
        return;
    const bool playing = player_ && player_->rate() != 0;
    playPause_->setTitle(playing ? QStringLiteral("Pause") : QStringLiteral("Play"),
                         UIControlStateNormal);
    const auto item = player_ ? player_->currentItem() : nullptr;
    const double now = player_ ? player_->currentTime() : 0;
    const double total = item ? item->duration() : 0;
    elapsed_->setText(clock(now));
    // The remaining time counts down from the total: at 30 s of 125 s it reads -1:35. An item with
    // a duration of 0 shows --:--.
    remaining_->setText(total > 0 ? QStringLiteral("-") + clock(total - now) : QStringLiteral("--:--"));
    // While the user drags, the bar is left alone so that a refresh does not pull the thumb back.
    if (!scrub_->isScrubbing())
        scrub_->setValue(total > 0 ? now / total : 0);
}

void AVPlayerViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    if (ticker_)
        ticker_->invalidate(); // one ticker, however the appearances pair up
    std::weak_ptr<UIResponder> weakSelf = weak_from_this();
    // Refreshes four times a second. A tick that finds the controller gone invalidates itself.
    ticker_ = NSTimer::timerWithTimeInterval(0.25, true, [weakSelf](NSTimer &t) {
        if (auto self = weakSelf.lock())
            static_cast<AVPlayerViewController &>(*self).refreshControls();
        else
            t.invalidate();
    });
    NSRunLoop::mainRunLoop().addTimer(ticker_, NSRunLoopCommonModes);
}

void AVPlayerViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    if (ticker_)
        ticker_->invalidate();
    ticker_.reset();
}
