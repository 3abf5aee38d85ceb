#pragma once

#include "UIGraphics.h"

class QPainter;

// Lays text out in a width (wrapping by the attributes' break mode, at most maxLines when it is
// above 0, no taller than maxHeight when it is above 0, the last shown line elided when text is
// left over and the mode truncates) and draws it at rect's origin when a painter is given.
// Returns the size the shown lines take. Right-to-left text takes its direction from its first
// strong character; natural alignment follows it.
CGSize layoutText(QPainter *painter, const QString &text, const CGRect &rect,
                  const NSStringAttributes &attrs, int maxLines, CGFloat maxHeight);
