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
        std::weak_ptr<HomeDetailViewController> weak = sharedAs<HomeDetailViewController>();
        auto movie = currentMovie;
        button(which)->startAnimation();
        pendingResolves_.push_back(NSTimer::scheduledTimerWithTimeInterval(kResolveDelay, false, [weak, which, movie](NSTimer &) {
            if (auto self = weak.lock())
                self->startResolution(which, movie->lnks, 0);
        }));
        NSTimer::scheduledTimerWithTimeInterval(kForcedStopDelay, false, [weak, which](NSTimer &) {
            if (auto self = weak.lock())
                self->stopButtonSpinner(which);
        });
        return;
    }
    showEpisodeSheet(which);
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
                auto self = weak.lock();
                if (!self)
                    return;
                self->button(which)->startAnimation();
                self->pendingResolves_.push_back(NSTimer::scheduledTimerWithTimeInterval(
                    kResolveDelay, false, [weak, which, links, episode](NSTimer &) {
                        if (auto self = weak.lock())
                            self->startResolution(which, links, episode);
                    }));
                NSTimer::scheduledTimerWithTimeInterval(kForcedStopDelay, false, [weak, which](NSTimer &) {
                    if (auto self = weak.lock())
                        self->stopButtonSpinner(which);
                });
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
    std::erase_if(resolutions_, [](const auto &r) { return r->isFinished(); });
    resolutions_.push_back(StreamResolver::start(links, StreamPurpose::download, [weak, episode](const QString &page, NSRange range) {
        auto self = weak.lock();
        if (!self)
            return;
        self->transBk.lock()->stopAnimation(StopAnimationStyle::normal, kRevertDelay, [weak, page, range, episode] {
            if (auto self = weak.lock())
                self->downloadResolvedLink(page, range, episode);
        });
    }));
}

void HomeDetailViewController::stopResolutions()
{
    for (const auto &timer : pendingResolves_)
        timer->invalidate();
    pendingResolves_.clear();
    for (const auto &resolution : resolutions_)
        resolution->cancel();
    resolutions_.clear();
}

bool HomeDetailViewController::isResolving() const
{
    return std::any_of(resolutions_.begin(), resolutions_.end(), [](const auto &r) { return !r->isFinished(); });
}

void HomeDetailViewController::stopButtonSpinner(Button which)
{
    if (auto b = button(which))
        b->stopAnimation(StopAnimationStyle::normal, kRevertDelay);
}

void HomeDetailViewController::playResolvedLink(const QString &page, NSRange range)
{
    // The user may have left while the button came back: no player over another screen.
    if (!isViewLoaded() || !view()->window())
        return;
    const QString text = page.mid(range.location, range.length);
    castVideo(text, currentMovie->title);
    // A text that makes no URL gives a player that fails on its own screen, as a dead link would.
    const auto url = NSURL::URLWithString(text);
    player = AVPlayer::playerWithURL(url ? url->qUrl() : QUrl());
    player->setAllowsExternalPlayback(true);
    auto controller = std::make_shared<AVPlayerViewController>();
    controller->setPlayer(player);
    auto played = player;
    presentViewController(controller, true, [played] { played->play(); });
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
