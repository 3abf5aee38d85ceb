// The playlist parser's speed and memory, for scripts/bench-livetv.sh:
//   bench_m3u generate <channels> <file>   writes an IPTV playlist with realistic attributes
//   bench_m3u parse <file> [repeats] [nodecode]   parses it; prints one line of figures
// Figures: the best parse time (bytes in memory to segments), the same plus decoding every
// segment's title, path and attributes, the playlist's own memory and the process's peak memory
// growth from before the file was read, each also as a multiple of the file's size.
#include "components/playlist/M3UPlaylist.h"

#include <QFile>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long currentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

int generate(long channels, const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    static const char *const groups[] = {"News", "Sports", "Movies", "Kids", "Music", "Documentary, Science"};
    static const char *const countries[] = {"EG", "SA", "AE", "MA", "US", "GB", "FR"};
    QByteArray out = "#EXTM3U x-tvg-url=\"https://epg.example.net/guide.xml.gz\"\n";
    for (long i = 0; i < channels; ++i) {
        const QByteArray n = QByteArray::number(qlonglong(i));
        out += "#EXTINF:-1 tvg-id=\"Channel" + n + ".eg\" tvg-name=\"Channel " + n
            + " HD\" tvg-logo=\"https://logos.example.org/tv/" + n + "/logo.png\" tvg-country=\""
            + countries[i % 7] + "\" group-title=\"" + groups[i % 6] + "\",Channel " + n
            + " HD (1080p)\nhttps://live.example.net/hls/ch" + n + "/index.m3u8?token=a1b2c3\n";
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
    return 0;
}

int parse(const char *path, int repeats, bool decode)
{
    const long before = currentKilobytes();
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QByteArray bytes = file.readAll();
    const double fileMB = double(bytes.size()) / 1e6;
    using Clock = std::chrono::steady_clock;
    double best = 1e9, bestDecoded = 1e9;
    std::size_t segments = 0, footprint = 0;
    for (int r = 0; r < repeats; ++r) {
        QByteArray copy = bytes; // shared, not copied: the parser only reads
        const auto start = Clock::now();
        const M3UMediaPlaylist playlist = M3UParser::parse(std::move(copy));
        const double parsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::size_t characters = decode ? 0 : 1;
        for (std::size_t i = 0; decode && i < playlist.segmentCount(); ++i) {
            const auto segment = playlist.segmentAtIndex(i);
            characters += std::size_t(segment->title().value_or(QString()).size());
            characters += std::size_t(segment->path().value_or(QString()).size());
            if (const auto attributes = segment->extendedAttributes())
                characters += std::size_t(attributes->size());
        }
        const double decoded = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        best = std::min(best, parsed);
        bestDecoded = std::min(bestDecoded, decoded);
        segments = playlist.segmentCount();
        footprint = playlist.memoryFootprint();
        if (characters == 0 && segments > 0)
            return 3;
    }
    const double peakGrowthMB = double(peakKilobytes() - before) * 1024 / 1e6;
    std::printf("file_mb=%.2f segments=%zu parse_ms=%.2f parse_mb_per_s=%.0f parse_and_decode_ms=%.2f "
                "playlist_mb=%.2f playlist_x_file=%.2f peak_growth_mb=%.2f peak_x_file=%.2f\n",
                fileMB, segments, best, fileMB / (best / 1000), bestDecoded, double(footprint) / 1e6,
                double(footprint) / 1e6 / fileMB, peakGrowthMB, peakGrowthMB / fileMB);
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "generate")
        return generate(std::atol(argv[2]), argv[3]);
    if (argc >= 3 && QByteArray(argv[1]) == "parse")
        return parse(argv[2], argc >= 4 ? std::atoi(argv[3]) : 5, !(argc >= 5 && QByteArray(argv[4]) == "nodecode"));
    std::fprintf(stderr, "usage: %s generate <channels> <file> | parse <file> [repeats]\n", argv[0]);
    return 2;
}
