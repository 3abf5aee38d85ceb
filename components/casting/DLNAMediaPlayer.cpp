/*
 * Plays media on a DLNA renderer through its AVTransport service. Each request is built from the
 * media's URL and a DIDL-Lite item written with GUPnP-AV. The requests run as a chain: Stop, then
 * SetAVTransportURI, then Play. Each step is started from the callback of the one before it and
 * finds the device again through a weak pointer. The first error ends the chain and reaches the
 * failure block. Success carries the device's UDN as the session.
 */
#include "GUPnPIncludes.h"

#include "DLNAMediaPlayer.h"

#include "DLNADevice.h"

namespace {
template <typename T>
void unrefLater(T *object)
{
    // A null object is ignored; otherwise the reference is released at once.
    if (object)
        g_object_unref(object);
}
} // namespace

// Writes one item with id "0", parent "-1" and the restricted flag. Its title is always written;
// the description only when it is not empty. The first image of type 1 that has a URL becomes the
// album art. The resource gets the media URL when there is one, and protocol info "http-get",
// network "*" and the media's MIME type. A null string from the writer gives an empty result.
QByteArray DLNAMediaPlayer::didlLite(const CastMediaInfo &media, const char *upnpClass)
{
    GUPnPDIDLLiteWriter *writer = gupnp_didl_lite_writer_new(nullptr);
    GUPnPDIDLLiteItem *item = gupnp_didl_lite_writer_add_item(writer);
    GUPnPDIDLLiteObject *object = GUPNP_DIDL_LITE_OBJECT(item);
    gupnp_didl_lite_object_set_id(object, "0");
    gupnp_didl_lite_object_set_parent_id(object, "-1");
    gupnp_didl_lite_object_set_restricted(object, TRUE);
    gupnp_didl_lite_object_set_upnp_class(object, upnpClass);
    gupnp_didl_lite_object_set_title(object, media.title.toUtf8().constData());
    if (!media.description.isEmpty())
        gupnp_didl_lite_object_set_description(object, media.description.toUtf8().constData());
    for (const auto &image : media.images)
        if (image.type == 1 && image.url) {
            gupnp_didl_lite_object_set_album_art(object, image.url->absoluteString().toUtf8().constData());
            break;
        }
    GUPnPDIDLLiteResource *resource = gupnp_didl_lite_object_add_resource(object);
    if (media.url)
        gupnp_didl_lite_resource_set_uri(resource, media.url->absoluteString().toUtf8().constData());
    GUPnPProtocolInfo *info = gupnp_protocol_info_new();
    gupnp_protocol_info_set_protocol(info, "http-get");
    gupnp_protocol_info_set_network(info, "*");
    gupnp_protocol_info_set_mime_type(info, media.mimeType.toUtf8().constData());
    gupnp_didl_lite_resource_set_protocol_info(resource, info);
    char *xml = gupnp_didl_lite_writer_get_string(writer);
    QByteArray result(xml ? xml : "");
    g_free(xml);
    unrefLater(info);
    unrefLater(resource);
    unrefLater(item);
    unrefLater(writer);
    return result;
}

void DLNAMediaPlayer::displayImage(const CastMediaInfo &media, CastSuccessBlock success, CastFailureBlock failure)
{
    // Images go out as photo items; the same Stop, SetAVTransportURI and Play chain as video is
    // used.
    send(media, "object.item.imageItem.photo", std::move(success), std::move(failure));
}

// The loop flag is ignored.
void DLNAMediaPlayer::playMedia(const CastMediaInfo &media, bool, CastSuccessBlock success, CastFailureBlock failure)
{
    // A renderer plays an item once; looping is a playlist feature DLNA renderers rarely offer.
    send(media, "object.item.videoItem", std::move(success), std::move(failure));
}

void DLNAMediaPlayer::send(const CastMediaInfo &media, const char *upnpClass, CastSuccessBlock success,
                           CastFailureBlock failure)
{
    // A null failure block is allowed; errors are then dropped.
    auto fail = [failure](const std::optional<NSError> &error) {
        if (failure)
            failure(error);
    };
    // Both checks fail before any request is sent, so a disconnected device or URL-less media
    // never stops what the renderer is playing.
    auto device = device_.lock();
    if (!device || !device->isConnected())
        return fail(DLNADevice::error(3, QStringLiteral("The device is not connected")));
    if (!media.url)
        return fail(DLNADevice::error(4, QStringLiteral("The media has no URL")));
    const QString uri = media.url->absoluteString();
    const QString metadata = QString::fromUtf8(didlLite(media, upnpClass));
    // Only weak pointers go into the step callbacks, so a device removed while a request is in
    // flight is not kept alive; each step fails as not connected instead.
    std::weak_ptr<DLNADevice> weakDevice = device;
    const QString session = device->udn();
    const QString instance = QStringLiteral("InstanceID");
    // Play is sent with instance 0 at speed 1; only an accepted Play reports success.
    auto play = [weakDevice, session, success, fail, instance](const SoapAction::Results &, const std::optional<NSError> &error) {
        if (error)
            return fail(error);
        auto device = weakDevice.lock();
        if (!device)
            return fail(DLNADevice::error(3, QStringLiteral("The device is not connected")));
        device->callTransportAction(
            QStringLiteral("Play"), {{instance, QStringLiteral("0")}, {QStringLiteral("Speed"), QStringLiteral("1")}},
            [session, success, fail](const SoapAction::Results &, const std::optional<NSError> &error) {
                if (error)
                    return fail(error);
                if (success)
                    success(CastLaunchObject{session});
            });
    };
    // Runs after Stop. A refusal in SoapAction::refusedDomain is ignored; any other error ends the
    // chain before SetAVTransportURI.
    auto setURI = [weakDevice, uri, metadata, play, fail, instance](const SoapAction::Results &, const std::optional<NSError> &error) {
        // A Stop refused because nothing plays is fine; a Stop the device never answered (or
        // answered with too much or with nonsense) ends the cast: the next action would fare no better.
        if (error && error->domain() != SoapAction::refusedDomain)
            return fail(error);
        auto device = weakDevice.lock();
        if (!device)
            return fail(DLNADevice::error(3, QStringLiteral("The device is not connected")));
        // The URI and its DIDL-Lite text go as arguments; SoapAction escapes them when it builds
        // the envelope.
        device->callTransportAction(QStringLiteral("SetAVTransportURI"),
                                    {{instance, QStringLiteral("0")},
                                     {QStringLiteral("CurrentURI"), uri},
                                     {QStringLiteral("CurrentURIMetaData"), metadata}},
                                    play);
    };
    // Renderers handle a new URI best from the stopped state (one that is still showing the last
    // picture may drop the new item when that picture ends).
    device->callTransportAction(QStringLiteral("Stop"), {{instance, QStringLiteral("0")}}, setURI);
}
