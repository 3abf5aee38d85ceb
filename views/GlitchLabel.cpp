#include "views/GlitchLabel.h"

#include "platform/ui/core/UIGraphics.h"
#include "views/LightenBlend.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>

GlitchLabel::GlitchLabel(const CGRect &frame)
    : UILabel(frame), random_([] { return QRandomGenerator::global()->generate(); })
{
    // The shared owner does not exist yet inside the constructor; the timer takes hold of the
    // label at its first tick and keeps it from then on.
    auto timer = NSTimer::timerWithTimeInterval(
        1.0 / 30, true, [this, held = std::shared_ptr<UIResponder>()](NSTimer &) mutable {
            if (!held)
                held = weak_from_this().lock();
            tick();
        });
    NSRunLoop::currentRunLoop().addTimer(timer, NSDefaultRunLoopMode);
    timer_ = timer;
}

GlitchLabel::~GlitchLabel()
{
    if (auto timer = timer_.lock())
        timer->invalidate();
}

double GlitchLabel::uniform()
{
    return double(random_()) / 4294967295.0;
}

void GlitchLabel::tick()
{
    phase += phaseStep;
    if (phase > 1.0) {
        phase = 0;
        channel = (channel + 1) % 3;
        amplitude = amplitudeBase + amplitudeRange * uniform();
    }
    setNeedsDisplay();
}

void GlitchLabel::drawTextInRect(const CGRect &rect)
{
    if (!glitchEnabled) {
        UILabel::drawTextInRect(rect);
        return;
    }
    double d = amplitude * std::sin(2 * std::numbers::pi * phase);
    if (uniform() >= glitchThreshold)
        d *= glitchAmplitude;
    const double b = std::trunc(bounds().origin.x);
    globalAlpha = alphaMin + (1 - alphaMin) * uniform();

    double red = b, green = b, blue = b;
    switch (channel) {
    case 0: green = b + d; blue = b - d; break;
    case 1: red = b + d; green = b - d; break;
    default: red = b - d; blue = b + d; break;
    }
    const UIImage::Ptr combined = combinedImage(red, green, blue);
    if (!combined)
        return; // empty bounds: nothing to draw
    combined->drawInRect(bounds());
    if (drawScanline)
        if (const UIImage::Ptr scanline = scanlineImage(combined))
            scanline->drawInRect(bounds());
}

UIImage::Ptr GlitchLabel::textImage(const UIColor &color, const CGRect &rect) const
{
    UIGraphicsBeginImageContextWithOptions(rect.size, false, 0);
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context) {
        UIGraphicsEndImageContext();
        return nullptr;
    }
    const CGFloat scale = context->scale();
    if (mask_.text != text() || mask_.fontName != font().fontName()
        || mask_.pointSize != font().pointSize() || mask_.rect != rect || mask_.scale != scale) {
        UIGraphicsBeginImageContextWithOptions(rect.size, false, scale);
        if (!text().isEmpty()) {
            NSStringAttributes attributes;
            attributes.font = UIFont::fontWithName(font().fontName(), font().pointSize());
            attributes.foregroundColor = UIColor::whiteColor();
            NSStringDrawInRect(text(), rect, attributes);
        }
        const UIImage::Ptr white = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        mask_ = {text(), font().fontName(), font().pointSize(), scale, rect,
                 white ? white->qImage() : QImage()};
    }
    UIImage::Ptr image;
    if (!mask_.coverage.isNull()) {
        // The coverage in the colour: what drawing the text in that colour gives.
        QImage tinted = mask_.coverage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&tinted);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), color.qColor());
        painter.end();
        image = std::make_shared<UIImage>(tinted, scale);
    } else {
        image = UIGraphicsGetImageFromCurrentImageContext();
    }
    UIGraphicsEndImageContext();
    return image;
}

UIImage::Ptr GlitchLabel::combinedImage(double redOffset, double greenOffset, double blueOffset)
{
    const CGRect b = bounds();
    const UIImage::Ptr copies[] = {textImage(UIColor::redColor(), b),
                                   textImage(UIColor::greenColor(), b),
                                   textImage(UIColor::blueColor(), b)};
    const double shifts[] = {redOffset, greenOffset, blueOffset};
    UIGraphicsBeginImageContextWithOptions(b.size, false, 0);
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (context && blendMode == CGBlendMode::lighten) {
        // The default mode, composited by hand on the bitmap's pixels (see LightenBlend.h).
        const CGFloat s = context->scale();
        QImage pixels = UIGraphicsGetImageFromCurrentImageContext()->qImage();
        for (int i = 0; i < 3; ++i)
            if (copies[i])
                lightenBlend(pixels, copies[i]->qImage(), int(std::lround((b.origin.x + shifts[i]) * s)),
                             int(std::lround(b.origin.y * s)), globalAlpha);
        UIGraphicsEndImageContext();
        return std::make_shared<UIImage>(pixels, s);
    }
    for (int i = 0; i < 3; ++i)
        if (copies[i])
            copies[i]->drawInRect(CGRectOffset(b, shifts[i], 0), blendMode, globalAlpha);
    UIImage::Ptr image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

UIImage::Ptr GlitchLabel::scanlineImage(const UIImage::Ptr &from)
{
    const CGRect b = bounds();
    const double h = b.size.height;
    const double row = std::floor(h * uniform());
    const double lineY = h * uniform();
    if (!from || from->pixelWidth() <= 0 || from->pixelHeight() <= 0)
        return nullptr;

    UIGraphicsBeginImageContextWithOptions(b.size, false, 0);
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context) {
        UIGraphicsEndImageContext();
        return nullptr;
    }
    // The source row is counted in points; read it at the bitmap's own scale and width, and
    // keep it inside the bitmap (a random number of exactly 1 names the row past the last). Only
    // that row's bytes are needed, so only that row is read.
    QImage pixels = from->qImage();
    if (pixels.format() != QImage::Format_ARGB32_Premultiplied)
        pixels = pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int pixelRow = std::clamp(int(row * from->scale()), 0, pixels.height() - 1);
    const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(pixelRow));
    const int width = int(std::trunc(b.size.width));
    for (int x = 0; x < width; ++x) {
        const QRgb pixel = line[std::min(int(x * from->scale()), pixels.width() - 1)];
        // A fully transparent pixel fills nothing.
        if (qAlpha(pixel) == 0)
            continue;
        // Raw byte values as components: the context clamps them, so any non-zero component
        // shows at full strength.
        CGContextSetRGBFillColor(context, qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel));
        CGContextFillRect(context, CGRectMake(x, lineY, 1, 0.5));
    }
    UIImage::Ptr image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}
