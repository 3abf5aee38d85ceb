// The live-TV screen's channels: which entries of a playlist make one, and how many are kept.
#include "watch/MyTvViewController.h"

#include "components/net/OpenableLink.h"
#include "components/playlist/M3UPlaylist.h"
#include "platform/foundation/Console.h"

namespace {
// What a channel costs in memory, as measured (malloc's count): the record, its texts (UTF-16)
// and each URL's parsed parts, which Qt keeps in separate blocks. A usual entry of 190 bytes
// costs about 920; a list of tiny entries costs 13 times its size.
constexpr std::size_t kTextBytes = 48;
constexpr std::size_t kURLBytes = 288;
constexpr std::size_t kLeastChannelBytes = sizeof(Channel) + kTextBytes + kURLBytes;

std::size_t estimatedBytes(const Channel &channel)
{
    std::size_t bytes = sizeof(Channel) + kTextBytes + 2 * std::size_t(channel.name.size());
    bytes += kURLBytes + 2 * std::size_t(channel.url.qUrl().toString().size());
    if (channel.icon)
        bytes += kURLBytes + 2 * std::size_t(channel.icon->qUrl().toString().size());
    return bytes;
}

// A row shows a few dozen letters; a name of megabytes would take seconds to lay out.
QString cappedName(QString name)
{
    if (name.size() <= MyTvViewController::kMaxChannelNameLength)
        return name;
    qsizetype cut = MyTvViewController::kMaxChannelNameLength;
    if (name.at(cut - 1).isHighSurrogate())
        --cut; // never half a letter
    name.truncate(cut);
    name.append(QChar(0x2026));
    name.squeeze();
    return name;
}
} // namespace

std::optional<Channel> MyTvViewController::channelFromSegment(const M3USegment &segment)
{
    const auto title = segment.title();
    const auto path = segment.path();
    if (!title || !path)
        return std::nullopt;
    std::optional<NSURL> icon;
    if (const auto logo = segment.attribute(QLatin1StringView("tvg-logo")))
        icon = NSURL::URLWithString(*logo);
    const auto url = NSURL::URLWithString(*path);
    // A list from anywhere may name a local file or a udp:// address the player would listen on:
    // channels follow the rule page links follow.
    if (!url || !isOpenableLink(url->absoluteString()))
        return std::nullopt;
    return Channel(cappedName(*title), *url, icon);
}

std::vector<Channel> MyTvViewController::channelsOf(const M3UMediaPlaylist &playlist)
{
    const std::size_t budget = kChannelBytesPerListByte * playlist.inputSize();
    std::vector<Channel> made;
    made.reserve(std::min(playlist.segmentCount(), budget / kLeastChannelBytes + 1));
    std::size_t used = 0;
    for (std::size_t i = 0; i < playlist.segmentCount(); ++i) {
        const auto segment = playlist.segmentAtIndex(i);
        auto channel = segment ? channelFromSegment(*segment) : std::nullopt;
        if (!channel)
            continue;
        used += estimatedBytes(*channel);
        if (used > budget) {
            Console::print(QStringLiteral("Playlist too large: only its first %1 channels are listed").arg(made.size()));
            break;
        }
        made.push_back(std::move(*channel));
    }
    return made;
}
