#pragma once

#include "platform/ui/core/Geometry.h"

#include <array>

// The motion of a scroll view after the finger lifts, kept apart from the view so the numbers can
// be checked on their own.

// The finger's speed over its last moves: a release a few milliseconds after the last move still
// carries the flick, and a finger held still before lifting carries none.
class DragVelocityTracker {
public:
    static constexpr double window = 0.1; // seconds of moves that count

    void reset() { count_ = 0; }
    void add(double time, CGPoint location);
    // Points per second of the finger (not of the content) up to `now`.
    CGPoint velocity(double now) const;

private:
    struct Sample {
        double time;
        CGPoint location;
    };
    // A ring of the latest moves; at 1000 events a second it still spans the window.
    std::array<Sample, 128> samples_{};
    size_t next_ = 0, count_ = 0;
};

// Where content dragged `past` points beyond its edge shows: it follows the finger less and less
// (the platform's rubber band), never more than `extent` (the view's size on that axis).
double rubberBand(double past, double extent);

// One axis of a glide: inside [lo, hi] the speed decays at the platform's normal rate (0.998 per
// millisecond); past an edge a critically damped spring takes the offset back to that edge.
struct GlideAxis {
    double offset = 0;
    double velocity = 0; // points per second
    // Advances by dt seconds; false once the axis rests (inside, slow; or settled on its edge).
    bool step(double dt, double lo, double hi);
    // Whether a glide from here moves at all.
    bool moves(double lo, double hi) const;
};
