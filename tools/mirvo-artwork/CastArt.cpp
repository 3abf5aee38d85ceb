/*
 * Paints the cast splash and icon with QPainter. Both fill background's diagonal three-stop
 * gradient and draw playMark over it. The splash adds film-strip bands and a title, while the icon
 * clips everything to a rounded square on a transparent canvas.
 */
#include "CastArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {
// A play triangle inside a ring: the app's mark, on the splash and as the icon.
void playMark(QPainter &p, QPointF centre, double radius)
{
    // The halo reaches 1.6 times the radius and fades to transparent. With radius 120 on the
    // splash, it spans y 108 to 492, under the title rect that starts at 470.
    QRadialGradient halo(centre, radius * 1.6);
    halo.setColorAt(0, QColor(255, 170, 60, 150));
    halo.setColorAt(1, QColor(255, 170, 60, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(centre, radius * 1.6, radius * 1.6);
    // Clearing the brush keeps the stroked ring from being filled over the halo; the pen is
    // cleared again before the triangle.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 214, 140), radius * 0.12));
    p.drawEllipse(centre, radius, radius);
    QPainterPath triangle;
    // The triangle's flat edge sits 0.32 radius left of centre and spans 0.48 radius up and down;
    // its tip is 0.52 radius right.
    triangle.moveTo(centre.x() - radius * 0.32, centre.y() - radius * 0.48);
    triangle.lineTo(centre.x() + radius * 0.52, centre.y());
    triangle.lineTo(centre.x() - radius * 0.32, centre.y() + radius * 0.48);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 236, 200));
    p.drawPath(triangle);
}

void background(QPainter &p, const QRect &area)
{
    QLinearGradient g(area.topLeft(), area.bottomRight());
    g.setColorAt(0, QColor(14, 18, 44));
    g.setColorAt(0.6, QColor(60, 20, 70));
    g.setColorAt(1, QColor(150, 50, 40));
    p.fillRect(area, g);
}
} // namespace

QImage castSplashImage()
{
    QImage img(1280, 720, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    background(p, img.rect());
    // Film-strip bands at the top and bottom, as on the category cards.
    p.setBrush(QColor(0, 0, 0, 150));
    p.setPen(Qt::NoPen);
    p.drawRect(0, 0, img.width(), 44);
    p.drawRect(0, img.height() - 44, img.width(), 44);
    p.setBrush(QColor(255, 255, 255, 80));
    // Holes every 68 px from x = 20, each 36 by 20; a hole is drawn while its left edge is inside
    // the width, so the last may be cut off.
    for (int x = 20; x < img.width(); x += 68) {
        p.drawRoundedRect(x, 12, 36, 20, 4, 4);
        p.drawRoundedRect(x, img.height() - 32, 36, 20, 4, 4);
    }
    playMark(p, {640, 300}, 120);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(96);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 236, 200));
    p.drawText(QRect(0, 470, img.width(), 130), Qt::AlignCenter, QStringLiteral("Mirvo"));
    return img;
}

QImage castIconImage()
{
    // The transparent fill plus the clip path leaves the corners outside the 96 px rounded
    // rectangle transparent.
    QImage img(512, 512, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(img.rect()), 96, 96);
    p.setClipPath(rounded);
    background(p, img.rect());
    // Radius 150 puts the halo's edge at 240, just inside the 256 half-width.
    playMark(p, {256, 256}, 150);
    return img;
}
