#include "UIDisplay.h"

#include <utility>

namespace {
bool g_needsRedraw = true;
double g_animatingUntil = -1;
std::function<void()> g_handler;
} // namespace

namespace UIDisplay {
void setNeedsRedraw()
{
    const bool first = !g_needsRedraw;
    g_needsRedraw = true;
    if (first && g_handler)
        g_handler();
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
    g_animatingUntil = -1;
}
} // namespace UIDisplay
