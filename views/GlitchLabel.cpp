#include "views/GlitchLabel.h"

#include "platform/ui/core/SerialPaint.h"
#include "platform/ui/core/UIGraphics.h"
#include "platform/ui/core/UIScreen.h"
#include "views/LightenBlend.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstring>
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
    if (!(rect.size.width > 0 && rect.size.height > 0))
        return nullptr;
    const CGFloat scale = UIScreen::mainScreen().scale();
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
                 white ? white->qImage() : QImage(), {}};
    }
    if (mask_.coverage.isNull())
        return nullptr;
    const QRgb rgba = color.qColor().rgba();
    for (const auto &[tint, image] : mask_.tinted)
        if (tint == rgba)
            return image;
    // The coverage in the colour: what drawing the text in that colour gives.
    auto image = std::make_shared<UIImage>(SerialPaint::tinted(mask_.coverage, color.qColor()), scale);
    mask_.tinted.emplace_back(rgba, image);
    return image;
}

UIImage::Ptr GlitchLabel::combinedImage(double redOffset, double greenOffset, double blueOffset)
{
    const CGRect b = bounds();
    if (!(b.size.width > 0 && b.size.height > 0))
        return nullptr;
    const UIImage::Ptr copies[] = {textImage(UIColor::redColor(), b),
                                   textImage(UIColor::greenColor(), b),
                                   textImage(UIColor::blueColor(), b)};
    const double shifts[] = {redOffset, greenOffset, blueOffset};
    const CGFloat s = UIScreen::mainScreen().scale();
    if (blendMode == CGBlendMode::lighten) {
        // The default mode, composited by hand on the pixels (see LightenBlend.h), into the same
        // bitmap every frame: a fresh one each time cost more in memory traffic than the blend.
        // Whoever still holds the last frame's image keeps it (writing detaches).
        const QSize pixels(std::max(1, int(std::ceil(b.size.width * s - 1e-6))),
                           std::max(1, int(std::ceil(b.size.height * s - 1e-6))));
        if (combined_.size() != pixels)
            combined_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        std::memset(combined_.bits(), 0, size_t(combined_.sizeInBytes()));
        for (int i = 0; i < 3; ++i)
            if (copies[i])
                lightenBlend(combined_, copies[i]->qImage(), int(std::lround((b.origin.x + shifts[i]) * s)),
                             int(std::lround(b.origin.y * s)), globalAlpha);
        return std::make_shared<UIImage>(combined_, s);
    }
    CGContext context(b.size, false, s);
    UIGraphicsPushContext(&context);
    for (int i = 0; i < 3; ++i)
        if (copies[i])
            copies[i]->drawInRect(CGRectOffset(b, shifts[i], 0), blendMode, globalAlpha);
    UIGraphicsPopContext();
    return context.takeImage();
}

UIImage::Ptr GlitchLabel::scanlineImage(const UIImage::Ptr &from)
{
    const CGRect b = bounds();
    const double h = b.size.height;
    const double row = std::floor(h * uniform());
    const double lineY = h * uniform();
    if (!from || from->pixelWidth() <= 0 || from->pixelHeight() <= 0)
        return nullptr;
    if (!(b.size.width > 0 && b.size.height > 0))
        return nullptr;
    CGContext line(b.size, false, UIScreen::mainScreen().scale());
    CGContextRef context = &line;
    // The source row is counted in points; read it at the bitmap's own scale and width, and
    // keep it inside the bitmap (a random number of exactly 1 names the row past the last). Only
    // that row's bytes are needed, so only that row is read.
    QImage pixels = from->qImage();
    if (pixels.format() != QImage::Format_ARGB32_Premultiplied)
        pixels = pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int pixelRow = std::clamp(int(row * from->scale()), 0, pixels.height() - 1);
    const auto *source = reinterpret_cast<const QRgb *>(pixels.constScanLine(pixelRow));
    const int width = int(std::trunc(b.size.width));
    for (int x = 0; x < width; ++x) {
        const QRgb pixel = source[std::min(int(x * from->scale()), pixels.width() - 1)];
        // A fully transparent pixel fills nothing.
        if (qAlpha(pixel) == 0)
            continue;
        // Raw byte values as components: the context clamps them, so any non-zero component
        // shows at full strength.
        CGContextSetRGBFillColor(context, qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel));
        CGContextFillRect(context, CGRectMake(x, lineY, 1, 0.5));
    }
    return line.takeImage();
}
