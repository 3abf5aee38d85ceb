#pragma once

#include <functional>
#include <vector>

class CALayer;

// Tells whoever shows the tree (the window host) that something changed and a new frame is due,
// and whether animations still run (then the host keeps painting at the display rate).
namespace UIDisplay {
// Something without a known extent changed: the next frame paints everything.
void setNeedsRedraw();
// Only this layer (and what it holds) changed: the next frame may repaint just its area.
void layerChanged(const CALayer *layer);
// The layer is being destroyed: its last area still needs painting, the pointer no longer works.
void layerGone(const CALayer *layer);
// What changed since the last call.
struct Damage {
    bool everything = false;
    std::vector<const CALayer *> layers; // alive, changed
    std::vector<const CALayer *> gone;   // destroyed since; only to look up where they were
};
Damage takeDamage();
bool consumeNeedsRedraw();
void setRedrawHandler(std::function<void()> handler);
// Layers with running animations register here until they end.
void noteAnimating(double until);
bool isAnimating(double now);
void reset();
} // namespace UIDisplay
