#include "UITestCase.h"

#include <QPainter>

#include <cmath>

namespace {
class PaintTests : public UITestCase {};

bool isRed(const QColor &c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60 && c.alpha() > 200;
}

// The height of the red run in one pixel column.
int redRun(const QImage &img, int x)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        n += isRed(img.pixelColor(x, y)) ? 1 : 0;
    return n;
}

TEST_F(PaintTests, PerspectiveRotationPaintsOnTheTurnedPlane)
{
    auto root = UIView::make(CGRectMake(0, 0, 300, 200));
    root->setBackgroundColor(UIColor::whiteColor());
    auto card = UIView::make(CGRectMake(100, 50, 100, 100));
    card->setBackgroundColor(UIColor::redColor());
    root->addSubview(card);
    CATransform3D t = CATransform3DIdentity;
    t.m34 = -1.0 / 300;
    card->layer()->setTransform(CATransform3DRotate(t, M_PI / 4, 0, 1, 0));

    const QImage img = UIRenderer::renderView(root, 1);
    // Turned about its vertical centre line: narrower than 100, centred at x = 150, and the
    // edge coming towards the viewer is taller than the one going away.
    int left = -1, right = -1;
    for (int x = 0; x < img.width(); ++x)
        if (isRed(img.pixelColor(x, 100))) {
            if (left < 0)
                left = x;
            right = x;
        }
    ASSERT_GE(left, 0);
    EXPECT_LT(right - left, 90);
    EXPECT_GT(right - left, 50);
    EXPECT_NEAR((left + right) / 2.0, 150, 8);
    EXPECT_TRUE(isRed(img.pixelColor(150, 100)));
    EXPECT_EQ(redRun(img, 150), 100); // the centre line stays in the screen plane
    EXPECT_NE(redRun(img, left + 2), redRun(img, right - 2));
    EXPECT_GT(std::abs(redRun(img, left + 2) - redRun(img, right - 2)), 10);

    // Turned past 90 degrees about a vertical axis, the layer faces away: the back face shows
    // (mirrored); a layer with a corner behind the eye is not painted at all.
    card->layer()->setTransform(CATransform3DMakeTranslation(0, 0, 400));
    t = CATransform3DIdentity;
    t.m34 = -1.0 / 300;
    card->layer()->setTransform(CATransform3DConcat(CATransform3DMakeTranslation(0, 0, 400), t));
    const QImage behind = UIRenderer::renderView(root, 1);
    EXPECT_FALSE(isRed(behind.pixelColor(150, 100)));
}

TEST_F(PaintTests, GroupedOpacityDoesNotLetChildrenShowThroughEachOther)
{
    auto root = UIView::make(CGRectMake(0, 0, 100, 100));
    root->setBackgroundColor(UIColor::whiteColor());
    auto group = UIView::make(CGRectMake(0, 0, 100, 100));
    group->setAlpha(0.5);
    auto below = UIView::make(CGRectMake(0, 0, 60, 100));
    below->setBackgroundColor(UIColor::blueColor());
    auto above = UIView::make(CGRectMake(40, 0, 60, 100));
    above->setBackgroundColor(UIColor::redColor());
    group->addSubview(below);
    group->addSubview(above);
    root->addSubview(group);

    const QImage img = UIRenderer::renderView(root, 1);
    const QColor overlap = img.pixelColor(50, 50);
    const QColor redOnly = img.pixelColor(90, 50);
    // Where they overlap only the red child shows, at half strength over white, like red alone.
    EXPECT_NEAR(overlap.red(), redOnly.red(), 2);
    EXPECT_NEAR(overlap.blue(), redOnly.blue(), 2);
    EXPECT_NEAR(overlap.red(), 255, 2);
    EXPECT_NEAR(overlap.green(), 128, 3);
}

TEST_F(PaintTests, GroupedOpacityKeepsWhatPaintsOutsideTheGroupsBounds)
{
    // A faded group is painted through an image of its own extent only: what its children, their
    // transforms and an image larger than its view paint outside the group's bounds still shows.
    auto root = UIView::make(CGRectMake(0, 0, 200, 200));
    root->setBackgroundColor(UIColor::whiteColor());
    auto group = UIView::make(CGRectMake(20, 20, 40, 40));
    group->setAlpha(0.5);
    root->addSubview(group);
    auto outside = UIView::make(CGRectMake(100, 100, 20, 20)); // beyond the group's bounds
    outside->setBackgroundColor(UIColor::redColor());
    group->addSubview(outside);
    auto holder = UIView::make(CGRectMake(0, 0, 40, 40));
    auto grown = UIView::make(CGRectMake(30, 0, 10, 10)); // scaled up across the group's edge
    grown->setBackgroundColor(UIColor::redColor());
    grown->layer()->setTransform(CATransform3DMakeScale(4, 4, 1));
    holder->addSubview(grown);
    group->addSubview(holder);
    QImage big(60, 20, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::red);
    auto wide = UIImageView::make(UIImage::imageWithQImage(big, 1));
    wide->setFrame(CGRectMake(0, 30, 10, 10));
    wide->setContentMode(UIViewContentMode::center); // 25 points out on either side
    group->addSubview(wide);

    const QImage img = UIRenderer::renderView(root, 2);
    const struct {
        const char *what;
        int x, y; // points in root
    } cases[] = {{"child outside", 130, 130}, {"scaled child", 70, 25}, {"large image, left", 2, 55},
                 {"large image, right", 50, 55}};
    for (const auto &c : cases) {
        const QColor px = img.pixelColor(c.x * 2, c.y * 2);
        EXPECT_NEAR(px.red(), 255, 2) << c.what;
        EXPECT_NEAR(px.green(), 128, 3) << c.what;
    }
    EXPECT_EQ(img.pixelColor(170 * 2, 170 * 2), QColor(Qt::white));
}

TEST_F(PaintTests, GradientLayerPaintsColoursAtTheirLocations)
{
    struct GradientHost : UIView {
        using UIView::UIView;
        CALayerClass layerClass() const override { return CAGradientLayer::layerClass(); }
    };
    auto view = std::make_shared<GradientHost>(CGRectMake(0, 0, 10, 100));
    auto gradient = std::dynamic_pointer_cast<CAGradientLayer>(view->layer());
    ASSERT_TRUE(gradient); // backed by a gradient layer from creation
    gradient->setColors({UIColor::clearColor().CGColor(), UIColor::blackColor().CGColor()});
    gradient->setLocations({0.0, 0.8});

    QImage img = UIRenderer::renderView(view, 1);
    EXPECT_LT(img.pixelColor(5, 0).alpha(), 8);
    EXPECT_EQ(img.pixelColor(5, 85).alpha(), 255);
    EXPECT_EQ(img.pixelColor(5, 99).alpha(), 255);
    EXPECT_NEAR(img.pixelColor(5, 40).alphaF(), 0.5, 0.03);

    // Without locations the colours spread evenly: half transparent at mid-height.
    gradient->setLocations({});
    img = UIRenderer::renderView(view, 1);
    EXPECT_NEAR(img.pixelColor(5, 50).alphaF(), 0.5, 0.03);
    EXPECT_LT(img.pixelColor(5, 99).alphaF(), 1.0);
}

TEST_F(PaintTests, ArabicTextRendersRightToLeftInTheKufiFont)
{
    const UIFont kufi = UIFont::fontWithName(QStringLiteral("Droid Arabic Kufi"), 17);
    EXPECT_EQ(kufi.fontName(), QStringLiteral("Droid Arabic Kufi"));
    EXPECT_EQ(kufi.familyName(), QStringLiteral("Noto Kufi Arabic"));
    EXPECT_EQ(UIFont::fontWithName(QStringLiteral("No Such Font"), 12).pointSize(), 12);

    // "ab" in Arabic letters followed by a long word: in right-to-left order the short word sits at
    // the right edge, so the right part of the label is inked and (with natural alignment) the
    // text hugs the right side.
    auto label = UILabel::make(CGRectMake(0, 0, 300, 40));
    label->setFont(kufi);
    label->setText(QStringLiteral("أفلام عربية"));
    const QImage img = UIRenderer::renderView(label, 2);
    int firstInk = -1, lastInk = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixelColor(x, y).alpha() > 128) {
                if (firstInk < 0)
                    firstInk = x;
                lastInk = x;
                break;
            }
    ASSERT_GE(firstInk, 0) << "nothing drawn";
    EXPECT_GT(lastInk, img.width() - 10);
    EXPECT_GT(firstInk, img.width() / 3);

    // Word order: the first word ("أفلام") is drawn to the right of the second.
    auto first = UILabel::make(CGRectMake(0, 0, 300, 40));
    first->setFont(kufi);
    first->setTextAlignment(NSTextAlignment::left);
    first->setText(QStringLiteral("أفلام"));
    const CGFloat firstWidth = first->intrinsicContentSize().width;
    const CGFloat allWidth = label->intrinsicContentSize().width;
    EXPECT_GT(allWidth, firstWidth);
    // In the full label the rightmost firstWidth points hold the first word: compare its ink with
    // the first word drawn alone at the right edge.
    first->setTextAlignment(NSTextAlignment::right);
    const QImage alone = UIRenderer::renderView(first, 2);
    int same = 0, inked = 0;
    for (int x = img.width() - int(firstWidth * 2) + 4; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y) {
            const bool a = img.pixelColor(x, y).alpha() > 128, b = alone.pixelColor(x, y).alpha() > 128;
            inked += b ? 1 : 0;
            same += (a && b) ? 1 : 0;
        }
    ASSERT_GT(inked, 50);
    EXPECT_GT(double(same) / inked, 0.9);
}

TEST_F(PaintTests, MaskLayerShapesWhatShows)
{
    auto v = UIView::make(CGRectMake(0, 0, 100, 20));
    v->setBackgroundColor(UIColor::redColor());
    auto mask = CALayer::layer();
    mask->setFrame(CGRectMake(0, 0, 40, 20)); // a rating filled to 40 %
    mask->setBackgroundColor(UIColor::blackColor().CGColor());
    v->layer()->setMask(mask);
    const QImage img = UIRenderer::renderView(v, 1);
    EXPECT_TRUE(isRed(img.pixelColor(20, 10)));
    EXPECT_EQ(img.pixelColor(60, 10).alpha(), 0);
}

TEST_F(PaintTests, ImageViewPlacesItsImageByContentMode)
{
    QImage wide(40, 20, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::red);
    auto view = UIImageView::make(UIImage::imageWithQImage(wide, 2)); // 20 x 10 points
    EXPECT_EQ(view->frame().size, (CGSize{20, 10}));
    view->setFrame(CGRectMake(0, 0, 20, 20));
    view->setContentMode(UIViewContentMode::scaleAspectFit);
    QImage img = UIRenderer::renderView(view, 1);
    EXPECT_EQ(img.pixelColor(10, 2).alpha(), 0);
    EXPECT_TRUE(isRed(img.pixelColor(10, 10)));
    view->setContentMode(UIViewContentMode::scaleToFill);
    img = UIRenderer::renderView(view, 1);
    EXPECT_TRUE(isRed(img.pixelColor(10, 2)));
    // A template image takes the tint colour.
    view->setImage(UIImage::imageWithQImage(wide, 2)->imageWithRenderingMode(UIImageRenderingMode::alwaysTemplate));
    view->setTintColor(UIColor::blueColor());
    img = UIRenderer::renderView(view, 1);
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::blue));
}

TEST_F(PaintTests, OwnDrawingIsCachedUntilMarkedAgain)
{
    struct Counter : UIView {
        using UIView::UIView;
        int draws = 0;
        void drawRect(const CGRect &r) override
        {
            ++draws;
            UIColor::greenColor().setFill();
            UIRectFill(r);
        }
    };
    auto v = std::make_shared<Counter>(CGRectMake(0, 0, 20, 20));
    QImage img = UIRenderer::renderView(v, 1);
    img = UIRenderer::renderView(v, 1);
    EXPECT_EQ(v->draws, 1);
    EXPECT_EQ(img.pixelColor(10, 10), QColor(0, 255, 0));
    v->setNeedsDisplay();
    UIRenderer::renderView(v, 1);
    EXPECT_EQ(v->draws, 2);
}

TEST_F(PaintTests, BitmapContextsBlendAndExposeRawBytes)
{
    UIGraphicsBeginImageContextWithOptions({4, 2}, false, 0);
    ASSERT_NE(UIGraphicsGetCurrentContext(), nullptr);
    EXPECT_EQ(UIGraphicsGetCurrentContext()->scale(), 2); // 0 means the main screen's
    // Raw component values above 1 are clamped, as the platform does.
    CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), 255, 0, 0, 255);
    UIRectFill({{0, 0}, {4, 2}});
    auto red = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(red);
    EXPECT_EQ(red->size(), (CGSize{4, 2}));
    EXPECT_EQ(red->pixelWidth(), 8);

    UIGraphicsBeginImageContextWithOptions({4, 2}, false, 0);
    UIColor::blueColor().setFill();
    UIRectFill({{0, 0}, {4, 2}});
    red->drawInRect({{0, 0}, {4, 2}}, kCGBlendModeLighten, 1);
    auto both = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    const auto bytes = both->rawBytes();
    ASSERT_EQ(bytes.size(), size_t(8 * 4 * 4));
    // Alpha first, then red, green, blue: lighten keeps the brighter of each channel.
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 255);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 255);

    // Drawn into a larger rectangle (whole device pixels both), an image fills it.
    UIGraphicsBeginImageContextWithOptions({8, 4}, false, 0);
    red->drawInRect({{0, 0}, {8, 4}});
    auto stretched = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(stretched);
    EXPECT_EQ(stretched->qImage().pixelColor(15, 7), QColor(Qt::red)) << "the bottom right corner";

    // A zero-sized context draws nothing and gives no image, without failing.
    UIGraphicsBeginImageContextWithOptions({0, 10}, false, 0);
    UIRectFill({{0, 0}, {1, 1}});
    EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
}

TEST_F(PaintTests, CornerRadiusClipsAndShadowFallsOutside)
{
    auto root = UIView::make(CGRectMake(0, 0, 120, 120));
    root->setBackgroundColor(UIColor::whiteColor());
    auto card = UIView::make(CGRectMake(20, 20, 80, 80));
    card->setBackgroundColor(UIColor::redColor());
    card->layer()->setCornerRadius(20);
    card->layer()->setShadowOpacity(1);
    card->layer()->setShadowRadius(4);
    card->layer()->setShadowOffset({0, 10});
    root->addSubview(card);
    const QImage img = UIRenderer::renderView(root, 1);
    EXPECT_TRUE(isRed(img.pixelColor(60, 60)));
    EXPECT_FALSE(isRed(img.pixelColor(21, 21))); // rounded corner
    EXPECT_LT(img.pixelColor(60, 105).red(), 200); // shadow below the card
    EXPECT_EQ(img.pixelColor(60, 5), QColor(Qt::white)); // nothing above it

    // Without a background the shadow follows what the layer paints (here a small child only).
    card->setBackgroundColor(std::nullopt);
    auto dot = UIView::make(CGRectMake(30, 30, 20, 20));
    dot->setBackgroundColor(UIColor::redColor());
    card->addSubview(dot);
    card->layer()->setShadowRadius(0);
    card->layer()->setShadowOffset({0, 30});
    const QImage traced = UIRenderer::renderView(root, 1);
    EXPECT_LT(traced.pixelColor(60, 90).red(), 60);              // under the child, moved down
    EXPECT_EQ(traced.pixelColor(30, 90), QColor(Qt::white));     // under empty parts of the card
    // Clipping to the bounds clips the shadow away.
    card->setClipsToBounds(true);
    EXPECT_EQ(UIRenderer::renderView(root, 1).pixelColor(60, 90), QColor(Qt::white));
}
} // namespace
