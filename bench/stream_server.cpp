// The live-TV stream server under load, for scripts/bench-livetv.sh (wrk drives it):
//   bench_stream_server <port> <file> [--redirect] [--writer <per second>] [--any]
// serves "/mirvo.m3u8" from <file> on 127.0.0.1:<port> until killed; --redirect answers as the
// live-TV screen's route does (302 to the URL the file holds); with --writer it replaces the file
// with one of the URLs below that many times a second, as channel picks do; --any listens on every
// address instead of 127.0.0.1.
#include "components/httpserver/EmbeddedHttpServer.h"
#include "platform/foundation/NSFileManager.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <random>

// Different lengths, so a torn or mixed reply could not pass for one of them.
const char *const kStreamURLs[] = {
    "http://tv.example/a.m3u8",
    "http://tv.example/live/channel-two/index.m3u8?token=0123456789abcdef0123456789abcdef",
    "http://tv.example/c",
    "http://tv.example/very/long/path/to/a/stream/that/goes/on/and/on/and/on/playlist.m3u8?"
    "a=1&b=2&c=3&d=4&e=5&f=6&g=7&h=8&i=9&j=10&k=11&l=12&m=13&n=14&o=15&p=16",
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <port> <file> [--redirect] [--writer <per second>] [--any]\n", argv[0]);
        return 2;
    }
    const quint16 port = quint16(QString(argv[1]).toUInt());
    const QString file = QString::fromLocal8Bit(argv[2]);
    const QStringList options = app.arguments().mid(3);
    EmbeddedHttpServer server;
    server.shareFile(QStringLiteral("/mirvo.m3u8"), file, "application/vnd.apple.mpegurl",
                     options.contains(QLatin1String("--redirect")) ? EmbeddedHttpServer::FileReply::redirectToLink
                                                                   : EmbeddedHttpServer::FileReply::asIs);
    const bool everywhere = options.contains(QLatin1String("--any")); // for a renderer elsewhere
    if (!server.startOn(everywhere ? QHostAddress(QHostAddress::Any) : QHostAddress(QHostAddress::LocalHost), port)) {
        std::fprintf(stderr, "cannot listen on %u\n", port);
        return 1;
    }
    std::printf("listening on %u\n", server.port());
    std::fflush(stdout);
    QTimer writer;
    std::mt19937 random(1);
    if (const qsizetype at = options.indexOf(QLatin1String("--writer")); at >= 0 && at + 1 < options.size()) {
        const int perSecond = options[at + 1].toInt();
        QObject::connect(&writer, &QTimer::timeout, [&] {
            const char *url = kStreamURLs[random() % std::size(kStreamURLs)];
            NSFileManager::defaultManager().writeDataAtomically(url, file);
        });
        writer.setTimerType(Qt::PreciseTimer);
        writer.start(1000 / std::max(1, perSecond));
    }
    return app.exec();
}
