/*
 * Drives StreamResolver end to end against a loopback HTTP server. Each test serves pages of
 * links, starts a resolver on a list of candidate URLs, and checks three things: which stream
 * string its callback receives, which paths the server saw requested, and what was written to the
 * console. The fixture's resolve helper blocks until a callback arrives or the resolver finishes,
 * so most expectations take one call each. The timeout test starts its resolver by hand because it
 * must step the clock while a load is pending. The last test also calls firstAccepted directly to
 * exercise its stop flag.
 */
#include "AppTestCase.h"
#include "fixtures/LoopbackHttpServer.h"

#include "components/net/PageLoader.h"
#include "platform/foundation/Console.h"
#include "watch/StreamResolver.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

// Wraps each link in an anchor whose href and visible text are both the link, under a UTF-8 meta
// charset, so the page offers the links in the given order; an empty list gives a page with no
// anchors.
QByteArray linkPage(const QStringList &links)
{
    QByteArray html = "<html><head><meta charset=\"utf-8\"></head><body>\n";
    for (const QString &link : links)
        html += "<p><a href=\"" + link.toUtf8() + "\">" + link.toUtf8() + "</a></p>\n";
    return html + "</body></html>";
}

class StreamResolverTest : public AppTestCase {
protected:
    // Returns nullopt when the resolver finishes without calling back, for example when no page
    // yields an accepted stream.
    std::optional<QString> resolve(const QStringList &links, StreamPurpose purpose)
    {
        // Cleared first so an answer left from an earlier call in the same test cannot pass for
        // this one.
        found.reset();
        // The callback gets the whole page text and the range of the stream inside it, and keeps
        // just that substring. The resolver is held in the fixture while the wait runs, since the
        // callback refers to this fixture's members.
        resolver = StreamResolver::start(links, purpose, [this](const QString &page, NSRange range) {
            found = page.mid(range.location, range.length);
        });
        // Generous: a loaded machine takes a while to push 50 MB through loopback.
        waitFor([&] { return found.has_value() || resolver->isFinished(); }, 60);
        return found;
    }

    // requested() and openConnections() let tests see which paths the resolver actually fetched
    // and whether any load is still open.
    LoopbackHttpServer server;
    std::shared_ptr<StreamResolver> resolver;
    std::optional<QString> found;
};

} // namespace

TEST_F(StreamResolverTest, SkipsExcludedLinksAndTakesTheFirstStreamOfItsKind)
{
    // The playlist comes before the file on /both, so the purpose alone decides which of the two
    // is taken.
    server.page("/both", linkPage({"http://cdn.example/a/index.m3u8", "http://cdn.example/a/film.mp4"}));
    server.page("/hls", linkPage({"http://cdn.example/b/index.m3u8"}));
    const QStringList links{"https://drive.google.com/file/d/x", "https://www.youtube.com/watch?v=abc",
                            server.url("/both")};
    EXPECT_EQ(resolve(links, StreamPurpose::play), QString("http://cdn.example/a/index.m3u8"));
    EXPECT_EQ(Console::lines(), links) << "every link is written, the excluded ones too";
    EXPECT_EQ(server.requested(), QStringList{"/both"}) << "excluded hosts are never fetched";
    EXPECT_EQ(resolve(links, StreamPurpose::download), QString("http://cdn.example/a/film.mp4"));
    // /hls offers only a playlist, so for a download the resolver finishes with no callback at
    // all.
    EXPECT_EQ(resolve({server.url("/hls")}, StreamPurpose::download), std::nullopt)
        << "a download takes no playlist";
}

TEST_F(StreamResolverTest, FirstYieldingPageEndsTheSearch)
{
    server.page("/none", linkPage({"http://cdn.example/poster.jpg"}));
    server.page("/one", linkPage({"http://cdn.example/one.mp4"}));
    server.page("/two", linkPage({"http://cdn.example/two.mp4"}));
    // The first two entries never reach the server: one does not parse as a URL and the other has
    // an unfetched scheme. /none holds only an image link, so /one is the first page that yields.
    const QStringList links{"not a link", "ftp://files.example/x.mp4", server.url("/none"),
                            server.url("/one"), server.url("/two")};
    EXPECT_EQ(resolve(links, StreamPurpose::play), QString("http://cdn.example/one.mp4"));
    // Waiting for every connection to close means a load of /two still in flight could not slip
    // past the next check.
    ASSERT_TRUE(waitFor([&] { return server.openConnections() == 0; })); // every load it made is over
    EXPECT_EQ(server.requested(), (QStringList{"/none", "/one"})) << "the page after is never loaded";
    // links.mid(1, 3) is the ftp entry, /none and /one, so nothing after the yielding page is
    // written either.
    EXPECT_EQ(Console::lines(), links.mid(1, 3)) << "no line for a text that is no URL; other schemes are not fetched";
}

TEST_F(StreamResolverTest, UnusablePagesAreSkipped)
{
    // 50 MiB of filler with a stream link written into its last 40 bytes. The 30-byte replacement,
    // a 27-character URL plus three spaces, keeps the size unchanged. Since good.mp4 is the
    // expected answer, late.mp4 must never be taken, with or without a declared length.
    QByteArray big(50 * 1024 * 1024, 'x');
    big.replace(big.size() - 40, 30, "http://cdn.example/late.mp4   ");
    struct Case {
        const char *name;
        // Each case makes /bad unusable in a different way: an error status with a stream link
        // still in its body, a redirect back to itself, a redirect to a file URL, and an oversized
        // body.
        LoopbackHttpServer::Reply reply;
    } cases[] = {
        {"server error", LoopbackHttpServer::response("500 Internal Server Error", linkPage({"http://cdn.example/e.mp4"}))},
        {"redirect loop", LoopbackHttpServer::status("302 Found", "/bad")},
        {"redirect to a file", LoopbackHttpServer::status("302 Found", "file:///etc/hosts.mp4")},
        {"50 MB with its length", LoopbackHttpServer::ok(big)},
        {"50 MB without a length", LoopbackHttpServer::withoutLength(big)},
    };
    server.page("/good", linkPage({"http://cdn.example/good.mp4"}));
    for (const auto &c : cases) {
        // One server is rerouted for each case; resolve resets found, so each expectation sees
        // only its own run.
        server.route("/bad", c.reply);
        EXPECT_EQ(resolve({server.url("/bad"), server.url("/good")}, StreamPurpose::play),
                  QString("http://cdn.example/good.mp4")) << c.name;
    }
}

TEST_F(StreamResolverTest, PageThatNeverAnswersTimesOut)
{
    server.route("/hang", LoopbackHttpServer::hanging());
    server.page("/good", linkPage({"http://cdn.example/good.mp4"}));
    // Started by hand rather than through resolve, which would block until the answer and leave no
    // way to step the clock while /hang is pending.
    resolver = StreamResolver::start({server.url("/hang"), server.url("/good")}, StreamPurpose::play,
                                     [this](const QString &page, NSRange range) { found = page.mid(range.location, range.length); });
    ASSERT_TRUE(waitFor([&] { return server.requested().contains("/hang"); }));
    // Half a second short of PageLoader's default timeout, the load must still be open and /good
    // not yet asked for.
    advance(PageLoader::Limits{}.timeoutSeconds - 0.5);
    EXPECT_EQ(server.openConnections(), 1) << "still waiting for the page";
    EXPECT_EQ(server.requested(), QStringList{"/hang"});
    EXPECT_FALSE(found);
    // The last half second crosses the timeout, so the hung load is dropped and the resolver goes
    // on to /good.
    advance(0.5);
    ASSERT_TRUE(waitFor([&] { return found.has_value(); }));
    EXPECT_EQ(*found, QString("http://cdn.example/good.mp4"));
}

TEST_F(StreamResolverTest, ReadsAPageInTheEncodingItDeclares)
{
    const QString arabic = QString::fromUtf8("http://cdn.example/أفلام/فيلم.mp4");
    // The same text as windows-1256 bytes. It is served once with the charset in the Content-Type
    // header and once with it only in a meta http-equiv tag, and both must decode to the UTF-8
    // literal above.
    QByteArray cp1256 = "<p>\xDD\xED\xE1\xE3 <a href=\"http://cdn.example/\xC3\xDD\xE1\xC7\xE3/\xDD\xED\xE1\xE3.mp4\">x</a></p>";
    server.route("/header", LoopbackHttpServer::ok(cp1256, "text/html; charset=windows-1256"));
    server.page("/meta", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1256\">" + cp1256);
    EXPECT_EQ(resolve({server.url("/header")}, StreamPurpose::play), arabic);
    EXPECT_EQ(resolve({server.url("/meta")}, StreamPurpose::play), arabic);
}

TEST_F(StreamResolverTest, OfLocalPagesOnlyTheSampleOnesAreRead)
{
    // Builds Sample/pages and Sample/media under the test home, an empty film.mp4 in media, and
    // the same page both inside Sample/pages and directly in home; secret.mp4 is linked but never
    // created.
    QDir().mkpath(home() + "/Sample/pages");
    QDir().mkpath(home() + "/Sample/media");
    QFile(home() + "/Sample/media/film.mp4").open(QIODevice::WriteOnly);
    const QString stream = QUrl::fromLocalFile(home() + "/Sample/media/film.mp4").toString();
    const QString outside = QUrl::fromLocalFile(home() + "/secret.mp4").toString();
    for (const QString &path : {home() + "/Sample/pages/p.html", home() + "/other.html"}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(linkPage({outside, stream}));
    }
    const QString inside = QUrl::fromLocalFile(home() + "/Sample/pages/p.html").toString();
    const QString other = QUrl::fromLocalFile(home() + "/other.html").toString();
    // The page outside Sample yields nothing. The one inside passes over its first link, which
    // points outside Sample, and returns the media file.
    EXPECT_EQ(resolve({other}, StreamPurpose::play), std::nullopt);
    EXPECT_EQ(resolve({inside}, StreamPurpose::play), stream) << "a page's link to another local file is passed over";
}

TEST_F(StreamResolverTest, PagesPilingUpBracketsNeitherHoldThePoolPaintingUsesNorOutliveACancel)
{
    // Nine presses on pages where a link is followed by 400,000 closing brackets (no stream).
    server.page("/pile", "<p>http://a.example/x" + QByteArray(400000, ')') + "</p>");
    server.page("/good", linkPage({"http://cdn.example/good.mp4"}));
    std::vector<std::shared_ptr<StreamResolver>> presses;
    // Each /pile page holds one URL followed by 400,000 closing brackets and no stream, so every
    // one of the nine presses must finish with no answer.
    for (int i = 0; i < 9; ++i)
        presses.push_back(StreamResolver::start({server.url("/pile")}, StreamPurpose::play, [](const QString &, NSRange) {}));
    // All nine must finish within the limit of 60, and afterwards an ordinary resolve must still
    // succeed.
    EXPECT_TRUE(waitFor([&] {
        return std::all_of(presses.begin(), presses.end(), [](const auto &r) { return r->isFinished(); });
    }, 60));
    EXPECT_EQ(resolve({server.url("/good")}, StreamPurpose::play), QString("http://cdn.example/good.mp4"));
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0) << "nothing of it runs on Qt's global pool";

    // A search that is told to stop gives up its thread without an answer.
    const QString late = QString(100000, u')') + "http://cdn.example/late.mp4";
    // With stop already set, firstAccepted returns nullopt even though an accepted link follows
    // the 100,000 brackets; clearing the flag makes the same call return it.
    std::atomic<bool> stop{true};
    EXPECT_EQ(StreamResolver::firstAccepted(late, StreamPurpose::play, &stop), std::nullopt);
    stop = false;
    EXPECT_TRUE(StreamResolver::firstAccepted(late, StreamPurpose::play, &stop).has_value());
}
