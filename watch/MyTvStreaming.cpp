// The live-TV screen's local stream server, channel pick, playback and cast.
#include "watch/MyTvViewController.h"

#include "HelperMethods/AppGlobals.h"
#include "HelperMethods/HelperMethods.h"
#include "components/casting/CastNetwork.h"
#include "components/casting/CastingClient.h"
#include "components/httpserver/EmbeddedHttpServer.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AVPlayerViewController.h"

namespace {
struct Endpoint {
    QHostAddress address{QHostAddress::Any}; // IPv4 and IPv6
    quint16 port = 9080;
};
Endpoint &endpoint()
{
    static Endpoint e;
    return e;
}
const QString kRoute = QStringLiteral("/mirvo.m3u8");
} // namespace

void MyTvViewController::setServerEndpointForTesting(const QHostAddress &address, quint16 port)
{
    endpoint() = Endpoint{address, port};
}

quint16 MyTvViewController::serverPort()
{
    return endpoint().port;
}

void MyTvViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    if (hasAppeared_) // the load has just tried
        prepareServedFile();
    hasAppeared_ = true;
    // Letting the previous server go stops it, which frees the port for this one.
    server = std::make_shared<EmbeddedHttpServer>();
    if (mirvoUrl)
        server->shareFile(kRoute, mirvoUrl->path(), "application/vnd.apple.mpegurl",
                          EmbeddedHttpServer::FileReply::redirectToLink);
    NSError error;
    if (!server->startOn(endpoint().address, endpoint().port, &error))
        Console::print("Server start error: " + error.description());
}

QString MyTvViewController::streamURL(const QString &host) const
{
    const quint16 port = server && server->isRunning() ? server->port() : endpoint().port;
    return "http://" + host + ":" + QString::number(port) + kRoute;
}

QString MyTvViewController::localStreamURL() const
{
    return streamURL(ipAD);
}

QString MyTvViewController::castStreamURL() const
{
    // ipAD falls back to 127.0.0.1, which a TV would take for itself: the TV gets the address
    // this machine reaches it from.
    if (selectedDevice)
        if (const auto peer = selectedDevice->networkAddress())
            if (const auto host = Casting::urlHostReaching(*peer))
                return streamURL(*host);
    return localStreamURL();
}

void MyTvViewController::didSelectRowAtIndexPath(UITableView &tableView, const NSIndexPath &indexPath)
{
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto row = std::size_t(indexPath.row());
    if (row >= channels.size())
        return;
    const Channel channel = channels[row];
    writePlaylistLink(channel.url.absoluteString());
    const QString text = localStreamURL();
    const auto url = NSURL::URLWithString(text);
    std::shared_ptr<AVPlayer> player;
    if (url) {
        player = AVPlayer::playerWithURL(url->qUrl());
        player->setAllowsExternalPlayback(true);
    }
    Console::print(ipAD);
    if (player)
        AVPlayerViewController::presentPlaying(*this, player);
    castVideo(castStreamURL(), channel.name);
}

void MyTvViewController::writePlaylistLink(const QString &text)
{
    NSError error;
    bool written = false;
    if (!mirvoUrl) {
        error = NSError(NSCocoaErrorDomain, 4, QStringLiteral("The file “channel” doesn’t exist."));
    } else {
        const NSURL target = NSURL::fileURLWithPath(mirvoUrl->path());
        // Through a temporary file that replaces the served one: the server, reading on its own
        // thread, sees the old URL or the new one, never part of either.
        written = NSFileManager::defaultManager().writeDataAtomically(text.toUtf8(), target.path(), &error);
    }
    if (written)
        Console::print("printed zeen");
    else
        Console::print("error: " + error.description());
}
