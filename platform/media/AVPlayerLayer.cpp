/*
 * Paints the bound player's latest decoded frame into the layer's bounds, fitted by the chosen
 * gravity. It subscribes to the player, so each new frame or state change marks the layer as
 * changed.
 */
#include "platform/media/AVPlayerLayer.h"

#include "platform/media/AVPlayer.h"
#include "platform/ui/core/SerialPaint.h"

#include <QPainter>

#include <algorithm>

AVPlayerLayer::Ptr AVPlayerLayer::playerLayerWithPlayer(const std::shared_ptr<AVPlayer> &player)
{
    auto layer = std::make_shared<AVPlayerLayer>();
    layer->setPlayer(player);
    return layer;
}

void AVPlayerLayer::setPlayer(const std::shared_ptr<AVPlayer> &player)
{
    observation_.reset();
    player_ = player;
    if (player_) {
        // The observer holds the layer weakly, so the player never keeps the layer alive.
        // shared_from_this needs the layer to be owned by a shared_ptr already.
        std::weak_ptr<CALayer> weakSelf = shared_from_this();
        observation_ = player_->addObserver([weakSelf] {
            if (auto self = weakSelf.lock())
                static_cast<AVPlayerLayer &>(*self).changed();
        });
    }
    changed();
}

CGRect AVPlayerLayer::videoRect() const
{
    if (!player_ || player_->currentFrame().isNull())
        return CGRectZero;
    const CGRect b = bounds();
    const QSize video = player_->currentFrame().size();
    if (gravity_ == AVLayerVideoGravity::resize || video.isEmpty())
        return b;
    // Aspect takes the smaller scale and fill the larger. A 1920×1080 frame in 400×400 bounds
    // gives sx≈0.208 and sy≈0.370. Aspect draws it 400×225 at y=87.5; fill draws it about 711×400,
    // and the clip in paintContents cuts off the overflow.
    const double sx = b.width() / video.width(), sy = b.height() / video.height();
    const double s = gravity_ == AVLayerVideoGravity::resizeAspect ? std::min(sx, sy) : std::max(sx, sy);
    const double w = video.width() * s, h = video.height() * s;
    return CGRectMake(b.origin.x + (b.width() - w) / 2, b.origin.y + (b.height() - h) / 2, w, h);
}

void AVPlayerLayer::paintContents(QPainter &painter) const
{
    if (!player_ || player_->currentFrame().isNull())
        return;
    painter.save();
    painter.setClipRect(bounds().toQt(), Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage &frame = player_->currentFrame();
    SerialPaint::drawImage(painter, videoRect().toQt(), frame, QRectF(frame.rect()));
    painter.restore();
}
