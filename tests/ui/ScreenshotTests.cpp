/*
 * Builds a phone-sized window of common controls (a centred title label, a white system button
 * with rounded corners, a search bar, a progress view at 0.6 and a rounded-rect text field that is
 * made first responder), renders the whole window and checks a handful of pixels. The 750 x 1334
 * size is the 375 x 667 point window at scale 2, and the `pixel` helper is given point
 * coordinates. Setting the environment variable also writes the image out as a PNG.
 */
#include "UITestCase.h"

#include <QDir>

namespace {
class ScreenshotTests : public UITestCase {};

// A screen of the common controls, rendered as the window shows it. Set MIRVO_SCREENSHOT_DIR to
// keep the PNG for a look.
TEST_F(ScreenshotTests, ControlsRenderInTheWindow)
{
    auto window = makeWindow();
    window->setBackgroundColor(UIColor::colorWithWhite(0.12, 1));
    auto title = UILabel::make(CGRectMake(20, 40, 335, 40));
    title->setFont(UIFont::fontWithName(QStringLiteral("Droid Arabic Kufi"), 20));
    title->setTextColor(UIColor::whiteColor());
    title->setTextAlignment(NSTextAlignment::center);
    title->setText(QStringLiteral("مرحبا بكم في ميرفو"));
    auto button = UIButton::buttonWithType(UIButtonType::system);
    button->setFrame(CGRectMake(20, 100, 335, 44));
    button->setTitle(QStringLiteral("تشغيل"), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::fontWithName(QStringLiteral("Droid Arabic Kufi"), 17));
    button->setBackgroundColor(UIColor::whiteColor());
    button->layer()->setCornerRadius(8);
    auto search = UISearchBar::make(CGRectMake(0, 160, 375, 44));
    search->setPlaceholder(QStringLiteral("بحث"));
    auto progress = UIProgressView::make(CGRectMake(20, 230, 335, 4));
    progress->setProgress(0.6f);
    auto field = UITextField::make(CGRectMake(20, 260, 335, 36));
    field->setBorderStyle(UITextBorderStyle::roundedRect);
    field->setPlaceholder(QStringLiteral("اكتب اقتراحك"));
    field->setTextAlignment(NSTextAlignment::center);
    for (const UIView::Ptr &v : std::vector<UIView::Ptr>{title, button, search, progress, field})
        window->addSubview(v);
    field->becomeFirstResponder();

    const QImage shot = UIRenderer::renderWindow(window);
    ASSERT_EQ(shot.size(), QSize(750, 1334));
    if (const QString dir = qEnvironmentVariable("MIRVO_SCREENSHOT_DIR"); !dir.isEmpty())
        UIRenderer::savePNG(shot, QDir(dir).filePath(QStringLiteral("controls.png")));
    EXPECT_EQ(pixel(shot, 30, 122), QColor(Qt::white));            // the button's face
    // The fill runs from x = 20 to 20 + 0.6 * 335 = 221 points, so x = 251 lies 30 points into the
    // unfilled track.
    EXPECT_EQ(pixel(shot, 30 + 0.6 * 335 + 20, 232).red(), 184);   // the track past the progress
    // Even with the text field first responder, the bottom edge (y = 662) matches mid-screen
    // background, so no keyboard panel is painted.
    EXPECT_EQ(pixel(shot, 5, 667 - 5), pixel(shot, 5, 330)); // the background: no keyboard panel
    int ink = 0;
    // Pixel row 120 is point y = 60, inside the title's 40 to 80 band; on the dark background only
    // the white text passes the red test.
    for (int x = 0; x < 750; ++x)
        ink += shot.pixelColor(x, 120).red() > 200 ? 1 : 0;
    EXPECT_GT(ink, 10); // the title was drawn
}
} // namespace
