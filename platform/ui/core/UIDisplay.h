#pragma once

#include <functional>

// Tells whoever shows the tree (the window host) that something changed and a new frame is due,
// and whether animations still run (then the host keeps painting at the display rate).
namespace UIDisplay {
void setNeedsRedraw();
bool consumeNeedsRedraw();
void setRedrawHandler(std::function<void()> handler);
// Layers with running animations register here until they end.
void noteAnimating(double until);
bool isAnimating(double now);
void reset();
} // namespace UIDisplay
