// While the detail screen resolves ten page links against a server that takes 200 ms per page,
// the main thread must stay free to draw: no stretch of main-thread work above one 60 Hz frame
// (16 ms). A 1 ms precise timer on the main thread stands for the frame clock; the longest gap
// between its ticks, less its interval, is the longest stretch the main thread was busy.
// Reported: that longest stretch, the 99th percentile, the number of stretches over 16 ms, and
// the time the whole resolution took.
#include "bench/BenchApplication.h"
#include "platform/foundation/RunLoop.h"
#include "watch/StreamResolver.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void report(benchmark::State &state, const char *prefix, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::string p(prefix);
    state.counters[p + "max_ms"] = values.empty() ? 0 : values.back();
    state.counters[p + "p99_ms"] = values.empty() ? 0 : values[values.size() * 99 / 100];
    state.counters[p + "over_16ms"] = double(std::count_if(values.begin(), values.end(), [](double v) { return v > 16; }));
}

// A page like the link hosts serve: about 1 MB of markup and scripts with a few thousand links,
// the stream (on the last page only) near the end.
QByteArray makePage(bool withStream)
{
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>watch</title></head><body>\n";
    for (int i = 0; html.size() < 1024 * 1024; ++i)
        html += "<div class=\"item\"><a href=\"https://host.example/page/" + QByteArray::number(i)
            + "?ref=list\">Item " + QByteArray::number(i) + "</a> <img src=\"https://img.example/p/"
            + QByteArray::number(i) + ".jpg\"> <script>var u='https://ads.example/t?i=" + QByteArray::number(i)
            + "';</script></div>\n";
    if (withStream)
        html += "<source src=\"https://cdn.example/v/film.mp4\" type=\"video/mp4\">\n";
    return html + "</body></html>";
}

// Serves on its own thread: the server's work must not count as the app's main-thread work.
class SlowServer final : public QObject {
public:
    explicit SlowServer(int latencyMs) : latencyMs_(latencyMs)
    {
        plain_ = makePage(false);
        stream_ = makePage(true);
    }
    quint16 start()
    {
        server_ = new QTcpServer(this);
        server_->listen(QHostAddress::LocalHost, 0);
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_->nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    const QByteArray *body = request.contains("/last") ? &stream_ : &plain_;
                    QTimer::singleShot(latencyMs_, socket, [socket, body] {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                                      + QByteArray::number(body->size()) + "\r\nConnection: close\r\n\r\n");
                        socket->write(*body);
                        socket->disconnectFromHost();
                    });
                });
            }
        });
        return server_->serverPort();
    }

private:
    int latencyMs_;
    QByteArray plain_, stream_;
    QTcpServer *server_ = nullptr;
};

void ResolveTenPagesMainThreadStretches(benchmark::State &state)
{
    ensureApplication();
    QThread thread;
    auto *server = new SlowServer(200);
    server->moveToThread(&thread);
    thread.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(server, [&] { port = server->start(); }, Qt::BlockingQueuedConnection);
    QStringList links;
    for (int i = 0; i < 9; ++i)
        links << QStringLiteral("http://127.0.0.1:%1/page%2").arg(port).arg(i);
    links << QStringLiteral("http://127.0.0.1:%1/last").arg(port);

    std::vector<double> stretches, work;
    double seconds = 0;
    for (auto _ : state) {
        bool done = false;
        QElapsedTimer total;
        total.start();
        auto resolver = StreamResolver::start(links, StreamPurpose::play, [&](const QString &, NSRange) { done = true; });
        QElapsedTimer sinceTick;
        sinceTick.start();
        double cpuAtTick = threadCpuMs();
        QTimer frame;
        frame.setTimerType(Qt::PreciseTimer);
        frame.setInterval(1);
        QObject::connect(&frame, &QTimer::timeout, [&] {
            const double gap = sinceTick.nsecsElapsed() / 1e6 - 1.0;
            sinceTick.restart();
            stretches.push_back(std::max(0.0, gap));
            const double cpu = threadCpuMs();
            work.push_back(cpu - cpuAtTick);
            if (cpu - cpuAtTick > 8 && qEnvironmentVariableIsSet("BENCH_TRACE")) // where the long ones fall
                fprintf(stderr, "work %.1f ms at %.3f s\n", cpu - cpuAtTick, total.nsecsElapsed() / 1e9);
            cpuAtTick = cpu;
        });
        frame.start();
        NSRunLoop::mainRunLoop().runUntil([&] { return done || resolver->isFinished(); }, 30);
        frame.stop();
        seconds = total.nsecsElapsed() / 1e9;
        if (!done)
            state.SkipWithError("no stream found");
    }
    report(state, "work_", work);
    report(state, "wall_", stretches);
    state.counters["resolve_s"] = seconds;
    QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}
BENCHMARK(ResolveTenPagesMainThreadStretches)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
