#pragma once

#include "LayerAnimation.h"

// The view animation being declared (inside an animation block): changes to animatable layer
// properties made while one is open become animations with its timing.
namespace AnimationContext {
struct Params {
    double duration = 0;
    double delay = 0;
    UIViewAnimationCurve curve = UIViewAnimationCurve::easeInOut;
    double latestEnd = 0; // when the last animation made in this block ends
    bool animatedSomething = false;
};
// The open block, or null outside blocks, when animations are disabled or the duration is 0.
Params *current();
void push(const Params &params);
Params pop();
void setEnabled(bool enabled);
bool isEnabled();
} // namespace AnimationContext
