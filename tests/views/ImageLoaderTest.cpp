/*
 * Exercises the shared ImageLoader against a loopback HTTP fixture that counts requests per path.
 * The tests cover downloading, synchronous answers from memory, disk reuse once memory is cleared
 * and the host is gone, one download shared by concurrent requests, and a null image from each
 * failing source. They also cover bundled resources and the local-file policy, a byte-bounded
 * memory cache with least-recently-used eviction, and images scaled to the device pixels of their
 * view. The loader is a singleton, so SetUp and TearDown reset it, and the load helper blocks
 * until the completion has run.
 */
#include "AppTestCase.h"

#include "fixtures/LoopbackHttpServer.h"
#include "fixtures/PngBytes.h"
#include "components/imageloader/ImageLoader.h"
#include "components/imageloader/WebImage.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/render/UIRenderer.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTcpServer>

#include <optional>

namespace {

// A poster host on 127.0.0.1.
struct PosterServer : LoopbackHttpServer {
    PosterServer()
    {
        // Each route answers with fixed bytes; hits counts the requests per path, which lets tests
        // tell a download from a cache answer.
        route("/poster.png", ok(pngOf(Qt::red), "image/png"));
        route("/big.png", ok(pngOf(Qt::blue, 64, 64), "image/png"));
        route("/text.png", ok("not an image", "text/plain"));
        // The first 40 bytes of a valid PNG make a truncated file with a real header, so the
        // decoder fails only partway through.
        route("/cut.png", ok(pngOf(Qt::red).left(40), "image/png"));
    }
};

} // namespace

class ImageLoaderTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        // Resetting before each test stops cached images, limits or a local-URL policy set by an
        // earlier test from changing the outcome.
        ImageLoader::shared().reset();
    }
    void TearDown() override
    {
        ImageLoader::shared().reset();
        AppTestCase::TearDown();
    }
    // Loads and waits; nullopt when the completion never ran.
    std::optional<QImage> load(const QUrl &url)
    {
        std::optional<QImage> result;
        // The completion captures result by reference, so it has to run before load returns.
        ImageLoader::shared().loadImage(url, [&](const QImage &image) { result = image; });
        // If waitFor ends without the completion having run, result stays empty, and callers can
        // tell "no answer" apart from a null image.
        waitFor([&] { return result.has_value(); });
        return result;
    }
    // reset() acts on this same object rather than replacing it, so the reference stays valid
    // across tests.
    ImageLoader &loader = ImageLoader::shared();
};

TEST_F(ImageLoaderTest, DownloadsThenAnswersFromMemoryInTheSameCallThenFromDiskOffline)
{
    // Held through a unique_ptr so the host can be shut down partway through, to prove the disk
    // copy serves without it.
    auto server = std::make_unique<PosterServer>();
    const QUrl url = server->url("/poster.png");

    auto first = load(url);
    ASSERT_TRUE(first.has_value());
    ASSERT_FALSE(first->isNull());
    EXPECT_EQ(first->pixelColor(0, 0), QColor(Qt::red));
    // Exactly one hit shows that the first answer came from the network.
    EXPECT_EQ(server->hits["/poster.png"], 1);

    // A cached poster is handed over before loadImage returns: the view shows it in this frame.
    bool answered = false;
    // There is no waitFor here, so answered can only be true if the completion ran inside
    // loadImage from the memory cache.
    loader.loadImage(url, [&](const QImage &image) { answered = !image.isNull(); });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(loader.cachedImage(url).isNull());

    // Without memory and without the host, the bytes kept on disk still serve.
    server.reset();
    // Only the memory tier is dropped; the next check shows the bytes are still stored in the disk
    // folder.
    loader.clearMemory();
    EXPECT_TRUE(loader.cachedImage(url).isNull());
    EXPECT_FALSE(QDir(loader.diskCacheFolder()).isEmpty());
    // The disk cache lives under the test's home directory, so each test run writes into its own
    // folder.
    EXPECT_TRUE(loader.diskCacheFolder().startsWith(home()));
    auto offline = load(url);
    ASSERT_TRUE(offline.has_value());
    EXPECT_EQ(offline->pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(ImageLoaderTest, RequestsForOneURLShareOneDownload)
{
    PosterServer server;
    int answers = 0;
    // All three requests start before the event loop runs, so the first download is still in
    // flight when the second and third arrive.
    for (int i = 0; i < 3; ++i)
        loader.loadImage(server.url("/poster.png"), [&](const QImage &image) { answers += !image.isNull(); });
    waitFor([&] { return answers == 3; });
    EXPECT_EQ(answers, 3);
    // A single hit for three answers shows the later requests joined the pending download instead
    // of starting new ones.
    EXPECT_EQ(server.hits["/poster.png"], 1);
}

TEST_F(ImageLoaderTest, AnythingThatIsNotAReachableImageGivesANullImage)
{
    PosterServer server;
    QTcpServer closed; // a port that was free a moment ago: connection refused
    // Port 0 lets the system pick a free port; closing it straight away leaves a port on which a
    // connection is refused.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 deadPort = closed.serverPort();
    closed.close();

    const QString outside = home() + "/outside.png";
    QFile file(outside);
    // A real PNG is written outside the sample folder, so a refusal can only come from the
    // local-URL policy, not from a missing or broken file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngOf(Qt::green));
    file.close();

    // Each entry fails in a different way; the loop requires that each one still calls back, and
    // with a null image.
    const QUrl cases[] = {
        server.url("/missing.png"),                                   // 404
        server.url("/text.png"),                                      // not an image
        server.url("/cut.png"),                                       // a truncated image
        QUrl(QStringLiteral("http://127.0.0.1:%1/p.png").arg(deadPort)), // refused
        QUrl("ftp://127.0.0.1/p.png"),                                // unsupported scheme
        QUrl("javascript:alert(1)"),
        QUrl(),
        QUrl("http:///nohost.png"),
        QUrl::fromLocalFile(outside),                                 // refused by the policy
        QUrl(":/Assets/no-such-image.png"),
    };
    for (const QUrl &url : cases) {
        auto result = load(url);
        ASSERT_TRUE(result.has_value()) << url.toString().toStdString();
        EXPECT_TRUE(result->isNull()) << url.toString().toStdString();
    }
    // A refused local file must not be stored in memory either.
    EXPECT_TRUE(loader.cachedImage(QUrl::fromLocalFile(outside)).isNull());
}

TEST_F(ImageLoaderTest, ReadsBundledResourcesAndOnlyTheSampleCataloguesFiles)
{
    // Bundled resources are read both in the bare ":/" form and in the "qrc:/" scheme form.
    for (const char *name : {":/Assets/starfull.png", "qrc:/Assets/starempty.png"}) {
        auto image = load(QUrl(name));
        ASSERT_TRUE(image.has_value());
        EXPECT_FALSE(image->isNull()) << name;
    }

    // The seeded sample catalogue lives in <home>/Sample; its posters are file URLs.
    QDir(home()).mkpath("Sample/posters");
    // Under the default policy, only files inside <home>/Sample may be read.
    const QString allowed = home() + "/Sample/posters/p.png";
    for (const QString &path : {allowed, home() + "/outside.png"}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngOf(Qt::green));
    }
    auto image = load(QUrl::fromLocalFile(allowed));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->pixelColor(1, 1), QColor(Qt::green));

    // The second path names Sample but climbs out of it with "..", and it must be refused just
    // like the plain outside path.
    for (const QString &path : {home() + "/outside.png", home() + "/Sample/../outside.png"}) {
        auto refused = load(QUrl::fromLocalFile(path));
        ASSERT_TRUE(refused.has_value());
        EXPECT_TRUE(refused->isNull()) << path.toStdString();
    }

    // A policy of the caller's own replaces the default.
    loader.setLocalURLPolicy([](const QUrl &) { return true; });
    auto anywhere = load(QUrl::fromLocalFile(home() + "/outside.png"));
    ASSERT_TRUE(anywhere.has_value());
    EXPECT_FALSE(anywhere->isNull());
}

TEST_F(ImageLoaderTest, MemoryStaysWithinItsByteBound)
{
    PosterServer server;
    // At 4 bytes a pixel the big image costs 64 × 64 × 4 = 16384 and the 4 × 6 poster costs 96.
    // The limit of 16434 holds either image alone, but not both at 16480.
    loader.setMemoryLimit(64 * 64 * 4 + 50); // room for the big image, not for both
    ASSERT_TRUE(load(server.url("/poster.png")).has_value());
    ASSERT_TRUE(load(server.url("/big.png")).has_value());
    EXPECT_LE(loader.memoryCost(), 64 * 64 * 4 + 50);
    EXPECT_FALSE(loader.cachedImage(server.url("/big.png")).isNull());
    // The poster was loaded first, so it is the least recently used and is evicted to make room
    // for the big image.
    EXPECT_TRUE(loader.cachedImage(server.url("/poster.png")).isNull()) << "least recently used goes first";
}

// A view that asks for its poster fitted to it gets the device pixels it covers, scaled off the
// main thread, and shows the very picture the image as decoded would (which the renderer scales
// on the painting thread).
TEST_F(ImageLoaderTest, ImagesFittedToTheirViewLookAsTheDecodedImageDoes)
{
    using Mode = UIViewContentMode;
    struct Case {
        QSize image;
        CGSize view;
        Mode mode;
        CGFloat scale;
        QSize pixels; // handed to the view
    };
    // Worked example for the first case: the view covers 365 × 552 device pixels at scale 2.
    // Aspect fill takes the larger ratio, max(365/342, 552/513) ≈ 1.076, giving 368 × 552. In the
    // wide case, aspect fit takes min(200/500, 200/120) = 0.4, giving 200 × 48.
    const Case cases[] = {
        {{342, 513}, {182.5, 276}, Mode::scaleAspectFill, 2, {368, 552}}, // a home poster, enlarged
        {{342, 513}, {182.5, 276}, Mode::scaleAspectFill, 1, {184, 276}},
        {{120, 500}, {100, 100}, Mode::scaleAspectFill, 2, {200, 833}},  // tall: overflows
        {{500, 120}, {100, 100}, Mode::scaleAspectFit, 2, {200, 48}},    // wide: letterboxed
        {{501, 333}, {75, 40}, Mode::scaleToFill, 1, {75, 40}},          // stretched, reduced
    };
    // The pictures are written directly under home, outside Sample, so the test has to allow every
    // local URL.
    loader.setLocalURLPolicy([](const QUrl &) { return true; });
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        // The screen scale sets how many device pixels the view covers; it is put back at the end
        // so later tests start at the default.
        UIScreen::mainScreen().configure(CGSizeMake(375, 667), c.scale);
        // Four quadrants of colour with a diagonal: scaling faults move or blur their edges.
        QImage picture(c.image, QImage::Format_RGB32);
        // Quadrants plus a diagonal make any offset, wrong crop or blur show up as colour
        // differences at their edges.
        picture.fill(Qt::white);
        QPainter p(&picture);
        p.fillRect(0, 0, c.image.width() / 2, c.image.height() / 2, Qt::red);
        p.fillRect(c.image.width() / 2, c.image.height() / 2, c.image.width(), c.image.height(), Qt::blue);
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(0, 0, c.image.width(), c.image.height());
        p.end();
        // Each case writes its own file, so a URL cached by an earlier case never answers for a
        // later one.
        const QString path = home() + QStringLiteral("/picture%1.png").arg(n++);
        ASSERT_TRUE(picture.save(path));
        const QUrl url = QUrl::fromLocalFile(path);

        auto fitted = UIImageView::make();
        fitted->setFrame(CGRectMake(0, 0, c.view.width, c.view.height));
        fitted->setContentMode(c.mode);
        setImageWithURL(fitted, url, nullptr, 0, WebImageSizing::fittedToView);
        // The fitted image is scaled away from the main thread, so the test waits until the view
        // has received it.
        waitFor([&] { return fitted->image() != nullptr; });
        ASSERT_TRUE(fitted->image());
        EXPECT_EQ(QSize(fitted->image()->pixelWidth(), fitted->image()->pixelHeight()), c.pixels);
        // The image carries the screen scale, so its size in points (pixels divided by scale)
        // matches the view.
        EXPECT_EQ(fitted->image()->scale(), c.scale);

        // The reference view is given the full-size decoded file and leaves all scaling to the
        // renderer.
        auto decoded = UIImageView::make(UIImage::imageWithContentsOfFile(path));
        decoded->setFrame(fitted->frame());
        decoded->setContentMode(c.mode);
        const QImage shown = UIRenderer::renderView(fitted, c.scale);
        const QImage expected = UIRenderer::renderView(decoded, c.scale);
        ASSERT_EQ(shown.size(), expected.size());
        int worst = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        // Each channel may differ by at most 2, which allows for different resampling paths but
        // not for a moved edge.
        EXPECT_LE(worst, 2);
    }
    UIScreen::mainScreen().reset();
}
