#pragma once

#include <QColor>
#include <QPainterPath>

class QPainter;

// Paints a soft shadow of a shape: the shape's alpha blurred by radius (points), in colour,
// moved by offset. The painter is in the shape's coordinates.
void paintShadow(QPainter &painter, const QPainterPath &shape, const QColor &color, double radius,
                 QPointF offset);
