#include "views/GlitchLabel.h"

#include "platform/ui/core/UIGraphics.h"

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
    if (!text().isEmpty()) {
        NSStringAttributes attributes;
        attributes.font = UIFont::fontWithName(font().fontName(), font().pointSize());
        attributes.foregroundColor = color;
        NSStringDrawInRect(text(), rect, attributes);
    }
    UIImage::Ptr image = UIGraphicsGetImageFromCurrentImageContext();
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
    // keep it inside the bitmap (a random number of exactly 1 names the row past the last).
    const std::vector<unsigned char> bytes = from->rawBytes();
    const int pixelWidth = from->pixelWidth();
    const int pixelRow = std::clamp(int(row * from->scale()), 0, from->pixelHeight() - 1);
    const int width = int(std::trunc(b.size.width));
    for (int x = 0; x < width; ++x) {
        const int pixelX = std::min(int(x * from->scale()), pixelWidth - 1);
        const size_t at = (size_t(pixelRow) * pixelWidth + pixelX) * 4;
        // Raw byte values as components: the context clamps them, so any non-zero component
        // shows at full strength.
        CGContextSetRGBFillColor(context, bytes[at + 1], bytes[at + 2], bytes[at + 3], bytes[at]);
        CGContextFillRect(context, CGRectMake(x, lineY, 1, 0.5));
    }
    UIImage::Ptr image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}
