/*
 * Tests LinkDetector and PageText. LinkDetector finds links in page text and reports them as
 * matched strings, as UTF-16 ranges, or one at a time to a visitor that a stop flag or the
 * visitor's own answer can end. PageText turns a page's bytes into text using the charset that the
 * reply or the page declares, with fallbacks.
 */
#include "platform/foundation/LinkDetector.h"
#include "platform/foundation/PageText.h"

#include <gtest/gtest.h>

namespace {
// One row holds a name for the failure message, the input, and the links expected in the order
// they appear, duplicates included.
struct LinkCase {
    const char *name;
    const char *text;
    QStringList links;
};
} // namespace

TEST(LinkDetectorTest, FindsLinksAsTheyStandInThePage)
{
    const LinkCase cases[] = {
        {"plain", "see http://a.example/v.mp4 now", {"http://a.example/v.mp4"}},
        {"https and order", "x https://b.example/2 y http://a.example/1", {"https://b.example/2", "http://a.example/1"}},
        {"sentence punctuation", "Watch http://a.example/v.mp4. Or http://a.example/w.m3u8, ok?",
         {"http://a.example/v.mp4", "http://a.example/w.m3u8"}},
        {"attribute quotes", R"(<a href="http://a.example/v.mp4">here</a> <img src='https://c.example/p.jpg'>)",
         {"http://a.example/v.mp4", "https://c.example/p.jpg"}},
        {"link text after attribute", R"(<a href="http://a.example/x">http://a.example/x</a>)",
         {"http://a.example/x", "http://a.example/x"}},
        {"script string", "var s = \"https://cdn.example/hls/index.m3u8?token=a&b=1\";", {"https://cdn.example/hls/index.m3u8?token=a&b=1"}},
        {"brackets", "(see http://a.example/x) [http://a.example/y] http://w.example/A_(b)",
         {"http://a.example/x", "http://a.example/y", "http://w.example/A_(b)"}},
        {"www host", "go to www.example.com/film.mp4!", {"www.example.com/film.mp4"}},
        {"not links", "http:// www. wwwx.com xhttp://a.example mailto:a@b.c", {}},
        {"upper-case scheme", "HTTP://A.EXAMPLE/V.MP4", {"HTTP://A.EXAMPLE/V.MP4"}},
        {"file link", "<a href=\"file:///home/u/Sample/media/film.mp4\">", {"file:///home/u/Sample/media/film.mp4"}},
        {"arabic path", "http://a.example/فيلم.mp4 نص", {"http://a.example/فيلم.mp4"}},
        {"piled closing brackets", "http://a.example/(x)))]]!) http://b.example/[y]]", {"http://a.example/(x)", "http://b.example/[y]"}},
        {"a double dot ends a host run for every start in it", "_www..a_www.b.c _www.d.. www.e..f", {"www.b.c", "www.d"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LinkDetector::matchedTexts(QString::fromUtf8(c.text)), c.links) << c.name;
}

TEST(LinkDetectorTest, RangesAreInUtf16CodeUnits)
{
    // "😀" is two UTF-16 code units; the link after it starts at 3.
    const QString text = QString::fromUtf8("😀 http://a.example/v.mp4");
    const auto found = LinkDetector::matches(text);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (NSRange{3, 22}));
}

TEST(LinkDetectorTest, AScanStopsWhenAskedAndOtherwiseWhenTheVisitorHasEnough)
{
    // Ten thousand leading spaces put both links far into the text, so a scan that honours a flag
    // already set returns before it reaches them.
    const QString text = QString(10000, u' ') + "http://a.example/1.mp4 http://a.example/2.mp4";
    int visits = 0;
    const auto count = [&visits](NSRange) {
        ++visits;
        return true;
    };
    std::atomic<bool> stop{true};
    // enumerate returns false when the flag ended the scan; a visitor that returns false also ends
    // it, yet the call still returns true.
    EXPECT_FALSE(LinkDetector::enumerate(text, count, &stop)) << "stopped before the links";
    EXPECT_EQ(visits, 0);
    stop = false;
    EXPECT_TRUE(LinkDetector::enumerate(text, count, &stop));
    EXPECT_EQ(visits, 2);
    visits = 0;
    EXPECT_TRUE(LinkDetector::enumerate(text, [&visits](NSRange) { return ++visits < 1; }));
    EXPECT_EQ(visits, 1) << "the visitor ended it at the first link";
}

TEST(PageTextTest, UsesTheDeclaredEncodingInItsOrder)
{
    // "فيلم" in windows-1256.
    const QByteArray cp1256("\xDD\xED\xE1\xE3");
    const QString film = QString::fromUtf8("فيلم");
    EXPECT_EQ(PageText::decode(cp1256, "text/html; charset=windows-1256"), film) << "header";
    // The meta tag itself decodes as text too, so only the last four characters are compared.
    EXPECT_EQ(PageText::decode("<meta charset=\"windows-1256\">" + cp1256).right(4), film) << "meta";
    EXPECT_EQ(PageText::decode("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1256\">" + cp1256).right(4),
              film) << "http-equiv meta";
    EXPECT_EQ(PageText::decode("<meta charset=\"utf-8\">" + cp1256, "text/html; charset=windows-1256").right(4), film)
        << "the header wins over the page";
    // The explicit size keeps the NUL bytes, where a plain C string would end.
    EXPECT_EQ(PageText::decode(QByteArray("\xFF\xFE") + QByteArray("h\0i\0", 4)), QString("hi")) << "UTF-16 mark";
    EXPECT_EQ(PageText::decode(QByteArray("\xEF\xBB\xBF") + film.toUtf8()), film) << "UTF-8 mark";
    EXPECT_EQ(PageText::decode(film.toUtf8()), film) << "undeclared UTF-8";
    // Latin-1 maps every byte, so bytes that are undeclared and not valid UTF-8 still decode.
    EXPECT_EQ(PageText::decode("caf\xE9"), QString::fromUtf8("café")) << "Latin-1 as the last resort";
    EXPECT_EQ(PageText::decode(film.toUtf8(), "text/html; charset=no-such-charset"), film)
        << "an unknown charset falls through";
    EXPECT_EQ(PageText::decode("caf\xE9", "text/html; charset=utf-8"), QString::fromUtf8("café"))
        << "bytes invalid in the declared charset fall through";
}
