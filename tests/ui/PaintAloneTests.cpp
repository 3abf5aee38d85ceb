// Painting never waits on Qt's global thread pool (a preempted pool thread held whole frames), and
// the rounded clips painted without a clip path look as a clip path does.
#include "GlobalPoolHold.h"
#include "UITestCase.h"

#include "platform/ui/host/WindowHost.h"
#include "platform/ui/render/FrameRenderer.h"

#include <QGuiApplication>
#include <QScreen>

#include <QPainter>
#include <QPainterPath>

#include <chrono>
#include <cmath>

namespace {
class PaintAloneTests : public UITestCase {};

using namespace std::chrono_literals;

// A poster-like picture: quadrants and a diagonal, in the given format.
UIImage::Ptr picture(QSize size, QImage::Format format)
{
    // Drawn in ARGB32 whatever the requested format and then converted, so every format shows the
    // same picture: a blue field, a translucent red top-left quadrant and a 3-pixel black
    // diagonal.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(30, 140, 200));
    QPainter p(&image);
    p.fillRect(0, 0, size.width() / 2, size.height() / 2, QColor(220, 40, 40, 200));
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(0, 0, size.width(), size.height());
    p.end();
    // At scale 1, each image pixel is one point.
    return UIImage::imageWithQImage(image.convertToFormat(format), 1);
}

// A home cell: a rounded clipping card on a background, a poster overflowing it, a gradient and a
// title over it.
std::shared_ptr<UIView> card(CGRect frame, const UIImage::Ptr &poster)
{
    // The background, clipping and corner radius of 8 give the rounded clip these paint tests
    // exercise.
    auto cell = std::make_shared<UIView>(frame);
    cell->setBackgroundColor(UIColor::colorWithWhite(0.1, 1));
    cell->setClipsToBounds(true);
    cell->layer()->setCornerRadius(8);
    auto image = UIImageView::make(poster);
    // The poster overflows each edge by 10 points, so only the clip keeps it inside the rounded
    // card.
    image->setFrame(CGRectMake(-10, -10, frame.size.width + 20, frame.size.height + 20));
    image->setContentMode(UIViewContentMode::scaleAspectFill);
    cell->addSubview(image);
    // A shade over the bottom 80 points holds a gradient layer that runs from clear to black.
    auto shade = std::make_shared<UIView>(CGRectMake(0, frame.size.height - 80, frame.size.width, 80));
    auto gradient = CAGradientLayer::layer();
    gradient->setFrame(shade->bounds());
    gradient->setColors({UIColor::clearColor().CGColor(), UIColor::blackColor().CGColor()});
    shade->layer()->addSublayer(gradient);
    cell->addSubview(shade);
    auto title = UILabel::make(CGRectMake(8, frame.size.height - 30, frame.size.width - 16, 22));
    title->setText(QStringLiteral("فيلم السهرة"));
    title->setTextColor(UIColor::whiteColor());
    cell->addSubview(title);
    return cell;
}
} // namespace

// The hold itself: what Qt splits over its pool (an image under a clip path, a large translucent
// fill) is caught waiting, so a scene that passes below really painted alone.
TEST_F(PaintAloneTests, WorkHandedToQtsPoolIsCaught)
{
    QImage image(600, 900, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // A picture under an antialiased rounded clip path, and a translucent fill over the whole
    // image, must both be reported as waiting within 300 ms; an opaque fill must not be.
    EXPECT_FALSE(runsWithoutGlobalPool(
        [&] {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath rounded;
            rounded.addRoundedRect(20, 20, 500, 800, 16, 16);
            p.setClipPath(rounded);
            p.drawImage(0, 0, picture({600, 900}, QImage::Format_ARGB32_Premultiplied)->qImage());
        },
        300ms));
    EXPECT_FALSE(runsWithoutGlobalPool([&] { QPainter(&image).fillRect(image.rect(), QColor(0, 0, 0, 100)); }, 300ms));
    EXPECT_TRUE(runsWithoutGlobalPool([&] { QPainter(&image).fillRect(image.rect(), Qt::black); }));
}

TEST_F(PaintAloneTests, ScenesPaintWithoutWaitingOnQtsPool)
{
    // The scenes place cards at fractional positions such as 182.5 and 60.25, so some edges fall
    // between pixels.
    const CGRect cell = CGRectMake(10, 60, 182.5, 276);
    struct Scene {
        const char *name;
        std::function<void(UIWindow &)> build;
    } scenes[] = {
        {"rounded cards clipping posters",
         [&](UIWindow &w) {
             w.addSubview(card(cell, picture({365, 552}, QImage::Format_ARGB32_Premultiplied)));
             w.addSubview(card(CGRectMake(192.5, 60.25, 182.5, 276), picture({342, 513}, QImage::Format_RGB32)));
         }},
        {"posters in formats Qt does not blend directly",
         [&](UIWindow &w) {
             w.addSubview(card(cell, picture({365, 552}, QImage::Format_ARGB32)));
             w.addSubview(card(CGRectMake(192.5, 60, 182.5, 276), picture({342, 513}, QImage::Format_RGB888)));
         }},
        {"a card growing in, faded",
         [&](UIWindow &w) {
             auto c = card(cell, picture({365, 552}, QImage::Format_ARGB32_Premultiplied));
             w.addSubview(c);
             // The card starts scaled to 0.8 and at 0.8 opacity, then animates back. The render
             // happens after advance(0.13), within the 0.4-second animation.
             c->layer()->setTransform(CATransform3DMakeScale(0.8, 0.8, 1));
             c->layer()->setOpacity(0.8f);
             UIView::animateWithDuration(0.4, [c] {
                 c->layer()->setTransform(CATransform3DIdentity);
                 c->layer()->setOpacity(1.0f);
             });
             advance(0.13);
         }},
        {"a translucent dimming view and a rounded translucent panel",
         [&](UIWindow &w) {
             w.addSubview(card(cell, picture({365, 552}, QImage::Format_ARGB32_Premultiplied)));
             auto dim = std::make_shared<UIView>(w.bounds());
             dim->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
             w.addSubview(dim);
             auto panel = std::make_shared<UIView>(CGRectMake(20.5, 200.25, 300, 300));
             panel->setBackgroundColor(UIColor::colorWithWhite(1, 0.7));
             panel->layer()->setCornerRadius(14);
             w.addSubview(panel);
         }},
        {"a masked view and shadows",
         [&](UIWindow &w) {
             auto masked = card(cell, picture({365, 552}, QImage::Format_ARGB32_Premultiplied));
             auto shape = CALayer::layer();
             shape->setFrame(CGRectMake(0, 0, 120, 240));
             shape->setBackgroundColor(UIColor::blackColor().CGColor());
             // The mask is an opaque 120 by 240 layer, so only the card's top-left part is kept.
             masked->layer()->setMask(shape);
             w.addSubview(masked);
             auto alert = std::make_shared<UIView>(CGRectMake(40, 300, 295, 260));
             alert->setBackgroundColor(UIColor::whiteColor());
             alert->layer()->setCornerRadius(12);
             alert->layer()->setShadowOpacity(0.5f);
             alert->layer()->setShadowRadius(8);
             QPainterPath outline;
             outline.addRoundedRect(alert->bounds().toQt(), 12, 12);
             // The alert's shadow follows an explicit rounded path. The badge gives no path and
             // has no background of its own, only a red child.
             alert->layer()->setShadowPath(outline);
             w.addSubview(alert);
             auto badge = std::make_shared<UIView>(CGRectMake(200, 80, 150, 150));
             badge->layer()->setShadowOpacity(0.6f);
             badge->layer()->setShadowRadius(5);
             auto inner = std::make_shared<UIView>(CGRectMake(10, 10, 130, 130));
             inner->setBackgroundColor(UIColor::redColor());
             badge->addSubview(inner);
             w.addSubview(badge);
         }},
        {"fields with translucent borders",
         [&](UIWindow &w) {
             // One square-cornered field and one rounded field; the radius also places them 240
             // points apart.
             for (const CGFloat radius : {0.0, 6.0}) {
                 auto field = std::make_shared<UIView>(CGRectMake(20, 100 + radius * 40, 335, 200));
                 field->layer()->setBorderWidth(1.5);
                 field->layer()->setBorderColor(UIColor::colorWithWhite(0.5, 0.6).CGColor());
                 field->layer()->setCornerRadius(radius);
                 w.addSubview(field);
             }
         }},
        {"a tinted icon",
         [&](UIWindow &w) {
             auto icon = UIImageView::make(picture({300, 300}, QImage::Format_ARGB32));
             icon->setFrame(CGRectMake(20, 100, 300, 300));
             icon->layer()->setContentsTint(QColor(255, 200, 0));
             w.addSubview(icon);
         }},
    };
    for (const Scene &s : scenes) {
        SCOPED_TRACE(s.name);
        // Reset before each scene, so each scene is built into a fresh window.
        UIWindow::resetForTesting();
        auto window = makeWindow();
        window->setBackgroundColor(UIColor::whiteColor());
        s.build(*window);
        QImage shot;
        // Rendered at scale 2 inside the hold; a null image would mean nothing was produced.
        EXPECT_TRUE(runsWithoutGlobalPool([&] { shot = UIRenderer::renderWindow(window, 2); }));
        EXPECT_FALSE(shot.isNull());
    }
}

// The window host's frames: full ones, and partial ones of several rectangles.
TEST_F(PaintAloneTests, FramesPaintWithoutWaitingOnQtsPool)
{
    auto window = makeWindow();
    window->setBackgroundColor(UIColor::whiteColor());
    auto left = card(CGRectMake(0, 60, 182.5, 276), picture({365, 552}, QImage::Format_ARGB32_Premultiplied));
    auto right = card(CGRectMake(192.5, 400, 182.5, 276), picture({365, 552}, QImage::Format_RGB32));
    window->addSubview(left);
    window->addSubview(right);
    FrameRenderer renderer;
    const auto frames = [&] {
        // The first render is a full frame, which gives the renderer a frame to update in part.
        renderer.render(window, 2);
        // Two far-apart changes: a partial frame of two rectangles.
        left->setBackgroundColor(UIColor::redColor());
        right->setBackgroundColor(UIColor::blueColor());
        // The two cards share no area, so their changes must stay two separate rectangles.
        EXPECT_EQ(renderer.render(window, 2).rectCount(), 2);
    };
    EXPECT_TRUE(runsWithoutGlobalPool(frames)) << "a frame waited on Qt's thread pool";
    // The partly updated frame must equal a full render of the same window.
    EXPECT_EQ(renderer.frame(), UIRenderer::renderWindow(window, 2));
}

// A rounded clip, and a rounded background without one, look as Qt's antialiased clip path
// paints them: the same pixels inside and outside the curve, and along it within a little.
TEST_F(PaintAloneTests, RoundedCornersLookAsAClipPathDoes)
{
    struct Case {
        CGRect frame;
        CGFloat radius, scale;
        bool clips;
        QColor fill;
        int along; // the most a pixel along the outline may differ
    } cases[] = {
        {{20, 30, 140, 90}, 8, 2, true, Qt::red, 48},
        // Between pixels: the edges move to whole pixels, half a pixel at most.
        {{20.25, 30.5, 140, 90}, 8, 2, true, Qt::red, 170},
        {{20, 30, 140, 90}, 30, 1, true, Qt::red, 48},
        {{20, 30, 140, 90}, 45, 2, true, Qt::red, 48}, // a pill: the radius is half the height
        {{20, 30, 140, 90}, 12, 2, false, QColor(0, 0, 255, 140), 48}, // a translucent background only
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " scale " << c.scale << " x " << c.frame.origin.x);
        auto root = std::make_shared<UIView>(CGRectMake(0, 0, 200, 160));
        root->setBackgroundColor(UIColor::whiteColor());
        auto rounded = std::make_shared<UIView>(c.frame);
        rounded->layer()->setCornerRadius(c.radius);
        rounded->setClipsToBounds(c.clips);
        if (c.clips) {
            // A child overflowing every edge shows only inside the curve.
            auto child = std::make_shared<UIView>(CGRectMake(-20, -20, c.frame.size.width + 40, c.frame.size.height + 40));
            child->setBackgroundColor(UIColor(c.fill));
            rounded->addSubview(child);
        } else {
            rounded->setBackgroundColor(UIColor(c.fill));
        }
        root->addSubview(rounded);
        QImage shown;
        EXPECT_TRUE(runsWithoutGlobalPool([&] { shown = UIRenderer::renderView(root, c.scale); }));

        // The reference is the same rounded rectangle, filled through Qt's antialiased path at the
        // same scale over white.
        QImage expected(shown.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(c.scale, c.scale);
        QPainterPath shape;
        shape.addRoundedRect(c.frame.toQt(), c.radius, c.radius);
        p.fillPath(shape, c.fill);
        p.end();

        // far takes the largest channel difference away from the outline, and along takes the
        // largest on it; alpha is not compared.
        int far = 0, along = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b))});
                // A pixel is on the outline when any of its four neighbours in the reference
                // differs. Neighbours are clamped at the image edge, so a border pixel compares
                // with itself there.
                const bool edge = b != expected.pixel(std::max(0, x - 1), y)
                                  || b != expected.pixel(std::min(shown.width() - 1, x + 1), y)
                                  || b != expected.pixel(x, std::max(0, y - 1))
                                  || b != expected.pixel(x, std::min(shown.height() - 1, y + 1));
                if (edge)
                    along = std::max(along, d);
                else
                    far = std::max(far, d);
            }
        // Two levels allow for rounding away from the curve.
        EXPECT_LE(far, 2);
        EXPECT_LE(along, c.along);
    }
}

// What the desktop window shows: the frame, drawn at the window's pixels.
TEST_F(PaintAloneTests, TheWindowShowsItsFrameWithoutWaitingOnQtsPool)
{
    auto window = makeWindow();
    window->setBackgroundColor(UIColor::whiteColor());
    window->addSubview(card(CGRectMake(0, 60, 182.5, 276), picture({365, 552}, QImage::Format_ARGB32_Premultiplied)));
    WindowHost host(window);
    QImage shown;
    const auto show = [&] {
        host.show();
        // Events are processed up to 20 times until the host is exposed; then a paint is requested
        // and processed before the screen is grabbed.
        for (int i = 0; i < 20 && !host.isExposed(); ++i)
            QCoreApplication::processEvents();
        host.requestUpdate();
        QCoreApplication::processEvents();
        shown = host.screen()->grabWindow(host.winId()).toImage();
    };
    EXPECT_TRUE(runsWithoutGlobalPool(show)) << "the window's paint waited on Qt's thread pool";
    // The grabbed image must match the window's 375 by 667 size.
    ASSERT_EQ(shown.size(), QSize(375, 667));
    // (300, 600) lies outside the card, on the white window.
    EXPECT_EQ(shown.pixelColor(300, 600), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(90, 200), QColor(30, 140, 200)) << "the card's poster, seen at the window's scale";
}
