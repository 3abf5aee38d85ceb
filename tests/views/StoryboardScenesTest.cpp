/*
 * Loads the "Main" storyboard once the app's view classes are registered, instantiates the "more"
 * scene and finds its GlitchLabel title and GGradientView backdrop. The test checks values set in
 * the file, defaults for keys the file leaves out, and that the backdrop comes first among the
 * subviews. It then renders the scene with a fixed random source and checks that the title's
 * glyphs stay inside its label.
 */
#include "AppTestCase.h"

#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/render/UIRenderer.h"
#include "platform/ui/storyboard/UIStoryboard.h"
#include "views/GlitchLabel.h"
#include "views/GradientView.h"
#include "views/ViewClasses.h"

#include <QDir>

// The shared views placed in the app's storyboard come out of it as themselves, with its settings.
TEST(StoryboardScenesTest, MoreScreenHasAGlitchingTitleOverAGradient)
{
    // Registration has to come first, so that the storyboard can create the app's own view classes
    // by name.
    registerViewClasses();
    auto storyboard = UIStoryboard::storyboardWithName("Main");
    ASSERT_TRUE(storyboard);
    auto more = storyboard->instantiateScene("more");
    ASSERT_TRUE(more);
    const auto &view = more->view();

    std::shared_ptr<GlitchLabel> title;
    std::shared_ptr<GGradientView> backdrop;
    for (const auto &sub : view->subviews()) {
        if (auto g = std::dynamic_pointer_cast<GlitchLabel>(sub))
            title = g;
        if (auto g = std::dynamic_pointer_cast<GGradientView>(sub))
            backdrop = g;
    }
    ASSERT_TRUE(title && backdrop);
    EXPECT_EQ(title->text(), "Mirvo");
    EXPECT_EQ(title->glitchThreshold, 0.95);
    EXPECT_EQ(title->amplitudeBase, 2.0) << "keys the file does not set keep their defaults";
    EXPECT_EQ(backdrop->bottomColor(), UIColor::blackColor());
    EXPECT_NE(backdrop->topColor(), UIColor::clearColor());
    // The first subview is drawn first, so the backdrop lies under every other view.
    EXPECT_EQ(view->subviews().front(), backdrop) << "the backdrop lies behind everything";

    // A fixed random source and phase make the rendered frame the same on every run.
    title->setRandomSource([] { return 0x7FFFFFFFu; }); // an ordinary frame
    title->phase = 0.25;
    const QImage shot = UIRenderer::renderView(view);
    UIRenderer::savePNG(shot, qEnvironmentVariable("MIRVO_SCREENSHOTS", QDir::tempPath()) + "/views-more.png");
    // The whole title fits its label: nothing of it reaches the label's right edge.
    const QImage label = UIRenderer::renderView(title).convertToFormat(QImage::Format_ARGB32);
    // Tracks the rightmost column with any alpha across all rows of the label's own render.
    int rightmost = 0;
    for (int y = 0; y < label.height(); ++y)
        for (int x = 0; x < label.width(); ++x)
            if (qAlpha(label.pixel(x, y)) > 0)
                rightmost = std::max(rightmost, x);
    // Past half the width shows the title was drawn at all; short of the last column shows it did
    // not reach the label's right edge.
    EXPECT_GT(rightmost, label.width() / 2);
    EXPECT_LT(rightmost, label.width() - 1);
}
