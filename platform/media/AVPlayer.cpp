#include "platform/media/AVPlayer.h"

#include "components/net/HostedReply.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/PlainPlaylist.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <set>

const char *const AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
const char *const AVPlayerItemFailedToPlayToEndTimeNotification =
    "AVPlayerItemFailedToPlayToEndTimeNotification";

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithURL(const QUrl &url)
{
    return std::shared_ptr<AVPlayerItem>(new AVPlayerItem(url));
}

namespace {
// How long a released Qt player is kept, paused, before it is torn down.
constexpr int kSettleMilliseconds = 250;
// A plain list naming another plain list is followed this many times, no more (a list may name
// itself).
constexpr int kMaxPlainPlaylistHops = 4;
constexpr qint64 kMaxPlainPlaylistBytes = 64 * 1024;

// The owners of released Qt players that are not torn down yet.
std::set<QObject *> &settlingOwners()
{
    static std::set<QObject *> owners;
    return owners;
}

// GStreamer cannot read the compiled-in resources: a bundled movie ("qrc:/intro.mov", or a file
// URL of ":/intro.mov") is copied once into the caches folder and played from there.
QUrl playableURL(const QUrl &url)
{
    QString resource;
    if (url.scheme() == QLatin1String("qrc"))
        resource = ':' + url.path();
    else if (url.isLocalFile() && url.toLocalFile().startsWith(QLatin1String(":/")))
        resource = url.toLocalFile();
    if (resource.isEmpty())
        return url;
    const QFileInfo source(resource);
    if (!source.exists() || source.isDir())
        return url; // the player reports it as failed
    const QString dir = QDir(AppHome::caches()).filePath(QStringLiteral("BundleMedia"));
    QDir().mkpath(dir);
    const QString copy = QDir(dir).filePath(QString(resource.mid(2)).replace('/', '_'));
    if (QFileInfo(copy).size() != source.size()) {
        QFile::remove(copy);
        QFile::copy(resource, copy);
    }
    return QUrl::fromLocalFile(copy);
}
} // namespace

void AVPlayer::prepareMediaBackend()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

AVPlayer::AVPlayer() = default;

AVPlayer::~AVPlayer()
{
    detach();
}

std::shared_ptr<AVPlayer> AVPlayer::playerWithURL(const QUrl &url)
{
    return playerWithPlayerItem(AVPlayerItem::playerItemWithURL(url));
}

std::shared_ptr<AVPlayer> AVPlayer::playerWithPlayerItem(std::shared_ptr<AVPlayerItem> item)
{
    auto player = std::shared_ptr<AVPlayer>(new AVPlayer());
    player->item_ = std::move(item);
    player->attach();
    return player;
}

void AVPlayer::replaceCurrentItemWithPlayerItem(std::shared_ptr<AVPlayerItem> item)
{
    if (item == item_)
        return;
    detach();
    item_ = std::move(item);
    frame_ = QImage();
    pending_.reset();
    attach();
    if (rate_ != 0 && media_)
        media_->play();
    notifyObservers();
}

void AVPlayer::attach()
{
    if (!item_)
        return;
    prepareMediaBackend();
    owner_ = new QObject();
    media_ = new QMediaPlayer(owner_);
    auto *sink = new QVideoSink(owner_);
    media_->setVideoSink(sink);
    // No audio device is normal on a server or in CI: play the picture only.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        auto *audio = new QAudioOutput(owner_);
        audio->setMuted(muted_);
        media_->setAudioOutput(audio);
    }
    QObject::connect(sink, &QVideoSink::videoFrameChanged, owner_,
                     [this](const QVideoFrame &frame) { onFrame(frame); });
    QObject::connect(media_, &QMediaPlayer::mediaStatusChanged, owner_,
                     [this](QMediaPlayer::MediaStatus s) { onStatus(int(s)); });
    QObject::connect(media_, &QMediaPlayer::errorOccurred, owner_,
                     [this](QMediaPlayer::Error, const QString &text) { onError(text); });
    QObject::connect(media_, &QMediaPlayer::durationChanged, owner_, [this](qint64 ms) {
        if (item_)
            item_->duration_ = double(ms) / 1000.0;
    });
    QObject::connect(media_, &QMediaPlayer::positionChanged, owner_, [this](qint64 ms) {
        if (item_)
            item_->currentTime_ = double(ms) / 1000.0;
    });
    const QUrl source = playableURL(item_->URL());
    if (mayBePlainPlaylist(source))
        openPlaylist(source, 0);
    else
        media_->setSource(source);
}

// GStreamer takes an HLS playlist but not a plain list of URLs: the list is read first and, when
// it is a plain one, its first entry is what plays. A redirect names the entry itself (the live-TV
// server answers so), so it is taken as it is rather than downloaded: it may be an endless stream.
// The item keeps the URL it was made with.
void AVPlayer::openPlaylist(const QUrl &url, int hops)
{
    auto *network = new QNetworkAccessManager(owner_);
    QNetworkRequest request(url);
    request.setTransferTimeout(15000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network->get(request);
    // Bounded, so a fast endless list is cut off near its cap instead of filling Qt's buffer.
    reply->setReadBufferSize(HostedReply::kReadBufferBytes);
    QObject::connect(reply, &QNetworkReply::readyRead, network, [reply] {
        if (reply->bytesAvailable() > kMaxPlainPlaylistBytes)
            reply->abort();
    });
    // The reply may finish after this player is gone (detach aborts it, but a release from inside
    // a Qt signal can come first): it reaches the player only through a weak reference.
    std::weak_ptr<AVPlayer> weakSelf = weak_from_this();
    QObject *owner = owner_;
    QObject::connect(reply, &QNetworkReply::finished, network, [weakSelf, owner, network, reply, url, hops] {
        network->deleteLater();
        const auto self = weakSelf.lock();
        if (!self || self->owner_ != owner || !self->media_)
            return; // the item was replaced or the player released meanwhile
        const QUrl redirect = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        QUrl entry = redirect.isValid() ? url.resolved(redirect) : firstEntryOfPlainPlaylist(bytes, url);
        if (!isNetworkStream(entry))
            entry = QUrl();
        if (!entry.isEmpty() && hops + 1 < kMaxPlainPlaylistHops && mayBePlainPlaylist(entry))
            return self->openPlaylist(entry, hops + 1);
        self->media_->setSource(entry.isEmpty() ? url : entry);
        // play() may have come while the list was read.
        if (self->rate_ != 0) {
            self->media_->setPlaybackRate(self->rate_);
            self->media_->play();
        }
    });
}

void AVPlayer::detach()
{
    if (!owner_)
        return;
    // The Qt player may be inside one of its own signals (a handler released us): let Qt delete
    // it once that returns, and make sure nothing of it calls back into this object.
    QObject::disconnect(owner_, nullptr, nullptr, nullptr);
    for (QObject *child : owner_->children())
        QObject::disconnect(child, nullptr, owner_, nullptr);
    // A list still loading is of no use now: its connection closes on the next turn (deleting the
    // manager aborts its replies; abort() itself would race an error already on its way).
    for (auto *network : owner_->findChildren<QNetworkAccessManager *>(Qt::FindDirectChildrenOnly))
        network->deleteLater();
    // Not stop(), nor deleting at once: both wait on the main thread for GStreamer to settle,
    // while GStreamer's video sink waits for the main thread to take its first frame (1 s before
    // the picture starts, 0.3 s after). Pausing returns at once; once the pipeline has settled,
    // with the main thread free to serve the sink, tearing it down is quick. Only a playing
    // pipeline needs it (see setRate for one that has ended).
    if (media_->playbackState() == QMediaPlayer::PlayingState)
        media_->pause();
    QObject *owner = owner_;
    settlingOwners().insert(owner);
    QObject::connect(owner, &QObject::destroyed, [owner] { settlingOwners().erase(owner); });
    QTimer::singleShot(kSettleMilliseconds, owner, [owner] { owner->deleteLater(); });
    owner_ = nullptr;
    media_ = nullptr;
}

void AVPlayer::tearDownReleasedPlayers()
{
    // Deleting a Qt player stops its pipeline and waits for GStreamer's threads.
    const std::set<QObject *> owners = settlingOwners();
    for (QObject *owner : owners)
        delete owner;
}

void AVPlayer::play()
{
    setRate(1.0f);
}

void AVPlayer::pause()
{
    setRate(0.0f);
}

void AVPlayer::setRate(float rate)
{
    rate_ = std::max(rate, 0.0f);
    if (!media_)
        return;
    if (rate_ == 0) {
        // At its end the Qt player has stopped by itself. Pausing it there would rewind it, a seek
        // GStreamer's HLS demuxer refuses with a GStreamer-CRITICAL line; play() rewinds instead.
        if (!(item_ && item_->playedToEnd_))
            media_->pause();
    } else {
        media_->setPlaybackRate(rate_);
        if (item_ && item_->playedToEnd_) {
            item_->playedToEnd_ = false;
            media_->setPosition(0);
        }
        media_->play();
    }
}

void AVPlayer::setMuted(bool muted)
{
    muted_ = muted;
    if (media_ && media_->audioOutput())
        media_->audioOutput()->setMuted(muted);
}

AVPlayerStatus AVPlayer::status() const
{
    if (!item_)
        return AVPlayerStatusUnknown;
    switch (item_->status_) {
    case AVPlayerItemStatusReadyToPlay:
        return AVPlayerStatusReadyToPlay;
    case AVPlayerItemStatusFailed:
        return AVPlayerStatusFailed;
    default:
        return AVPlayerStatusUnknown;
    }
}

double AVPlayer::currentTime() const
{
    return media_ ? double(media_->position()) / 1000.0 : 0.0;
}

void AVPlayer::seekToTime(double seconds)
{
    if (!media_ || !item_)
        return;
    seconds = std::max(0.0, seconds);
    if (item_->duration_ > 0)
        seconds = std::min(seconds, item_->duration_);
    item_->playedToEnd_ = false;
    item_->currentTime_ = seconds;
    media_->setPosition(qint64(seconds * 1000.0));
}

void AVPlayer::onFrame(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    // Converting costs; only a frame someone paints needs it.
    pending_ = std::make_unique<QVideoFrame>(frame);
    notifyObservers();
}

const QImage &AVPlayer::currentFrame() const
{
    if (pending_) {
        QImage image = pending_->toImage();
        pending_.reset();
        if (!image.isNull())
            frame_ = std::move(image);
    }
    return frame_;
}

void AVPlayer::onStatus(int status)
{
    if (!item_)
        return;
    switch (QMediaPlayer::MediaStatus(status)) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        if (item_->status_ == AVPlayerItemStatusUnknown)
            item_->status_ = AVPlayerItemStatusReadyToPlay;
        break;
    case QMediaPlayer::InvalidMedia:
        item_->status_ = AVPlayerItemStatusFailed;
        break;
    case QMediaPlayer::EndOfMedia: {
        // For a live or HLS stream the position may never reach the duration: the end is what
        // the player reports, not a comparison of times.
        if (item_->playedToEnd_)
            break;
        item_->playedToEnd_ = true;
        rate_ = 0;
        std::weak_ptr<AVPlayerItem> weakItem = item_;
        // Posted on a later turn: an observer may release this player.
        NSRunLoop::dispatchMain([weakItem] {
            if (auto item = weakItem.lock())
                NSNotificationCenter::defaultCenter().postNotificationName(
                    AVPlayerItemDidPlayToEndTimeNotification, item.get());
        });
        break;
    }
    default:
        break;
    }
    notifyObservers();
}

void AVPlayer::onError(const QString &text)
{
    if (!item_)
        return;
    item_->status_ = AVPlayerItemStatusFailed;
    item_->error_ = text.toStdString();
    rate_ = 0;
    std::weak_ptr<AVPlayerItem> weakItem = item_;
    NSRunLoop::dispatchMain([weakItem, text] {
        if (auto item = weakItem.lock())
            NSNotificationCenter::defaultCenter().postNotificationName(
                AVPlayerItemFailedToPlayToEndTimeNotification, item.get(), {{"error", text}});
    });
    notifyObservers();
}

std::shared_ptr<void> AVPlayer::addObserver(Observer observer)
{
    auto handle = std::make_shared<Observer>(std::move(observer));
    observers_.push_back(handle);
    return handle;
}

void AVPlayer::notifyObservers()
{
    std::erase_if(observers_, [](const auto &w) { return w.expired(); });
    auto copy = observers_;
    for (auto &w : copy)
        if (auto o = w.lock())
            (*o)();
}
