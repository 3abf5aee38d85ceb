// Preferences and favourites at size: a launch reading a preferences file of N booleans, a
// favourites list of 10,000 titles decoded, and 1 MB hostile property lists refused.
#include "model/Favourites.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace {

QTemporaryDir &home()
{
    // Function-local statics make the temporary folder and the call to setPathForTesting happen
    // only once, so every benchmark that calls home() shares one app home.
    static QTemporaryDir dir;
    static bool set = (AppHome::setPathForTesting(dir.path()), true);
    (void)set;
    return dir;
}

void BM_PreferencesLoad(benchmark::State &state)
{
    // The preferences store is written as a binary property list holding one list of N booleans,
    // true for every third index. Only the reset and the reread are inside the timed loop.
    home();
    QVariantList flags;
    for (int64_t i = 0; i < state.range(0); ++i)
        flags << QVariant(i % 3 == 0);
    {
        QFile f(NSUserDefaults::storePath());
        f.open(QIODevice::WriteOnly);
        f.write(*PropertyList::binaryData(QVariantMap{{"flags", flags}}));
    }
    state.counters["file KB"] = double(QFile(NSUserDefaults::storePath()).size()) / 1024;
    for (auto _ : state) {
        // Resets the shared defaults on each iteration before asking for them again. A list length
        // other than N marks the run as an error.
        NSUserDefaults::resetStandardUserDefaults();
        if (NSUserDefaults::standardUserDefaults().objectForKey("flags").toList().size() != state.range(0))
            state.SkipWithError("not read");
    }
    // Removes the file and resets the defaults, so later runs start without this store.
    QFile::remove(NSUserDefaults::storePath());
    NSUserDefaults::resetStandardUserDefaults();
}
BENCHMARK(BM_PreferencesLoad)->Arg(20000)->Arg(40000)->Arg(80000)->Arg(160000)->Unit(benchmark::kMillisecond);

void BM_FavouritesDecode(benchmark::State &state)
{
    MovieList list;
    for (int64_t i = 0; i < state.range(0); ++i) {
        auto m = std::make_shared<MovieModel>();
        m->title = QStringLiteral("فيلم رقم %1").arg(i);
        m->image = QStringLiteral("https://example.invalid/posters/%1.jpg").arg(i);
        m->desc = QStringLiteral("قصة مشوقة تدور أحداثها في الصحراء، حيث يواجه الأبطال ماضيهم.");
        m->rate = "7.5";
        m->type = "اكشن";
        m->year = "2019";
        m->lang = "ar";
        // The key is padded with zeros to 17 digits: i = 42 gives "-Nk00000000000000042".
        m->key = QStringLiteral("-Nk%1").arg(i, 17, 10, QLatin1Char('0'));
        m->model = "movie";
        m->lnks = {QStringLiteral("https://example.invalid/watch/%1").arg(i), "https://example.invalid/b"};
        list.push_back(m);
    }
    // Encoding happens once, outside the loop, so only decoding is timed; a decode that fails or
    // changes the count is reported as an error.
    const QByteArray data = *Favourites::encode(list);
    state.counters["KB"] = double(data.size()) / 1024;
    for (auto _ : state) {
        const auto decoded = Favourites::decode(data);
        if (!decoded || decoded->size() != list.size())
            state.SkipWithError("not decoded");
    }
}
BENCHMARK(BM_FavouritesDecode)->Arg(10000)->Unit(benchmark::kMillisecond);

// 1 MB inputs the decoder must refuse (or read) quickly: random bytes behind a valid-looking
// header and trailer, one array naming one object 500,000 times, and bytes flipped in a list.
QByteArray hostile(int64_t kind)
{
    // Appends the low `width` bytes of v, most significant first: v = 0x0102 with width 2 appends
    // 0x01 and then 0x02.
    const auto bigEndian = [](QByteArray &out, uint64_t v, int width) {
        for (int i = width - 1; i >= 0; --i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    // A fixed seed makes every run produce the same bytes.
    std::mt19937 random(7);
    QByteArray data("bplist00");
    if (kind == 0) {
        // Random bytes fill up to exactly 1,048,544 bytes. The 32-byte trailer then adds six zero
        // bytes, two width bytes and three 8-byte values. When the third value is computed, data
        // holds 1,048,568 bytes, so it is 848,542.
        while (data.size() < (1 << 20) - 32)
            data.append(char(random()));
        data.append(QByteArray(6, '\0')).append(char(2)).append(char(2));
        bigEndian(data, 100000, 8);
        bigEndian(data, 0, 8);
        bigEndian(data, uint64_t(data.size() - 26 - 200000), 8);
        return data;
    }
    if (kind == 1) {
        // The result is 8 + 2 + 4 + 1,000,000 + 11 + 8 + 32 = 1,000,065 bytes: header, array
        // marker, count, 500,000 two-byte references to the same index, a ten-character string, a
        // two-entry offset table of 4-byte offsets (8 and the string's start) and the trailer.
        const uint32_t n = 500000;
        data.append(char(0xAF)).append(char(0x12));
        bigEndian(data, n, 4);
        for (uint32_t i = 0; i < n; ++i)
            bigEndian(data, 1, 2);
        const uint64_t blob = uint64_t(data.size());
        data.append(char(0x5A)).append("0123456789");
        const uint64_t table = uint64_t(data.size());
        bigEndian(data, 8, 4);
        bigEndian(data, blob, 4);
        data.append(QByteArray(6, '\0')).append(char(4)).append(char(2));
        bigEndian(data, 2, 8);
        bigEndian(data, 0, 8);
        bigEndian(data, table, 8);
        return data;
    }
    QVariantList list;
    for (int i = 0; i < 40000; ++i)
        list << QVariant(QStringLiteral("entry %1").arg(i));
    data = *PropertyList::binaryData(list);
    // Overwrites 2,000 randomly chosen positions of a valid encoded list; a position can be hit
    // more than once.
    for (int i = 0; i < 2000; ++i)
        data[qsizetype(random() % uint32_t(data.size()))] = char(random());
    return data;
}

void BM_DecodeHostile1MB(benchmark::State &state)
{
    const QByteArray data = hostile(state.range(0));
    state.counters["KB"] = double(data.size()) / 1024;
    for (auto _ : state)
        benchmark::DoNotOptimize(PropertyList::fromBinaryData(data));
}
// DenseRange runs kinds 0, 1 and 2, and DoNotOptimize keeps the decode from being dropped.
BENCHMARK(BM_DecodeHostile1MB)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
