#pragma once

#include <QImage>

// Composites src onto dst with the lighten blend mode at a constant opacity, src's top left at
// (dx, dy) in dst's pixels. Both premultiplied ARGB32. The glitch label's three colour copies go
// through here: Qt's own lighten is a generic per-pixel path several times slower than its other
// modes, and would cost most of a frame.
void lightenBlend(QImage &dst, const QImage &src, int dx, int dy, double opacity);
