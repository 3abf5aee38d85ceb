#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <array>
#include <optional>

class QPainter;
class QPainterPath;
class QPen;

// Painting the window without waiting on other threads.
//
// Qt's raster engine hands any blend of 96 spans or more (a fill or an image drawn row by row:
// under a clip path, scaled with filtering, translucent, antialiased) to its global thread pool in
// parts and sleeps until all of them are done. On a busy machine one preempted pool thread holds
// the whole frame: that made the rare 20-100 ms frames. Its direct routines (an opaque fill of
// whole pixels, an image blended or scaled unfiltered under a rectangular clip) run on the calling
// thread; the functions here keep painting on those routines, or cut the rest into bands of rows
// small enough that Qt keeps them on the calling thread.
namespace SerialPaint {

// Fills a rectangle given in device pixels (edges may fall between pixels) with a colour, with the
// painter's opacity and antialiasing as a fill would have them.
void fillDeviceRect(QPainter &painter, const QRectF &device, const QColor &color);

// Fills a rectangle in the painter's coordinates; falls back to the painter's own fill when its
// transform turns or shears.
void fillRect(QPainter &painter, const QRectF &rect, const QColor &color);

// Fills a path of any shape (a shadow's outline, a disc) with a colour.
void fillPath(QPainter &painter, const QPainterPath &path, const QColor &color);

// Strokes a path with a pen (its outline filled as fillPath does).
void strokePath(QPainter &painter, const QPainterPath &path, const QPen &pen);

// Draws the source part of an image where the painter's transform puts target on whole device
// pixels at the source's own size, unfiltered, so that Qt blits it (with the smooth hint on it
// blends the same pixels span by span); answers whether it did, drawing nothing otherwise.
bool drawImageAligned(QPainter &painter, const QRectF &target, const QImage &image, const QRectF &source);

// Draws the source part of an image into target (painter's coordinates). Pixel for pixel, or with
// the smooth hint off, through Qt's direct routines; filtered, in bands of rows with the target's
// edges at whole pixels. The image should be 32-bit RGB or premultiplied ARGB (directlyBlendable).
void drawImage(QPainter &painter, const QRectF &target, const QImage &image, const QRectF &source);

// The image in one of the formats Qt blends directly (32-bit RGB, premultiplied ARGB), converted
// here when it is in another.
QImage directlyBlendable(const QImage &image);

// A copy of the image scaled smoothly to size: halved by averaging while it is twice the size or
// more, then filtered in bands of rows. Qt's own smooth scaling splits large images over its pool.
QImage scaledSmoothly(const QImage &image, QSize size);

// target *= mask's alpha, pixel for pixel (both premultiplied ARGB of one size): what drawing the
// mask with the destination-in mode does.
void keepWhereOpaque(QImage &target, const QImage &mask);

// Every pixel's colour replaced by color, its alpha scaled by the pixel's own: what filling with
// the source-in mode does. image is premultiplied ARGB.
void tintInPlace(QImage &image, const QColor &color);
// The same on a premultiplied ARGB copy of an image in any format.
QImage tinted(const QImage &image, const QColor &color);

// A rounded rectangle's corners, kept while what is painted inside the rectangle is clipped to it
// with a plain rectangle; restore() then puts back what lay outside the curve, in proportion to
// how much of each pixel the curve leaves out (the antialiasing a clip path would give).
class RoundedCorners {
public:
    // Keeps the corners of a rectangle (painter's coordinates) rounded by radius, and clips the
    // painter to the rectangle in whole device pixels. None when the painter's target or
    // transform does not allow it (the caller then clips with a path).
    static std::optional<RoundedCorners> keep(QPainter &painter, const QRectF &rect, qreal radius);
    // The rectangle in device pixels that is painted.
    QRect deviceRect() const { return rect_; }
    // Clips the painter to that rectangle.
    void clip(QPainter &painter) const;
    // Puts back what lay outside the curve. The painter's target must be the one given to keep().
    void restore() const;

private:
    struct Corner {
        QRect area;
        QImage under;
        QImage coverage; // Alpha8: how much of each pixel lies inside the curve
    };
    QImage *target_ = nullptr;
    QRect rect_;
    std::array<Corner, 4> corners_;
};

} // namespace SerialPaint
