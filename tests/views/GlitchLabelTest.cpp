/*
 * Tests GlitchLabel, a label that draws shifted colour copies of its text with optional scan
 * lines. The tests replace its random source with fixed sequences and record the shifts each drawn
 * frame requests. RecordingGlitchLabel intercepts combinedImage to log the three per-colour
 * offsets before drawing as usual. sequence feeds chosen raw 32-bit values, and drawFrame runs one
 * draw into an offscreen context. A separate test compares the lightenBlend helper with QPainter's
 * lighten mode.
 */
#include "AppTestCase.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/core/UIGraphics.h"
#include "platform/ui/render/UIRenderer.h"
#include "platform/ui/storyboard/NibLoader.h"
#include "views/GlitchLabel.h"
#include "views/LightenBlend.h"
#include "views/ViewClasses.h"

#include <QPainter>

#include <QJsonObject>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Records the shifts each frame asks for.
class RecordingGlitchLabel : public GlitchLabel {
public:
    using GlitchLabel::GlitchLabel;
    // Logs the three shifts of each frame, then draws exactly as the base class would, so
    // recording leaves the drawn result unchanged.
    UIImage::Ptr combinedImage(double r, double g, double b) override
    {
        shifts.push_back({r, g, b});
        return GlitchLabel::combinedImage(r, g, b);
    }
    std::vector<std::array<double, 3>> shifts;
};

// A fixed sequence of raw random numbers, repeating its last one.
GlitchLabel::RandomSource sequence(std::vector<std::uint32_t> values)
{
    // The counter lives in a shared_ptr, so every copy of the returned function advances one
    // shared position.
    auto i = std::make_shared<size_t>(0);
    return [values, i] {
        // Past the end the last value repeats, so {0, kMax} yields 0 once and then kMax on every
        // later call.
        const std::uint32_t v = values[std::min(*i, values.size() - 1)];
        ++*i;
        return v;
    };
}

// The largest raw value, which the tests use as the top of the random range, with 0 as the bottom
// and kMax / 2 or kMax / 3 in between.
constexpr std::uint32_t kMax = 0xFFFFFFFFu;

// One frame drawn into a bitmap as the drawing pass would.
void drawFrame(GlitchLabel &label)
{
    // The image made here is thrown away; only what the draw does to the label, such as its
    // recorded shifts and globalAlpha, is checked.
    UIGraphicsBeginImageContextWithOptions(label.bounds().size, false, 0);
    label.drawTextInRect(label.bounds());
    UIGraphicsEndImageContext();
}

bool isTransparent(const UIImage::Ptr &image)
{
    // A missing image counts as transparent, so a null result from scanlineImage also passes.
    if (!image)
        return true;
    const QImage pixels = image->qImage();
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if (qAlpha(pixels.pixel(x, y)) != 0)
                return false;
    return true;
}

} // namespace

class GlitchLabelTest : public AppTestCase {
protected:
    std::shared_ptr<RecordingGlitchLabel> makeLabel(const QString &text = "Mirvo")
    {
        // Every test that calls makeLabel gets a 300 by 60 label in a 40-point bold system font.
        auto label = std::make_shared<RecordingGlitchLabel>(CGRectMake(0, 0, 300, 60));
        label->setText(text);
        label->setFont(UIFont::boldSystemFontOfSize(40));
        return label;
    }
};

TEST_F(GlitchLabelTest, StartsWithTheDefaultsAndTakesStoryboardSettings)
{
    registerViewClasses();
    auto made = NSClassRegistry::make("GlitchLabel", "UILabel");
    auto label = std::dynamic_pointer_cast<GlitchLabel>(made);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->amplitudeBase, 2.0);
    EXPECT_EQ(label->amplitudeRange, 1.0);
    EXPECT_EQ(label->glitchAmplitude, 10.0);
    EXPECT_EQ(label->glitchThreshold, 0.9);
    EXPECT_EQ(label->alphaMin, 0.8);
    EXPECT_TRUE(label->glitchEnabled);
    EXPECT_TRUE(label->drawScanline);
    EXPECT_EQ(label->blendMode, CGBlendMode::lighten);
    EXPECT_EQ(label->channel, 0);
    EXPECT_EQ(label->amplitude, 2.5);
    EXPECT_EQ(label->phase, 0.9);
    EXPECT_EQ(label->phaseStep, 0.05);
    EXPECT_EQ(label->globalAlpha, 0.8);

    // The JSON gives amplitudeBase as an integer, which is read into the double field as 4.0.
    NibLoader::applyProperties(*label, "GlitchLabel",
                               QJsonObject{{"glitchThreshold", 0.5}, {"drawScanline", false},
                                           {"amplitudeBase", 4}},
                               NibContext{});
    EXPECT_EQ(label->glitchThreshold, 0.5);
    EXPECT_FALSE(label->drawScanline);
    EXPECT_EQ(label->amplitudeBase, 4.0);
}

TEST_F(GlitchLabelTest, TicksThirtyTimesASecondCyclingChannelsAndRestsWhileTracking)
{
    auto label = makeLabel();
    // The first amplitude draw sees 0 and later ones see kMax, so the first turn gives base + 0
    // and the last gives base + range.
    label->setRandomSource(sequence({0, kMax}));
    std::vector<int> channels;
    std::vector<double> amplitudes;
    int last = label->channel;
    // 3 ticks to the first turn, then one every 20: the seventh turn comes at tick 123.
    for (int tick = 1; tick <= 123; ++tick) {
        advance(1.0 / 30);
        ASSERT_GE(label->phase, 0.0);
        ASSERT_LE(label->phase, 1.0);
        if (label->channel != last) {
            EXPECT_TRUE(tick == 3 || (tick - 3) % 20 == 0) << "turn at tick " << tick;
            channels.push_back(label->channel);
            amplitudes.push_back(label->amplitude);
            last = label->channel;
        }
    }
    EXPECT_EQ(channels, (std::vector<int>{1, 2, 0, 1, 2, 0, 1}));
    EXPECT_EQ(amplitudes.front(), 2.0) << "base + range x 0";
    EXPECT_EQ(amplitudes.back(), 3.0) << "base + range x 1";
    EXPECT_TRUE(label->layer()->needsDisplay());

    const double phase = label->phase;
    // Pushing the tracking mode for a full simulated second must freeze the phase; after popping
    // it, one tick moves the phase again.
    NSRunLoop::mainRunLoop().pushMode(UITrackingRunLoopMode);
    advance(1.0);
    EXPECT_EQ(label->phase, phase) << "a dragged scroll view pauses the label";
    NSRunLoop::mainRunLoop().popMode();
    advance(1.0 / 30);
    EXPECT_NE(label->phase, phase);
}

TEST_F(GlitchLabelTest, ShiftsFollowTheChannelTableAndTheThreshold)
{
    struct Case {
        int channel;
        double threshold;
        double originX;
        std::array<double, 3> expected; // with d = amplitude x sin(pi/2) = 2.5
    };
    // Phase 0.25 gives an angle of π/2 and a sine of 1, so the normal shift equals the amplitude,
    // 2.5, and the glitch shift is 25.
    const double d = 2.5, g = 25.0;
    // Threshold 2 can never be reached by a random value in [0, 1], while threshold 0 is reached
    // by every value. Each channel puts 0 on a different colour. With x = 7.9 the base is 7,
    // giving 7 + 25 = 32, 7 - 25 = -18 and 7.
    const Case cases[] = {
        {0, 2.0, 0, {0, d, -d}},    // above 1: never glitches
        {1, 2.0, 0, {d, -d, 0}},
        {2, 2.0, 0, {-d, 0, d}},
        {0, 0.0, 0, {0, g, -g}},    // 0: every frame glitches, ten times as far
        {1, 0.0, 7.9, {7 + g, 7 - g, 7}}, // the base is the bounds' x, truncated
    };
    for (const Case &c : cases) {
        auto label = makeLabel();
        // Every draw in these cases sees a random value of about 0.5.
        label->setRandomSource(sequence({kMax / 2}));
        label->channel = c.channel;
        label->phase = 0.25;
        label->glitchThreshold = c.threshold;
        label->setBounds(CGRectMake(c.originX, 0, 300, 60));
        drawFrame(*label);
        ASSERT_EQ(label->shifts.size(), 1u);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(label->shifts[0][i], c.expected[i], 1e-9)
                << "channel " << c.channel << " threshold " << c.threshold << " colour " << i;
    }
}

TEST_F(GlitchLabelTest, ZeroPhasesLeaveTheCopiesOnEachOtherAndAlphaFollowsAlphaMin)
{
    // Phases 0 and 0.5 give angles 0 and π, whose sines are 0, so every shift is 0 even though
    // kMax makes the frame glitch.
    for (double phase : {0.0, 0.5}) {
        auto label = makeLabel();
        label->setRandomSource(sequence({kMax})); // glitches and maximal alpha
        label->phase = phase;
        drawFrame(*label);
        for (double shift : label->shifts.at(0))
            EXPECT_NEAR(shift, 0.0, 1e-12);
        EXPECT_EQ(label->globalAlpha, 1.0);
    }
    auto label = makeLabel();
    // A random 0 leaves globalAlpha at alphaMin, 0.8, while kMax gave 1.0. With alphaMin raised to
    // 1, a value a third of the way up also gives 1.0.
    label->setRandomSource(sequence({0}));
    drawFrame(*label);
    EXPECT_EQ(label->globalAlpha, 0.8);
    label->alphaMin = 1;
    label->setRandomSource(sequence({kMax / 3}));
    drawFrame(*label);
    EXPECT_EQ(label->globalAlpha, 1.0);
}

TEST_F(GlitchLabelTest, DisabledLabelDrawsLikeAPlainLabel)
{
    auto glitch = makeLabel("Mirvo");
    glitch->glitchEnabled = false;
    auto plain = UILabel::make(CGRectMake(0, 0, 300, 60));
    plain->setText("Mirvo");
    plain->setFont(UIFont::boldSystemFontOfSize(40));
    // The two renders must match pixel for pixel, and no combined image may be requested.
    EXPECT_EQ(UIRenderer::renderView(glitch), UIRenderer::renderView(plain));
    EXPECT_TRUE(glitch->shifts.empty());
    advance(1.0 / 30);
    // The timer keeps marking the layer for display even while glitching is off.
    EXPECT_TRUE(glitch->layer()->needsDisplay()) << "still redraws every tick";
}

TEST_F(GlitchLabelTest, EmptyLabelShowsNothingAndEmptyBoundsDrawNothing)
{
    auto label = makeLabel("");
    // Empty text with shifts of 3 and -3 still returns an image, but one with no visible pixel,
    // and its scan line is empty too.
    const UIImage::Ptr combined = label->combinedImage(0, 3, -3);
    ASSERT_TRUE(combined);
    EXPECT_TRUE(isTransparent(combined));
    EXPECT_TRUE(isTransparent(label->scanlineImage(combined)));

    auto empty = makeLabel("Mirvo");
    // With zero-sized bounds, drawing must return without error and combinedImage gives null
    // instead of an empty image.
    empty->setBounds(CGRectZero);
    drawFrame(*empty); // must not crash
    EXPECT_FALSE(empty->combinedImage(0, 0, 0));
}

TEST_F(GlitchLabelTest, TextImagesFollowTheBoundsOrigin)
{
    // The text is drawn at the rectangle's origin: moving the bounds moves the text in the image,
    // also after an image of the old bounds was made.
    auto moved = makeLabel();
    const UIImage::Ptr before = moved->textImage(UIColor::redColor(), moved->bounds());
    moved->setBounds(CGRectMake(20, 0, 300, 60));
    const UIImage::Ptr after = moved->textImage(UIColor::redColor(), moved->bounds());
    auto fresh = makeLabel();
    fresh->setBounds(CGRectMake(20, 0, 300, 60));
    const UIImage::Ptr expected = fresh->textImage(UIColor::redColor(), fresh->bounds());
    ASSERT_TRUE(before && after && expected);
    // after differs from before and equals the image of a label that had the moved bounds from the
    // start, so an image made for the old bounds is not reused.
    EXPECT_NE(after->qImage(), before->qImage());
    EXPECT_EQ(after->qImage(), expected->qImage());
}

TEST_F(GlitchLabelTest, ScanLineCopiesTheSourceRowAndTakesTheLastRowForOne)
{
    auto label = makeLabel();
    label->setBounds(CGRectMake(0, 0, 4, 10));
    // Only the last row of the source has colour: red over the left half, blue over the right.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(4, 10), false, 0);
    UIColor::redColor().setFill();
    UIRectFill(CGRectMake(0, 9, 2, 1));
    UIColor::colorWithRed(0, 0, 0.2, 0.2).setFill(); // faint: still full strength on the line
    UIRectFill(CGRectMake(2, 9, 2, 1));
    const UIImage::Ptr source = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();

    // kMax gives row floor(10 × 1) = 10, one past the 10-row source, and the expected colours show
    // the scan line takes the last row, y = 9, instead.
    label->setRandomSource(sequence({kMax, 0})); // row = floor(10 x 1) = 10: past the end
    const UIImage::Ptr line = label->scanlineImage(source);
    ASSERT_TRUE(line);
    const QImage pixels = line->qImage().convertToFormat(QImage::Format_ARGB32);
    const double s = line->scale();
    // The red half and the faint blue half both come out fully opaque on the line, sampled 0.5 and
    // 3.5 points across.
    EXPECT_EQ(pixels.pixelColor(int(0.5 * s), 0), QColor(255, 0, 0));
    EXPECT_EQ(pixels.pixelColor(int(3.5 * s), 0), QColor(0, 0, 255));
    // The image is transparent halfway down, at 5 points, so the line covers only the top half
    // point.
    EXPECT_EQ(qAlpha(pixels.pixel(0, int(5 * s))), 0) << "only a half-point line is drawn";
}

TEST(LightenBlendTest, MatchesThePaintersLightenOnPartlyCoveredPixels)
{
    // Overlapping soft shapes in several colours, partly transparent, on a partly covered base.
    auto shapes = [](QColor a, QColor b) {
        QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(a);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(4, 4, 40, 30));
        p.setBrush(b);
        p.drawEllipse(QRectF(20, 14, 40, 30));
        return image;
    };
    // Both images mix partial alpha with antialiased edges, so the comparison covers premultiplied
    // blending and not only opaque pixels.
    const QImage base = shapes(QColor(200, 30, 90, 160), QColor(20, 200, 40, 255));
    const QImage src = shapes(QColor(255, 0, 0), QColor(40, 60, 250, 120));
    for (double opacity : {1.0, 0.8}) {
        // Offsets -7, 0 and 9 clip the source on the left, not at all, and on the right, each with
        // the same 3-pixel downward shift.
        for (int dx : {-7, 0, 9}) {
            QImage expected = base;
            QPainter p(&expected);
            p.setCompositionMode(QPainter::CompositionMode_Lighten);
            p.setOpacity(opacity);
            p.drawImage(QPoint(dx, 3), src);
            p.end();
            QImage actual = base;
            lightenBlend(actual, src, dx, 3, opacity);
            int worst = 0;
            for (int y = 0; y < base.height(); ++y)
                for (int x = 0; x < base.width(); ++x) {
                    const QRgb e = expected.pixel(x, y), a = actual.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(e) - qRed(a)), std::abs(qGreen(e) - qGreen(a)),
                                      std::abs(qBlue(e) - qBlue(a)), std::abs(qAlpha(e) - qAlpha(a))});
                }
            // A difference of up to 3 per channel allows for rounding between the two blend paths.
            EXPECT_LE(worst, 3) << "opacity " << opacity << " dx " << dx;
        }
    }
}
