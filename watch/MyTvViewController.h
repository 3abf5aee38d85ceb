#pragma once

#include "components/hud/ScreenHUD.h"
#include "model/Channel.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/lists/UITableView.h"

#include <QHostAddress>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class EmbeddedHttpServer;
class M3UMediaPlaylist;
class M3USegment;

// A row of the channel list: the channel's name (and a logo view the storyboard fills).
class channelCell : public UITableViewCell {
public:
    explicit channelCell(const CGRect &frame = CGRectZero) : UITableViewCell(frame) {}

    std::weak_ptr<UILabel> channelLabel;
    std::weak_ptr<UIImageView> channelLogo;
};

// The live-TV screen: loads an M3U playlist (by itself from the default link when the feature
// switch is on, else from a link the user types), lists its channels, and plays a picked channel
// through a small HTTP server on this device, which a TV on the network can reach too.
class MyTvViewController : public UIViewController,
                           public UITableViewDataSource,
                           public UITableViewDelegate {
public:
    MyTvViewController() = default;

    std::shared_ptr<EmbeddedHttpServer> server;
    std::shared_ptr<M3UMediaPlaylist> playlist;
    QString ipAD = QStringLiteral("127.0.0.1");
    std::optional<NSURL> mirvoUrl;
    std::vector<Channel> channels;
    std::weak_ptr<UITableView> myTableView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Fetches and parses the playlist off the main thread; its channels, the table's reload and
    // the spinner's hiding follow on the main thread, in that order. A link that gave no channel
    // (unreachable, too slow, too large or empty, which the loader does not tell apart) ends with
    // noChannelsText().
    void loadPlaylist(const QString &link);
    // The spinner while the playlist loads, the message after it gave nothing; drawn in this
    // screen only, never over another tab.
    const ScreenHUD &hud() const { return hud_; }
    // What the screen then says, in the app's language: no channel came from this link.
    static QString noChannelsText();
    void addChannel(const M3USegment &segment);
    // The channel a segment makes: none without a title, a path, or a path that is no URL or one
    // the app does not open (see isOpenableLink). A name longer than kMaxChannelNameLength is cut.
    static std::optional<Channel> channelFromSegment(const M3USegment &segment);
    // The channels of a playlist in order, as many as fit kChannelBytesPerListByte times the
    // list's size (a line is printed when some are left out).
    static std::vector<Channel> channelsOf(const M3UMediaPlaylist &playlist);
    static constexpr qsizetype kMaxChannelNameLength = 200;
    static constexpr std::size_t kChannelBytesPerListByte = 8;
    // Replaces the served file's content with text (atomically: a reply never mixes two picks).
    void writePlaylistLink(const QString &text);
    // "http://<address>:<port>/mirvo.m3u8", with ipAD: what this machine's player is given.
    QString localStreamURL() const;
    // The same URL as the picked TV must be given it: with the address this machine reaches the
    // TV from (ipAD when the TV has no network address or no route to it).
    QString castStreamURL() const;

    long numberOfSectionsInTableView(UITableView &) override { return 1; }
    long numberOfRowsInSection(UITableView &tableView, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView &tableView,
                                                           const NSIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(UITableView &tableView, const NSIndexPath &indexPath) override;

    // Where the server listens: every address at port 9080 in the app; tests pick 127.0.0.1 and
    // a free port.
    static void setServerEndpointForTesting(const QHostAddress &address, quint16 port);
    static quint16 serverPort();

private:
    // Copies the bundled "channel.m3u8" into Documents/channel unless that is done already.
    void prepareServedFile();
    void finishLoad();
    bool hasAppeared_ = false;
    void endWait(bool fromLink);
    QString streamURL(const QString &host) const;
    ScreenHUD hud_;
};
