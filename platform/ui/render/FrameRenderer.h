#pragma once

#include "platform/ui/core/UIDisplay.h"

#include <QImage>
#include <QRegion>

#include <memory>
#include <optional>
#include <unordered_map>

class CALayer;
class UIWindow;

// Keeps the window's last frame and brings it up to date by repainting only what changed: the
// areas the changed layers covered in the last frame and cover now (their whole subtrees, shadows
// included). Everything is repainted when a change has no known extent (the window, the screen,
// layout, the keyboard), while animations run, when the size or scale changed, and while a layer
// is seen in perspective. A partial frame holds the same pixels as a full one.
class FrameRenderer final {
public:
    // Brings the frame up to date; answers the device-pixel region that changed (empty: nothing).
    QRegion render(const std::shared_ptr<UIWindow> &window, double scale);
    const QImage &frame() const { return frame_; }
    // The next render repaints everything.
    void invalidate() { full_ = true; }

private:
    std::optional<QRegion> damage(const UIDisplay::Damage &changes, const CALayer &root, double scale);
    // Remembers where each layer's subtree now lies; false when some part cannot be bounded.
    bool record(const CALayer &root, double scale);

    QImage frame_;
    bool full_ = true;
    // Where each layer's subtree covered the frame when it was last painted (device pixels).
    std::unordered_map<const CALayer *, QRect> covered_;
};
