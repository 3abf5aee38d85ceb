// The watch and download buttons: the episode sheet, the two timers of a press, resolution of
// the title's page links and playback.

#include "watch/HomeDetailViewController.h"

#include "HelperMethods/HelperMethods.h"
#include "components/spinner/SpinnerButton.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AVPlayerViewController.h"
#include "platform/ui/controllers/UIAlertController.h"
#include "components/downloads/DownloadFileName.h"
#include "watch/StreamResolver.h"

#include <algorithm>
#include <utility>

namespace {
const QString kFilmModel = QStringLiteral("movie");
}

std::shared_ptr<SpinnerButton> HomeDetailViewController::button(Button which) const
{
    return (which == Button::watch ? transBt : transBk).lock();
}

void HomeDetailViewController::transAc(const std::shared_ptr<UIResponder> &)
{
    press(Button::watch);
}

void HomeDetailViewController::transAk(const std::shared_ptr<UIResponder> &)
{
    press(Button::download);
}

void HomeDetailViewController::press(Button which)
{
    if (currentMovie->model == kFilmModel) {
        // The links as they stand when the timer fires: the order of the last shuffle.
        auto movie = currentMovie;
        scheduleResolution(which, [movie] { return movie->lnks; }, 0);
        return;
    }
    showEpisodeSheet(which);
}

void HomeDetailViewController::scheduleResolution(Button which, std::function<QStringList()> links, int episode)
{
    button(which)->startAnimation();
    std::weak_ptr<HomeDetailViewController> weak = sharedAs<HomeDetailViewController>();
    if (which == Button::watch) {
        pendingResolves_.push_back(NSTimer::scheduledTimerWithTimeInterval(kResolveDelay, false, [weak, links, episode](NSTimer &) {
            if (auto self = weak.lock())
                self->startResolution(Button::watch, links(), episode);
        }));
    } else {
        // A pressed download starts or says why, also when the user leaves the screen meanwhile:
        // the timer keeps the screen until its resolution has begun.
        auto self = sharedAs<HomeDetailViewController>();
        NSTimer::scheduledTimerWithTimeInterval(kResolveDelay, false, [self, links, episode](NSTimer &) {
            self->startResolution(Button::download, links(), episode);
        });
    }
    NSTimer::scheduledTimerWithTimeInterval(kForcedStopDelay, false, [weak, which](NSTimer &) {
        if (auto self = weak.lock())
            self->stopButtonSpinner(which);
    });
}

void HomeDetailViewController::showEpisodeSheet(Button which)
{
    auto sheet = UIAlertController::alertControllerWithTitle(currentMovie->title, QStringLiteral("Episodes"),
                                                             UIAlertControllerStyleActionSheet);
    std::weak_ptr<HomeDetailViewController> weak = sharedAs<HomeDetailViewController>();
    for (qsizetype i = 0; i < currentMovie->epis.size(); ++i) {
        const int episode = static_cast<int>(i) + 1;
        const QStringList links = currentMovie->epis.at(i);
        sheet->addAction(UIAlertAction::actionWithTitle(
            QStringLiteral("Episode ") + QString::number(episode), UIAlertActionStyleDefault,
            [weak, which, links, episode](UIAlertAction &) {
                if (auto self = weak.lock())
                    self->scheduleResolution(which, [links] { return links; }, episode);
            }));
    }
    sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("Cancel"), UIAlertActionStyleCancel));
    auto anchor = button(which);
    sheet->popoverPresentationController().sourceView = anchor;
    sheet->popoverPresentationController().sourceRect = anchor->bounds();
    presentViewController(sheet, true);
}

void HomeDetailViewController::startResolution(Button which, const QStringList &links, int episode)
{
    std::erase_if(pendingResolves_, [](const std::shared_ptr<NSTimer> &t) { return !t->isValid(); });
    if (which == Button::watch)
        resolvePlayLink(links);
    else
        resolveDownloadLink(links, episode);
}

void HomeDetailViewController::resolvePlayLink(const QStringList &links)
{
    std::weak_ptr<HomeDetailViewController> weak = sharedAs<HomeDetailViewController>();
    std::erase_if(resolutions_, [](const auto &r) { return r->isFinished(); });
    resolutions_.push_back(StreamResolver::start(links, StreamPurpose::play, [weak](const QString &page, NSRange range) {
        auto self = weak.lock();
        if (!self)
            return;
        // The player comes up only once the button is back, never over a spinning one.
        self->transBt.lock()->stopAnimation(StopAnimationStyle::normal, kRevertDelay, [weak, page, range] {
            if (auto self = weak.lock())
                self->playResolvedLink(page, range);
        });
    }));
}

void HomeDetailViewController::resolveDownloadLink(const QStringList &links, int episode)
{
    std::weak_ptr<HomeDetailViewController> weak = sharedAs<HomeDetailViewController>();
    std::weak_ptr<SpinnerButton> downloadButton = transBk;
    const DownloadTarget target = downloadTarget(episode);
    std::erase_if(downloadResolutions_, [](const auto &r) { return r.expired() || r.lock()->isFinished(); });
    auto resolution = StreamResolver::start(links, StreamPurpose::download,
                                            [weak, downloadButton, target, episode](const QString &page, NSRange range) {
        auto start = [weak, target, page, range, episode] {
            if (auto self = weak.lock())
                self->downloadResolvedLink(page, range, episode);
            else
                startDownloadIn(target, page.mid(range.location, range.length));
        };
        if (auto b = downloadButton.lock())
            b->stopAnimation(StopAnimationStyle::normal, kRevertDelay, start);
        else
            start();
    });
    downloadResolutions_.push_back(resolution);
    holdDownloadResolution(target, resolution);
}

void HomeDetailViewController::stopWatching()
{
    for (const auto &timer : pendingResolves_)
        timer->invalidate();
    pendingResolves_.clear();
    for (const auto &resolution : resolutions_)
        resolution->cancel();
    resolutions_.clear();
    waitingStream_.reset();
    if (frontWatch_) {
        frontWatch_->invalidate();
        frontWatch_.reset();
    }
}

bool HomeDetailViewController::isResolving() const
{
    const auto running = [](const std::shared_ptr<StreamResolver> &r) { return r && !r->isFinished(); };
    return std::any_of(resolutions_.begin(), resolutions_.end(), running)
           || std::any_of(downloadResolutions_.begin(), downloadResolutions_.end(),
                          [&](const auto &r) { return running(r.lock()); });
}

void HomeDetailViewController::stopButtonSpinner(Button which)
{
    if (auto b = button(which))
        b->stopAnimation(StopAnimationStyle::normal, kRevertDelay);
}

bool HomeDetailViewController::isInFront() const
{
    const auto v = viewIfLoaded();
    return v && v->window() && !v->isHidden() && !presentedViewController();
}

void HomeDetailViewController::playResolvedLink(const QString &page, NSRange range)
{
    if (!isInFront()) {
        // The user has left the screen: a player over wherever they went would be a surprise.
        // Or another press's player is up: the user watches what they asked for.
        if (!isViewLoaded() || !view()->window()
            || std::dynamic_pointer_cast<AVPlayerViewController>(presentedViewController()))
            return;
        // Still on it, with a sheet, an alert or an ad in front: the player comes up once that
        // has gone. A stream found later replaces one that waits.
        waitingStream_ = FoundStream{page, range};
        playWhenInFront();
        return;
    }
    // The user watches this stream now: the searches and the wait of other presses end.
    stopWatching();
    const QString text = page.mid(range.location, range.length);
    castVideo(text, currentMovie->title);
    // A text that makes no URL gives a player that fails on its own screen, as a dead link would.
    const auto url = NSURL::URLWithString(text);
    player = AVPlayer::playerWithURL(url ? url->qUrl() : QUrl());
    player->setAllowsExternalPlayback(true);
    AVPlayerViewController::presentPlaying(*this, player);
}

void HomeDetailViewController::playWhenInFront()
{
    if (frontWatch_)
        return;
    // Presented screens say nothing to this one when an alert or a sheet goes: it looks.
    std::weak_ptr<HomeDetailViewController> weak = sharedAs<HomeDetailViewController>();
    frontWatch_ = NSTimer::timerWithTimeInterval(kFrontCheckInterval, true, [weak](NSTimer &) {
        auto self = weak.lock();
        if (!self || !self->waitingStream_ || !self->isInFront())
            return;
        const FoundStream stream = *std::exchange(self->waitingStream_, std::nullopt);
        self->frontWatch_->invalidate();
        self->frontWatch_.reset();
        self->playResolvedLink(stream.page, stream.range);
    });
    NSRunLoop::mainRunLoop().addTimer(frontWatch_, NSRunLoopCommonModes);
}

void HomeDetailViewController::downloadResolvedLink(const QString &page, NSRange range, int episode)
{
    startDownload(page.mid(range.location, range.length), episode);
}

QString HomeDetailViewController::downloadFileName(int episode) const
{
    if (currentMovie->model == kFilmModel)
        return safeFileName(currentMovie->title, QStringLiteral(".mp4"));
    return safeFileName(currentMovie->title + QStringLiteral(" - Episode ") + QString::number(episode),
                        QStringLiteral(".mp4"));
}
