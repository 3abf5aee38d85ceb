#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>

class QPainter;

// Soft shadows: the alpha of a shape or of painted content, blurred by a radius (points), tinted
// and moved by an offset.

// The painter is in the shape's coordinates.
void paintShadow(QPainter &painter, const QPainterPath &shape, const QColor &color, double radius,
                 QPointF offset);

// content is in device pixels at deviceOrigin (the painter's device); radius and offset are in
// points and follow the painter's current transform.
void paintShadowOfImage(QPainter &painter, const QImage &content, QPoint deviceOrigin, const QColor &color,
                        double radius, QPointF offset);
