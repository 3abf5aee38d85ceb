/*
 * Tests M3UParser in three ways. A table of inputs is parsed and compared through describe(),
 * which flattens each segment into "title | path | attributes" text. A second test checks that
 * segmentAtIndex stops at the end and that single attributes can be looked up. A third feeds the
 * parser seeded random bytes drawn from the grammar's own characters, then checks that it returns,
 * that every segment reads back, and that memoryFootprint stays within a bound tied to the input
 * size.
 */
#include "components/playlist/M3UPlaylist.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>

namespace {
// One line per segment: title | path | sorted attributes, "-" for what is absent.
QStringList describe(const M3UMediaPlaylist &playlist)
{
    // Absent fields print as "-", so an information line with no attributes ends in " | " while a
    // URL with no information line ends in " | -".
    QStringList out;
    for (std::size_t i = 0; i < playlist.segmentCount(); ++i) {
        const auto segment = playlist.segmentAtIndex(i);
        QStringList attributes;
        if (const auto dictionary = segment->extendedAttributes()) {
            for (auto it = dictionary->begin(); it != dictionary->end(); ++it)
                attributes << it.key() + "=" + it.value();
            // Sorting makes the output independent of the dictionary's iteration order.
            attributes.sort();
        } else {
            attributes << "-";
        }
        out << segment->title().value_or("-") + " | " + segment->path().value_or("-") + " | "
                + attributes.join(";");
    }
    return out;
}

// The name feeds SCOPED_TRACE, so a failure reports which case broke.
struct Case {
    const char *name;
    QByteArray input;
    QStringList segments;
};

// The title is everything after the first comma outside quotes, so "One, Two" keeps its comma and
// the quoted comma stays inside group-title's value.
const QByteArray kTwo = "#EXTM3U\n"
                        "#EXTINF:-1 tvg-id=\"one\" tvg-logo=\"http://l/1.png\" group-title=\"News, World\",One, Two\n"
                        "http://s/1.m3u8\n"
                        "#EXTINF:-1,Plain\n"
                        "http://s/2.m3u8\n";
const QStringList kTwoSegments = {
    "One, Two | http://s/1.m3u8 | group-title=News, World;tvg-id=one;tvg-logo=http://l/1.png",
    "Plain | http://s/2.m3u8 | "};

// Every LF is replaced, so the CRLF and CR-alone cases must still yield exactly kTwoSegments.
QByteArray withLineEnds(QByteArray text, const char *end)
{
    return text.replace("\n", end);
}
} // namespace

TEST(M3UParser, ReadsTheCasesAPlaylistCanHold)
{
    // In the header-less case, mid(8) drops the eight bytes of "#EXTM3U\n" and chopped(1) drops
    // the final LF. Expected results also show that a repeated key keeps its last value, a bare
    // name such as a2 is dropped, and an unclosed quote runs to the line end with no title.
    const Case cases[] = {
        {"LF", kTwo, kTwoSegments},
        {"CRLF", withLineEnds(kTwo, "\r\n"), kTwoSegments},
        {"CR alone", withLineEnds(kTwo, "\r"), kTwoSegments},
        {"byte-order mark", "\xEF\xBB\xBF" + kTwo, kTwoSegments},
        {"no header, no final line end", QByteArray(kTwo).mid(8).chopped(1), kTwoSegments},
        {"blank lines and other directives between",
         "#EXTM3U x-tvg-url=\"http://e/g.xml\"\n\n#EXTINF:10.5 a=\"1\",T\n\n#EXTGRP:Films\n  \t\n"
         "#EXTVLCOPT:http-user-agent=x\n  http://s/t.ts  \n\n",
         {"T | http://s/t.ts | a=1"}},
        {"single-quoted, unquoted and repeated values",
         "#EXTINF:-1 a='x, \"y\"' b=plain c=\"\" a2 b=last,Title\nu\n",
         {"Title | u | a=x, \"y\";b=last;c="}},
        {"information line without URL, then another",
         "#EXTINF:-1,First\n#EXTINF:-1,Second\nhttp://s/2\n#EXTINF:-1,Last",
         {"First | - | ", "Second | http://s/2 | ", "Last | - | "}},
        {"URL without information line", "http://s/alone\n#EXTINF:-1,A\nhttp://s/a\nhttp://s/b\n",
         {"- | http://s/alone | -", "A | http://s/a | ", "- | http://s/b | -"}},
        {"no title, unclosed quote", "#EXTINF:-1 tvg-logo=\"http://l/x.png,Name\nhttp://s/x\n",
         {"- | http://s/x | tvg-logo=http://l/x.png,Name"}},
        {"lower-case directive, title in Arabic", "#extinf:-1 tvg-logo=\"\",قناة, ١\nhttp://s/ar\n",
         {"قناة, ١ | http://s/ar | tvg-logo="}},
        {"empty title", "#EXTINF:-1,\nhttp://s/e\n", {" | http://s/e | "}},
        {"empty input", "", {}},
        {"only a header and blanks", "#EXTM3U\r\n\r\n\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs under its own trace, so one failure does not hide the others.
        EXPECT_EQ(describe(M3UParser::parse(c.input)), c.segments);
    }
}

TEST(M3UParser, SegmentsPastTheEndAndSingleAttributes)
{
    const auto playlist = M3UParser::parse(kTwo);
    ASSERT_EQ(playlist.segmentCount(), 2u);
    // Index 2 is one past the two segments and must give an empty optional rather than a segment.
    EXPECT_FALSE(playlist.segmentAtIndex(2).has_value());
    EXPECT_EQ(playlist.segmentAtIndex(0)->attribute(QLatin1StringView("tvg-logo")), "http://l/1.png");
    EXPECT_FALSE(playlist.segmentAtIndex(1)->attribute(QLatin1StringView("tvg-logo")).has_value());
    // The duration is the number after "#EXTINF:", which is -1 here.
    EXPECT_EQ(playlist.segmentAtIndex(0)->duration(), -1);
}

// Random bytes drawn from the characters that matter to the grammar: whatever they spell, the
// parser ends, every segment reads back, and its index stays within a small multiple of the input.
TEST(M3UParser, NoiseNeverBreaksItAndMemoryStaysBounded)
{
    // The alphabet holds the directive name, separators, both quote kinds, line ends, tab, the
    // byte-order mark bytes and URL characters; sizeof minus 1 leaves out the terminating NUL.
    const char alphabet[] = "#EXTINF:-1 ,=\"'\r\n\t\xEF\xBB\xBFhttp://a";
    // The fixed seed makes every run draw the same 300 inputs, so a failure can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        QByteArray input;
        const int length = int(random() % 400);
        for (int i = 0; i < length; ++i)
            input.append(alphabet[random() % (sizeof(alphabet) - 1)]);
        const auto playlist = M3UParser::parse(input);
        for (std::size_t i = 0; i < playlist.segmentCount(); ++i) {
            const auto segment = playlist.segmentAtIndex(i);
            (void)segment->title();
            (void)segment->path();
            (void)segment->extendedAttributes();
        }
        // For a 100-byte input the limit is its capacity plus 6464 bytes, which bounds the index
        // to a constant per input byte.
        EXPECT_LE(playlist.memoryFootprint(), std::size_t(input.capacity()) + 64 * std::size_t(input.size()) + 64);
    }
}
