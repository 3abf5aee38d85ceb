#pragma once

#include "platform/ui/core/CALayer.h"

#include <memory>

class AVPlayer;

enum class AVLayerVideoGravity { resizeAspect, resizeAspectFill, resize };
inline constexpr auto AVLayerVideoGravityResizeAspect = AVLayerVideoGravity::resizeAspect;
inline constexpr auto AVLayerVideoGravityResizeAspectFill = AVLayerVideoGravity::resizeAspectFill;
inline constexpr auto AVLayerVideoGravityResize = AVLayerVideoGravity::resize;

// A layer showing its player's current video frame, by default whole and with its proportions
// kept (letterboxed in black bars left clear). Repaints whenever a new frame arrives.
class AVPlayerLayer final : public CALayer {
public:
    using Ptr = std::shared_ptr<AVPlayerLayer>;
    static Ptr playerLayerWithPlayer(const std::shared_ptr<AVPlayer> &player);

    const std::shared_ptr<AVPlayer> &player() const { return player_; }
    void setPlayer(const std::shared_ptr<AVPlayer> &player);
    AVLayerVideoGravity videoGravity() const { return gravity_; }
    void setVideoGravity(AVLayerVideoGravity g) { gravity_ = g; changed(); }
    // Where the picture lands inside the bounds (empty before the first frame).
    CGRect videoRect() const;

    void paintContents(QPainter &painter) const override;

private:
    std::shared_ptr<AVPlayer> player_;
    std::shared_ptr<void> observation_;
    AVLayerVideoGravity gravity_ = AVLayerVideoGravity::resizeAspect;
};
