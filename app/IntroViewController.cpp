#include "app/IntroViewController.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AVPlayerLayer.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/storyboard/NSClassRegistry.h"

IntroViewController::~IntroViewController()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
    if (watchdog_)
        watchdog_->invalidate();
}

void IntroViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    playVideo();
    if (!player)
        return;
    std::weak_ptr<IntroViewController> weakSelf = sharedAs<IntroViewController>();
    const void *item = player->currentItem().get();
    auto &center = NSNotificationCenter::defaultCenter();
    // Only this screen's own item: films played elsewhere end without reaching finishVideo.
    center.addObserver(this, AVPlayerItemDidPlayToEndTimeNotification, item,
                       [weakSelf](const NSNotification &) {
                           if (auto self = weakSelf.lock())
                               self->finishVideo();
                       });
    center.addObserver(this, AVPlayerItemFailedToPlayToEndTimeNotification, item,
                       [weakSelf](const NSNotification &) {
                           if (auto self = weakSelf.lock())
                               self->leave();
                       });
    playerObservation_ = player->addObserver([weakSelf] {
        auto self = weakSelf.lock();
        if (self && self->player && self->player->status() == AVPlayerStatusFailed)
            self->leave();
    });
    watchForStall();
}

void IntroViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    if (failed_)
        leave();
}

void IntroViewController::playVideo()
{
    const auto url = NSBundle::mainBundle().URLForResource(QStringLiteral("intro"), QStringLiteral("mov"));
    if (!url) {
        failed_ = true; // nothing to play: go on once the screen is up
        return;
    }
    player = AVPlayer::playerWithURL(url->qUrl());
    auto playerLayer = AVPlayerLayer::playerLayerWithPlayer(player);
    // The size the view has now; the layer is not laid out again later. A view that has no size
    // yet is about to fill the screen: the intro is the first, full-screen scene.
    CGRect frame = view()->bounds();
    if (frame.isEmpty())
        frame = UIScreen::mainScreen().bounds();
    playerLayer->setFrame(frame);
    view()->layer()->addSublayer(playerLayer);
    player->play();
    Console::print("played");
}

void IntroViewController::finishVideo()
{
    if (left_)
        return;
    Console::print("Video Finished");
    leave();
}

void IntroViewController::leave()
{
    if (left_)
        return;
    if (!isViewLoaded() || !view()->window()) {
        failed_ = true; // not on screen yet: viewDidAppear goes on
        return;
    }
    left_ = true;
    if (watchdog_)
        watchdog_->invalidate();
    performSegueWithIdentifier(QStringLiteral("intro"), shared_from_this());
}

void IntroViewController::watchForStall()
{
    std::weak_ptr<IntroViewController> weakSelf = sharedAs<IntroViewController>();
    const double started = NSRunLoop::mainRunLoop().now();
    watchdog_ = NSTimer::scheduledTimerWithTimeInterval(
        kUnknownLengthSeconds, true, [weakSelf, started](NSTimer &timer) {
            auto self = weakSelf.lock();
            if (!self || self->left_) {
                timer.invalidate();
                return;
            }
            // A long movie that is still within its length (plus the grace) keeps playing.
            const double length = self->player && self->player->currentItem()
                                      ? self->player->currentItem()->duration()
                                      : 0;
            if (length > 0 && NSRunLoop::mainRunLoop().now() - started < length + kEndGraceSeconds)
                return;
            self->leave();
        });
}

MIRVO_REGISTER_CLASS(IntroViewController, UIViewController) {}
