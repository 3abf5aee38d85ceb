/*
 * Wraps a QImage as a shared bitmap with a scale and builds it from bundled resources, files,
 * encoded bytes or an existing QImage; each factory returns null instead of an empty image. The
 * constructor converts pixels to premultiplied ARGB32, and rawBytes depends on that when it reads
 * each scanline as QRgb values. Point sizes are pixel sizes divided by the scale. A copy made for
 * a rendering mode keeps the same pixels and scale.
 */
#include "UIImage.h"

#include "UIGraphics.h"

#include <QFile>
#include <QPainter>

// A non-positive scale falls back to 1, so size() never divides by zero or flips sign.
UIImage::UIImage(const QImage &image, CGFloat scale)
    : image_(image.format() == QImage::Format_ARGB32_Premultiplied
                 ? image
                 : image.convertToFormat(QImage::Format_ARGB32_Premultiplied)),
      scale_(scale > 0 ? scale : 1)
{
}

UIImage::Ptr UIImage::imageNamed(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    // Known extensions are stripped, so "icon.png" and "icon" look up the same candidates.
    QString base = name;
    for (const char *ext : {".png", ".jpg", ".jpeg"})
        if (base.endsWith(QLatin1String(ext)))
            base.chop(int(strlen(ext)));
    for (const QString &folder : {QStringLiteral(":/Assets/"), QStringLiteral(":/")}) {
        for (const QString &ext : {QStringLiteral(".png"), QStringLiteral(".jpg")}) {
            for (int scale : {2, 3, 1}) {
                const QString path = folder + base + (scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale)) + ext;
                if (!QFile::exists(path))
                    continue;
                QImage img(path);
                if (!img.isNull())
                    return std::make_shared<UIImage>(img, scale);
            }
        }
    }
    return nullptr;
}

UIImage::Ptr UIImage::imageWithContentsOfFile(const QString &path)
{
    QImage img(path);
    if (img.isNull())
        return nullptr;
    // The scale comes from the name's suffix, with @3x winning if both appear; otherwise it is 1.
    const bool at2 = path.contains(QLatin1String("@2x.")), at3 = path.contains(QLatin1String("@3x."));
    return std::make_shared<UIImage>(img, at3 ? 3 : at2 ? 2 : 1);
}

UIImage::Ptr UIImage::imageWithData(const QByteArray &data, CGFloat scale)
{
    QImage img;
    if (data.isEmpty() || !img.loadFromData(data) || img.isNull())
        return nullptr;
    return std::make_shared<UIImage>(img, scale);
}

UIImage::Ptr UIImage::imageWithQImage(const QImage &image, CGFloat scale)
{
    if (image.isNull())
        return nullptr;
    return std::make_shared<UIImage>(image, scale);
}

CGSize UIImage::size() const
{
    // For example, 200x100 pixels at scale 2 gives 100x50 points.
    return {image_.width() / scale_, image_.height() / scale_};
}

UIImage::Ptr UIImage::imageWithRenderingMode(UIImageRenderingMode mode) const
{
    auto copy = std::make_shared<UIImage>(image_, scale_);
    copy->renderingMode_ = mode;
    return copy;
}

void UIImage::drawInRect(const CGRect &rect) const
{
    drawInRect(rect, CGBlendMode::normal, 1);
}

void UIImage::drawAtPoint(CGPoint p) const
{
    drawInRect({p, size()});
}

std::vector<unsigned char> UIImage::rawBytes() const
{
    // Four bytes per pixel, so a 2x1 image yields 8 bytes.
    std::vector<unsigned char> out(size_t(image_.width()) * size_t(image_.height()) * 4);
    size_t i = 0;
    for (int y = 0; y < image_.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image_.constScanLine(y));
        for (int x = 0; x < image_.width(); ++x) {
            const QRgb px = line[x];
            out[i++] = uchar(qAlpha(px));
            out[i++] = uchar(qRed(px));
            out[i++] = uchar(qGreen(px));
            out[i++] = uchar(qBlue(px));
        }
    }
    return out;
}
