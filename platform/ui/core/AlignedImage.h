#pragma once

#include <QRectF>

class QImage;
class QPainter;

// Draws an image pixel for pixel when the painter's transform puts rect exactly on whole device
// pixels at the image's own size, and answers whether it did (else it draws nothing). With the
// smoothing hint on, Qt draws every image span by span, splitting taller ones over its thread
// pool, although nothing is interpolated there; the plain blit gives the same pixels at a
// fraction of the cost.
bool drawImageAligned(QPainter &painter, const QRectF &rect, const QImage &image);
