/*
 * Checks the plain-list parser: firstEntryOfPlainPlaylist must return the first non-comment line
 * resolved against the list's URL, or an empty URL. mayBePlainPlaylist must accept only network
 * .m3u and .m3u8 URLs.
 */
#include "platform/media/PlainPlaylist.h"

#include <gtest/gtest.h>

TEST(PlainPlaylist, FirstEntryOfAPlainListOnly)
{
    const QUrl base("http://host:9080/dir/mirvo.m3u8");
    struct Case {
        QByteArray bytes;
        QString entry;
    };
    // A leading byte-order mark, CRLF line ends, comment lines and surrounding spaces are skipped.
    // A list starting with #EXTM3U gives no entry even when it holds a segment, and only http and
    // https entries are returned, with the scheme lowercased.
    const Case cases[] = {
        {"http://tv.example/live.m3u8", "http://tv.example/live.m3u8"},
        {"\xEF\xBB\xBF\r\n# comment\r\n  http://a/1.ts \r\nhttp://a/2.ts", "http://a/1.ts"},
        {"#EXTINF:-1,Name\nrelative/x.mp4\n", "http://host:9080/dir/relative/x.mp4"},
        {"#EXTM3U\n#EXT-X-VERSION:3\nseg0.ts\n", ""},
        {"", ""},
        {"# only comments\n\n", ""},
        // Only network streams: a list never makes the player read a file or listen on a port.
        {"file:///etc/passwd\nhttp://a/1.ts", ""},
        {"udp://0.0.0.0:1234", ""},
        {"rtp://@239.0.0.1:5000", ""},
        {"HTTPS://a/1.ts", "https://a/1.ts"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(firstEntryOfPlainPlaylist(c.bytes, base).toString(), c.entry) << c.bytes.toStdString();
    EXPECT_TRUE(mayBePlainPlaylist(QUrl("http://a/mirvo.m3u8")));
    // The extension is matched without regard to case, and the query is ignored.
    EXPECT_TRUE(mayBePlainPlaylist(QUrl("https://a/x.M3U?k=1")));
    EXPECT_FALSE(mayBePlainPlaylist(QUrl("http://a/x.mp4")));
    EXPECT_FALSE(mayBePlainPlaylist(QUrl::fromLocalFile("/tmp/x.m3u8")));
}
