#include "UIDisplay.h"

#include <unordered_set>
#include <utility>

namespace {
bool g_needsRedraw = true;
bool g_everything = true;
std::unordered_set<const CALayer *> g_changed;
std::vector<const CALayer *> g_gone;
double g_animatingUntil = -1;
std::function<void()> g_handler;
} // namespace

namespace UIDisplay {
void setNeedsRedraw()
{
    g_everything = true;
    const bool first = !g_needsRedraw;
    g_needsRedraw = true;
    if (first && g_handler)
        g_handler();
}

void layerChanged(const CALayer *layer)
{
    g_changed.insert(layer);
    const bool first = !g_needsRedraw;
    g_needsRedraw = true;
    if (first && g_handler)
        g_handler();
}

void layerGone(const CALayer *layer)
{
    // A layer leaves the tree before it goes (its removal is a change of its own); the areas of
    // layers that go with an ancestor lie inside the ancestor's.
    if (g_changed.erase(layer))
        g_gone.push_back(layer);
}

Damage takeDamage()
{
    Damage d;
    d.everything = std::exchange(g_everything, false);
    d.layers.assign(g_changed.begin(), g_changed.end());
    d.gone = std::exchange(g_gone, {});
    g_changed.clear();
    return d;
}

bool consumeNeedsRedraw()
{
    return std::exchange(g_needsRedraw, false);
}

void setRedrawHandler(std::function<void()> handler)
{
    g_handler = std::move(handler);
}

void noteAnimating(double until)
{
    if (until > g_animatingUntil)
        g_animatingUntil = until;
    setNeedsRedraw();
    if (g_handler)
        g_handler();
}

bool isAnimating(double now)
{
    return now < g_animatingUntil;
}

void reset()
{
    g_needsRedraw = true;
    g_everything = true;
    g_changed.clear();
    g_gone.clear();
    g_animatingUntil = -1;
}
} // namespace UIDisplay
