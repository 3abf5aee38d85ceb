#include "AppTestCase.h"

#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/render/UIRenderer.h"
#include "views/GlitchLabel.h"
#include "views/GradientView.h"

#include <QDir>

// A screen as the app composes it: a poster under a gradient that fades it into the black page,
// and a glitching title.
TEST(ScreenTest, GlitchTitleOverAGradientPoster)
{
    auto screen = UIView::make(CGRectMake(0, 0, 375, 667));
    screen->setBackgroundColor(UIColor::blackColor());

    auto poster = std::make_shared<UIImageView>(CGRectMake(0, 0, 375, 420));
    poster->setImage(UIImage::imageWithQImage([] {
        QImage image(375, 420, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(40 + x / 3, 90 + y / 8, 170));
        return image;
    }()));
    screen->addSubview(poster);
    auto fade = std::make_shared<GradientView>(CGRectMake(0, 120, 375, 300));
    screen->addSubview(fade);

    auto title = GlitchLabel::make(CGRectMake(37, 440, 300, 60));
    title->setText("Mirvo");
    title->setFont(UIFont::boldSystemFontOfSize(44));
    title->setRandomSource([] { return 0xFFFFFFFFu; }); // a glitch frame, the scan line at the bottom
    title->phase = 0.25;                               // the widest shift of the cycle
    screen->addSubview(title);

    const QImage shot = UIRenderer::renderView(screen).convertToFormat(QImage::Format_ARGB32);
    const QString dir = qEnvironmentVariable("MIRVO_SCREENSHOTS", QDir::tempPath());
    UIRenderer::savePNG(shot, dir + "/views-glitch-gradient.png");
    const double s = shot.width() / 375.0;
    auto at = [&](double x, double y) { return shot.pixelColor(int(x * s), int(y * s)); };

    const QColor top = at(180, 60);
    EXPECT_NEAR(top.red(), 100, 2) << "the poster's top shows untouched";
    EXPECT_NEAR(top.green(), 97, 2);
    EXPECT_EQ(top.blue(), 170);
    EXPECT_EQ(at(180, 415), QColor(0, 0, 0)) << "black from 80 % of the gradient down";
    // The title: three colour copies side by side; somewhere in the glyphs all three are present.
    bool red = false, green = false, blue = false;
    for (int y = int(445 * s); y < int(495 * s); ++y)
        for (int x = int(37 * s); x < int(337 * s); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red |= c.red() > 200 && c.green() < 60 && c.blue() < 60;
            green |= c.green() > 200 && c.red() < 60 && c.blue() < 60;
            blue |= c.blue() > 200 && c.red() < 60 && c.green() < 60;
        }
    EXPECT_TRUE(red && green && blue);
}
