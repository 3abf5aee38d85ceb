#pragma once

#include <QUrl>

#include <memory>
#include <string>

// Posted on the default notification centre, object = the AVPlayerItem that played to its end.
extern const char *const AVPlayerItemDidPlayToEndTimeNotification;
// Posted when an item fails to play; object = the item, userInfo "error" = the error text.
extern const char *const AVPlayerItemFailedToPlayToEndTimeNotification;

enum AVPlayerItemStatus : long {
    AVPlayerItemStatusUnknown = 0,
    AVPlayerItemStatusReadyToPlay = 1,
    AVPlayerItemStatusFailed = 2,
};

// One piece of media to play. Its state is kept up to date by the player that plays it.
class AVPlayerItem final : public std::enable_shared_from_this<AVPlayerItem> {
public:
    static std::shared_ptr<AVPlayerItem> playerItemWithURL(const QUrl &url);

    const QUrl &URL() const { return url_; }
    AVPlayerItemStatus status() const { return status_; }
    const std::string &errorDescription() const { return error_; }
    // Seconds; 0 until known (and for live streams).
    double duration() const { return duration_; }
    double currentTime() const { return currentTime_; }
    bool playedToEnd() const { return playedToEnd_; }

private:
    friend class AVPlayer;
    explicit AVPlayerItem(QUrl url) : url_(std::move(url)) {}

    QUrl url_;
    AVPlayerItemStatus status_ = AVPlayerItemStatusUnknown;
    std::string error_;
    double duration_ = 0;
    double currentTime_ = 0;
    bool playedToEnd_ = false;
};
