/*
 * Checks TrailerView by rendering it to an image and sampling pixels. A valid video id shows a
 * play mark at once, then fades in a still fetched from a loopback server, and a tap hands the
 * watch URL to the fake desktop's browser handler. Malformed ids, and a desktop with no browser,
 * must both leave UIApplication's opened-URL list empty.
 */
#include "AppTestCase.h"
#include "FakeDesktop.h"
#include "fixtures/LoopbackHttpServer.h"
#include "fixtures/PngBytes.h"

#include "components/trailer/TrailerView.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/render/UIRenderer.h"

#include <QImage>


namespace {

class TrailerViewTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        // Reset so URLs opened in earlier tests do not count toward openedURLs().
        UIApplication::resetForTesting();
        view = std::make_shared<TrailerView>(CGRectMake(0, 0, 320, 180));
    }
    // Lays out first so changes since the last shot are reflected, then renders at scale 1 so
    // pixel coordinates match view points.
    QImage shot()
    {
        view->layoutIfNeeded();
        return UIRenderer::renderView(view, 1);
    }
    // The play mark's white triangle, just right of the middle.
    bool showsPlayMark()
    {
        // Samples (164, 90), four pixels right of the centre of the 320 by 180 view; near-white on
        // all three channels counts as the mark.
        const QColor c = shot().pixelColor(320 / 2 + 4, 180 / 2);
        return c.red() > 200 && c.green() > 200 && c.blue() > 200;
    }

    std::shared_ptr<TrailerView> view;
};

} // namespace

TEST_F(TrailerViewTest, StillWithAPlayMarkOpensThePageInTheBrowser)
{
    LoopbackHttpServer stills;
    const QByteArray png = pngOf(QColor(0, 200, 0), 64, 36);
    stills.route("/Y5JgKJBo5d9.png", LoopbackHttpServer::ok(png, "image/png"));
    // %1 is filled with the video id, so the id below is fetched as /Y5JgKJBo5d9.png from this
    // server.
    TrailerView::setStillURLFormat(stills.url("/%1.png"));
    FakeDesktop desktop;
    const QString record = desktop.registerHandler("browser", {"https"});

    view->loadWithVideoId("Y5JgKJBo5d9");
    EXPECT_TRUE(showsPlayMark());
    // Each poll advances the clock half a second, then checks whether the corner has turned the
    // still's green (0, 200, 0).
    ASSERT_TRUE(waitFor([&] {
        advance(0.5); // the still's fade
        const QColor corner = shot().pixelColor(10, 10);
        return corner.green() > 150 && corner.red() < 60;
    })) << "the still fills the view";
    EXPECT_TRUE(showsPlayMark()) << "the mark stays over the still";
    view->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(desktop.recorded(record), QStringList{"https://www.youtube.com/watch?v=Y5JgKJBo5d9"});
}

TEST_F(TrailerViewTest, MalformedIdsShowAPlainPlaceholder)
{
    FakeDesktop desktop;
    // A browser is registered here so an empty openedURLs() comes from rejecting the id, not from
    // a missing handler.
    desktop.registerHandler("browser", {"https"});
    for (const QString id : {"", "short", "has spaces!", "Y5JgKJBo5d9/../x"}) {
        view->loadWithVideoId(id);
        EXPECT_FALSE(showsPlayMark()) << id.toStdString();
        view->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    EXPECT_TRUE(UIApplication::sharedApplication().openedURLs().empty());
}

TEST_F(TrailerViewTest, WithoutABrowserAClickDoesNothing)
{
    FakeDesktop desktop; // no handlers at all
    view->loadWithVideoId("Y5JgKJBo5d9");
    view->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(UIApplication::sharedApplication().openedURLs().empty());
}
