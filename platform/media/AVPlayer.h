#pragma once

#include "platform/media/AVPlayerItem.h"

#include <QImage>
#include <QUrl>

#include <functional>
#include <memory>

class QMediaPlayer;
class QVideoFrame;
class QObject;

enum AVPlayerStatus : long {
    AVPlayerStatusUnknown = 0,
    AVPlayerStatusReadyToPlay = 1,
    AVPlayerStatusFailed = 2,
};

// Plays one item at a time through QMediaPlayer on the GStreamer back end, decoding video into a
// frame that player layers paint. Sound goes to the default audio device when there is one;
// without one the video plays silently.
class AVPlayer final : public std::enable_shared_from_this<AVPlayer> {
public:
    static std::shared_ptr<AVPlayer> playerWithURL(const QUrl &url);
    static std::shared_ptr<AVPlayer> playerWithPlayerItem(std::shared_ptr<AVPlayerItem> item);
    ~AVPlayer();
    AVPlayer(const AVPlayer &) = delete;
    AVPlayer &operator=(const AVPlayer &) = delete;

    void play();
    void pause();
    // 0 is paused; any other value plays at that speed.
    float rate() const { return rate_; }
    void setRate(float rate);

    std::shared_ptr<AVPlayerItem> currentItem() const { return item_; }
    void replaceCurrentItemWithPlayerItem(std::shared_ptr<AVPlayerItem> item);

    AVPlayerStatus status() const;
    double currentTime() const;
    void seekToTime(double seconds);

    // Playing on an external screen or receiver (casting) is allowed.
    bool allowsExternalPlayback() const { return allowsExternalPlayback_; }
    void setAllowsExternalPlayback(bool allows) { allowsExternalPlayback_ = allows; }

    bool isMuted() const { return muted_; }
    void setMuted(bool muted);

    // The video frame last decoded (null before the first one), converted when first asked for.
    const QImage &currentFrame() const;
    // Called on the main thread whenever a new frame or a change of state arrives; the returned
    // handle keeps the observation alive.
    using Observer = std::function<void()>;
    std::shared_ptr<void> addObserver(Observer observer);

    // Sets QT_MEDIA_BACKEND to GStreamer unless the environment chose a back end; the first
    // QMediaPlayer of the process must be made after it (Qt's ffmpeg back end crashes without an
    // audio device).
    static void prepareMediaBackend();
    // A released player's Qt player is torn down a moment later, once its pipeline has settled.
    // At the end of the process no timer will run again: this tears the settling ones down at
    // once, so that no GStreamer thread still runs while the process exits.
    static void tearDownReleasedPlayers();

private:
    AVPlayer();
    void attach();
    void openPlaylist(const QUrl &url, int hops);
    void detach();
    void onFrame(const QVideoFrame &frame);
    void onStatus(int status);
    void onError(const QString &text);
    void notifyObservers();

    std::shared_ptr<AVPlayerItem> item_;
    QObject *owner_ = nullptr; // parent of the Qt player, sink and audio output
    QMediaPlayer *media_ = nullptr;
    float rate_ = 0;
    bool allowsExternalPlayback_ = true;
    bool muted_ = false;
    mutable QImage frame_;
    mutable std::unique_ptr<QVideoFrame> pending_; // decoded but not yet converted
    std::vector<std::weak_ptr<Observer>> observers_;
};
