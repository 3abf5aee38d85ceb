#pragma once

#include "platform/ui/controls/UILabel.h"

#include "platform/foundation/RunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The label's settings and cycle state, in a base listed before the label: base classes are
// built in order, so these defaults are in place before the platform label's constructor runs.
// The storyboard's key-value settings (the first seven) replace them afterwards.
struct GlitchFields {
    double amplitudeBase = 2.0;
    double amplitudeRange = 1.0;
    double glitchAmplitude = 10.0;
    double glitchThreshold = 0.9;
    double alphaMin = 0.8;
    bool glitchEnabled = true;
    bool drawScanline = true;
    CGBlendMode blendMode = CGBlendMode::lighten;
    int channel = 0;
    double amplitude = 2.5;
    double phase = 0.9;
    double phaseStep = 0.05;
    double globalAlpha = 0.8;
};

// A label whose text shakes in three colour copies, flickers and shows a scan line: redrawn
// thirty times a second by a timer in the run loop's default mode (so it rests while a scroll
// view is dragged). The timer holds the label: once made, a label ticks for the life of the
// process.
class GlitchLabel : public GlitchFields, public UILabel {
public:
    // Uniform 32-bit random integers; the platform's source unless a test sets another.
    using RandomSource = std::function<std::uint32_t()>;

    static std::shared_ptr<GlitchLabel> make(const CGRect &frame = CGRectZero)
    {
        return std::make_shared<GlitchLabel>(frame);
    }
    explicit GlitchLabel(const CGRect &frame = CGRectZero);
    ~GlitchLabel() override;

    void tick();
    void drawTextInRect(const CGRect &rect) override;

    virtual UIImage::Ptr textImage(const UIColor &color, const CGRect &rect) const;
    virtual UIImage::Ptr combinedImage(double redOffset, double greenOffset, double blueOffset);
    virtual UIImage::Ptr scanlineImage(const UIImage::Ptr &from);

    void setRandomSource(RandomSource source) { random_ = std::move(source); }

    // Storyboard setters of the seven settable fields.
    void setAmplitudeBase(double v) { amplitudeBase = v; }
    void setAmplitudeRange(double v) { amplitudeRange = v; }
    void setGlitchAmplitude(double v) { glitchAmplitude = v; }
    void setGlitchThreshold(double v) { glitchThreshold = v; }
    void setAlphaMin(double v) { alphaMin = v; }
    void setGlitchEnabled(bool v) { glitchEnabled = v; }
    void setDrawScanline(bool v) { drawScanline = v; }

private:
    // In [0, 1], both ends included.
    double uniform();

    RandomSource random_;
    // The text's coverage, drawn once in white while text, font and rectangle stay the same;
    // each colour's text image is tinted from it once and kept with it (laying text out three
    // times a frame would cost most of the frame). The rectangle's origin counts too: the text is
    // drawn at it.
    struct TextMask {
        QString text, fontName;
        CGFloat pointSize = 0, scale = 0;
        CGRect rect;
        QImage coverage;
        // The coverage tinted, by colour: the same three each frame.
        std::vector<std::pair<QRgb, UIImage::Ptr>> tinted;
    };
    mutable TextMask mask_;
    // The three copies composited, reused from frame to frame.
    QImage combined_;
    // Only for a label that never got a shared owner (the timer could not hold it): its
    // destructor stops the timer.
    std::weak_ptr<NSTimer> timer_;
};
