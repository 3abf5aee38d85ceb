/*
 * Checks FrameRenderer's incremental frames against full renders from UIRenderer::renderWindow at
 * scale 2. After each change the renderer's frame must match a full render pixel for pixel, and
 * the region it reports must be small for local changes and the whole frame for structural ones.
 * The fixture builds one scene and renders it once in SetUp, so every test starts from an already
 * painted frame. CountingLayer shows which layers a partial repaint actually painted.
 */
#include "UITestCase.h"

#include "platform/ui/core/UIDisplay.h"
#include "platform/ui/render/FrameRenderer.h"

namespace {
// A backdrop gradient, a card with a shadow holding a label, a badge and a clipped panel with a
// child that overhangs it: the kinds of thing a partial frame must get right.
class FrameRendererTest : public UITestCase {
protected:
    void SetUp() override
    {
        UITestCase::SetUp();
        window = makeWindow();
        auto backdrop = std::make_shared<UIView>(window->bounds());
        auto gradient = CAGradientLayer::layer();
        gradient->setFrame(window->bounds());
        gradient->setColors({UIColor::redColor().CGColor(), UIColor::blueColor().CGColor()});
        backdrop->layer()->addSublayer(gradient);
        window->addSubview(backdrop);
        card = std::make_shared<UIView>(CGRectMake(40, 100, 200, 120));
        card->setBackgroundColor(UIColor::whiteColor());
        card->layer()->setShadowOpacity(0.8f);
        card->layer()->setShadowRadius(6);
        card->layer()->setShadowOffset({0, 8});
        window->addSubview(card);
        label = UILabel::make(CGRectMake(10, 10, 180, 30));
        label->setText("Mirvo");
        card->addSubview(label);
        // The badge sits at (300, 500), far from the card, so its own changes should repaint a
        // small region of their own.
        badge = std::make_shared<UIView>(CGRectMake(300, 500, 30, 30));
        badge->setBackgroundColor(UIColor::greenColor());
        window->addSubview(badge);
        panel = std::make_shared<UIView>(CGRectMake(60, 400, 100, 60));
        panel->setClipsToBounds(true);
        panel->setBackgroundColor(UIColor::grayColor());
        // At x 50 and 120 wide the child spans 50 to 170 inside a 100-wide panel, so clipping cuts
        // it off at 100.
        overhang = std::make_shared<UIView>(CGRectMake(50, 20, 120, 30));
        overhang->setBackgroundColor(UIColor::yellowColor());
        panel->addSubview(overhang);
        window->addSubview(panel);
        // This first render paints everything and sets the frame that later renders repaint in
        // part.
        renderer.render(window, 2);
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> card, badge, panel, overhang;
    std::shared_ptr<UILabel> label;
    FrameRenderer renderer;
};

// Counts its paintings.
class CountingLayer : public CALayer {
public:
    // Counts and then paints as a plain CALayer, so the image is unchanged; paints is mutable
    // because painting is const.
    void paintContents(QPainter &painter) const override
    {
        ++paints;
        CALayer::paintContents(painter);
    }
    mutable int paints = 0;
};

// Counts the pixels that differ once both images are ARGB32, so a difference of format alone does
// not count; -1 marks a size mismatch, which never equals the 0 the checks expect.
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            n += x.pixel(col, row) != y.pixel(col, row);
    return n;
}
} // namespace

TEST_F(FrameRendererTest, APartialFrameRepaintsOnlyTheChangeAndMatchesAFullOne)
{
    // The window is 375 x 667 points at scale 2, so a full frame is 750 x 1334 pixels.
    const QRect whole(0, 0, 750, 1334);
    // Cases run in order on one scene, each starting from the frame the previous one left: "card
    // shown" undoes "card hidden", and "badge back" re-adds the badge just removed.
    struct Case {
        const char *change;
        std::function<void()> apply;
        bool partial;
    } cases[] = {
        {"label text", [&] { label->setText("Glitch"); }, true},
        {"badge colour", [&] { badge->setBackgroundColor(UIColor::magentaColor()); }, true},
        {"badge moved far", [&] { badge->layer()->setPosition({100, 600}); }, true},
        {"card hidden", [&] { card->layer()->setHidden(true); }, true},
        {"card shown", [&] { card->layer()->setHidden(false); }, true},
        {"overhang moved in the clip", [&] { overhang->layer()->setPosition({40, 30}); }, true},
        {"layer taken out", [&] { badge->layer()->removeFromSuperlayer(); }, true},
        {"layer put back", [&] { window->layer()->addSublayer(badge->layer()); }, false}, // its new superlayer: all
        {"badge removed", [&] { badge->removeFromSuperview(); }, false}, // the view tree changed: all
        {"badge back", [&] { window->addSubview(badge); }, false},
        {"card turned in perspective",
         [&] {
             CATransform3D t = CATransform3DIdentity;
             t.m34 = -1.0 / 500;
             card->layer()->setTransform(CATransform3DRotate(t, 0.5, 0, 1, 0));
         },
         false},
        {"card flat again", [&] { card->layer()->setTransform(CATransform3DIdentity); }, false},
        {"window-wide change", [] { UIDisplay::setNeedsRedraw(); }, false},
    };
    for (const auto &c : cases) {
        c.apply();
        const QRegion changed = renderer.render(window, 2);
        const QImage full = UIRenderer::renderWindow(window, 2);
        EXPECT_EQ(differingPixels(renderer.frame(), full), 0) << c.change;
        if (c.partial) {
            EXPECT_FALSE(changed.isEmpty()) << c.change;
            // A local change must keep its bounding box under a quarter of the frame: below 250125
            // of the 1000500 pixels.
            EXPECT_LT(changed.boundingRect().width() * changed.boundingRect().height(), whole.width() * whole.height() / 4)
                << c.change;
        } else {
            // Perspective transforms, view-tree changes, a layer put back and a window-wide redraw
            // are all expected to repaint the entire frame.
            EXPECT_EQ(changed.boundingRect(), whole) << c.change;
        }
    }
    // Nothing changed: nothing is repainted.
    EXPECT_TRUE(renderer.render(window, 2).isEmpty());
}

TEST_F(FrameRendererTest, ALabelRedrawnEachFrameRepaintsAboutItsOwnArea)
{
    label->setNeedsDisplay();
    const QRegion changed = renderer.render(window, 2);
    // The label's 180 x 30 points inside the card at (40, 100), plus its margin.
    EXPECT_TRUE(changed.boundingRect().contains(QRect(100, 220, 360, 60))) << changed.boundingRect().x();
    // Limits of 380 x 80 leave room for at most 10 pixels of margin on each side.
    EXPECT_LT(changed.boundingRect().width(), 380);
    EXPECT_LT(changed.boundingRect().height(), 80);
}

TEST_F(FrameRendererTest, LayersThatCannotReachTheRepaintedAreaAreNotPaintedYetTheFrameIsRight)
{
    // Far from the label; beside it, with a shadow cast over it; under it.
    auto far = std::make_shared<CountingLayer>(), beside = std::make_shared<CountingLayer>(),
         under = std::make_shared<CountingLayer>();
    // far lies at y 560, well below the card that spans y 100 to 220, and it casts no shadow.
    far->setFrame(CGRectMake(200, 560, 100, 60));
    far->setBackgroundColor(UIColor::cyanColor().CGColor());
    beside->setFrame(CGRectMake(252, 110, 40, 30));
    beside->setBackgroundColor(UIColor::orangeColor().CGColor());
    beside->setShadowOpacity(1);
    beside->setShadowRadius(4);
    // beside starts at x 252, right of the card's edge at 240; its shadow, offset by -20 and
    // blurred by 4, reaches back to about x 228, past the label's right edge at 230.
    beside->setShadowOffset({-20, 0});
    under->setFrame(CGRectMake(0, 0, 180, 30));
    under->setBackgroundColor(UIColor::purpleColor().CGColor());
    window->layer()->addSublayer(far);
    window->layer()->addSublayer(beside);
    // Inserted at index 0 of the card, so it lies under the label and covers the label's area in
    // card coordinates.
    card->layer()->insertSublayer(under, 0);
    renderer.render(window, 2);
    // The counters are cleared after a render that painted the new layers, so only the next
    // partial render is counted.
    for (auto *l : {far.get(), beside.get(), under.get()})
        l->paints = 0;

    label->setNeedsDisplay();
    const QRegion changed = renderer.render(window, 2);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(far->paints, 0);
    // Exactly one paint each for the two layers whose drawing reaches the label's repainted area.
    EXPECT_EQ(beside->paints, 1);
    EXPECT_EQ(under->paints, 1);
    EXPECT_EQ(differingPixels(renderer.frame(), UIRenderer::renderWindow(window, 2)), 0);
}
