#pragma once

#include "platform/ui/core/Geometry.h"
#include "platform/ui/core/CALayer.h"

#include <QRectF>

class CALayer;
class QPainter;

// A layer's contents image, as its gravity places it in its bounds.
namespace ContentsPainter {
// Where an image of size `image` goes in bounds under a content mode.
QRectF place(const CGRect &bounds, CGSize image, UIViewContentMode mode);
// Paints the layer's contents image in bounds b (layer coordinates). moving: the layer's size or
// transform is animating, so its device size changes on every frame.
void paint(QPainter &painter, const CALayer &layer, const CGRect &b, bool moving);
} // namespace ContentsPainter
