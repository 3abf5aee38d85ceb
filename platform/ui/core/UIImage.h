#pragma once

#include "Geometry.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

enum class CGBlendMode : int {
    normal = 0,
    multiply = 1,
    screen = 2,
    overlay = 3,
    darken = 4,
    lighten = 5,
    colorDodge = 6,
    colorBurn = 7,
    softLight = 8,
    hardLight = 9,
    difference = 10,
    exclusion = 11,
    clear = 16,
    copy = 17,
    sourceIn = 18,
    sourceOut = 19,
    sourceAtop = 20,
    destinationOver = 21,
    destinationIn = 22,
    destinationOut = 23,
    destinationAtop = 24,
    xOR = 25,
    plusLighter = 27,
};
inline constexpr CGBlendMode kCGBlendModeNormal = CGBlendMode::normal;
inline constexpr CGBlendMode kCGBlendModeLighten = CGBlendMode::lighten;

enum class UIImageRenderingMode { automatic, alwaysOriginal, alwaysTemplate };

// An immutable bitmap with a scale (pixels per point). Shared, like the platform's images; a
// missing image is a null pointer.
class UIImage final : public std::enable_shared_from_this<UIImage> {
public:
    using Ptr = std::shared_ptr<UIImage>;

    // Looks in the bundled resources: ":/Assets/<name>@2x.png", ":/Assets/<name>.png", then the
    // same names at the top of the bundle (also .jpg). Null when none exists or cannot be read.
    static Ptr imageNamed(const QString &name);
    static Ptr imageWithContentsOfFile(const QString &path);
    // Null for bytes that are not an image.
    static Ptr imageWithData(const QByteArray &data, CGFloat scale = 1);
    static Ptr imageWithQImage(const QImage &image, CGFloat scale = 1);

    // Size in points.
    CGSize size() const;
    CGFloat scale() const { return scale_; }
    const QImage &qImage() const { return image_; }
    UIImageRenderingMode renderingMode() const { return renderingMode_; }
    Ptr imageWithRenderingMode(UIImageRenderingMode mode) const;

    // Drawing into the current bitmap context (nothing happens without one).
    void drawInRect(const CGRect &rect) const;
    void drawInRect(const CGRect &rect, CGBlendMode mode, CGFloat alpha) const;
    void drawAtPoint(CGPoint p) const;

    // The pixels as four bytes each, alpha first then red, green and blue (premultiplied), rows
    // of the bitmap's own pixel width, top row first.
    std::vector<unsigned char> rawBytes() const;
    int pixelWidth() const { return image_.width(); }
    int pixelHeight() const { return image_.height(); }

    UIImage(const QImage &image, CGFloat scale);

private:
    QImage image_;
    CGFloat scale_ = 1;
    UIImageRenderingMode renderingMode_ = UIImageRenderingMode::automatic;
};
