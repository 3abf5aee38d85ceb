/*
 * Tests the app's shared helpers: choosing the Wi-Fi address and URL host from an injected
 * interface list, file-size text, disk space, copying a bundled resource into Documents, casting a
 * video to the picked device, and shuffling. Interface lists come from
 * setNetworkInterfaceSourceForTesting, which interfaces() wraps. Casting is observed through a
 * FakeDevice and RecordingPlayer placed in the global selectedDevice. TearDown clears the injected
 * source and the app globals, so neither leaks into the next test. Several tests assert exactly
 * which console lines a helper printed.
 */
#include "AppTestCase.h"
#include "fixtures/FakeInterfaces.h"

#include "HelperMethods/AppGlobals.h"
#include "HelperMethods/HelperMethods.h"
#include "HelperMethods/NetworkInterfaces.h"
#include "HelperMethods/UIDeviceDiskSpace.h"
#include "components/casting/CastingClient.h"
#include "components/httpserver/CastFileServer.h"
#include "model/MovieModel.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <map>
#include <random>

namespace {
// These are three names for one builder. The address text alone decides the family; the names only
// make the lists below easier to read.
NetworkInterfaceEntry ipv4(const char *name, const char *text) { return fakeInterface(name, text); }
NetworkInterfaceEntry ipv6(const char *name, const char *text) { return fakeInterface(name, text); }
NetworkInterfaceEntry noAddress(const char *name) { return fakeInterface(name); }
} // namespace

class HelpersTest : public AppTestCase {
protected:
    void TearDown() override
    {
        setNetworkInterfaceSourceForTesting({});
        resetAppGlobalsForTesting();
        AppTestCase::TearDown();
    }
    // The list is captured by value, so every query in the test sees the same entries. Passing
    // std::nullopt makes the source report no list at all.
    void interfaces(std::optional<std::vector<NetworkInterfaceEntry>> list)
    {
        setNetworkInterfaceSourceForTesting([list] { return list; });
    }
};

TEST_F(HelpersTest, WiFiAddressIsTheLastMatchingEntryInListOrder)
{
    // Among the entries named en0 that have an address, the last one wins whatever its family. The
    // address-less first en0 and the en0 IPv4 before the IPv6 are passed over, giving fe80::1.
    interfaces(std::vector{noAddress("en0"), ipv4("lo", "127.0.0.1"), ipv4("en0", "192.168.1.7"),
                           ipv4("en1", "10.0.0.2"), ipv6("en0", "fe80::1")});
    EXPECT_EQ(getWiFiAddress(), QString("fe80::1"));
    interfaces(std::vector{ipv6("en0", "fe80::1"), ipv4("en0", "192.168.1.7")});
    EXPECT_EQ(getWiFiAddress(), QString("192.168.1.7"));

    interfaces(std::vector{ipv4("lo", "127.0.0.1"), noAddress("en0")});
    EXPECT_FALSE(getWiFiAddress()) << "no Wi-Fi address";
    interfaces(std::nullopt);
    EXPECT_FALSE(getWiFiAddress()) << "no interface list";
    EXPECT_TRUE(Console::lines().isEmpty());

    // Without "en0" the machine's wireless interface serves; a setting names any interface.
    auto wlan = ipv4("wlp2s0", "192.168.1.9");
    wlan.wireless = true;
    interfaces(std::vector{ipv4("eth0", "10.0.0.5"), wlan});
    EXPECT_EQ(getWiFiAddress(), QString("192.168.1.9"));
    interfaces(std::vector{wlan, ipv4("en0", "192.168.1.7")});
    EXPECT_EQ(getWiFiAddress(), QString("192.168.1.7")) << "en0 where it exists";
    interfaces(std::vector{ipv4("eth0", "10.0.0.5")});
    EXPECT_FALSE(getWiFiAddress()) << "no wireless interface";
    // The named interface is used whether or not it is wireless; without the setting, eth0 was
    // refused a line above.
    NSUserDefaults::standardUserDefaults().setObject(QString("eth0"), "Mirvo.wifiInterface");
    EXPECT_EQ(getWiFiAddress(), QString("10.0.0.5")) << "the interface is a setting";
}

// The local stream URL's host: what another machine on the network can reach.
TEST_F(HelpersTest, WiFiURLHostPrefersIPv4AndBracketsAGlobalIPv6)
{
    // IPv4 is chosen over IPv6 regardless of position. With only IPv6 present, the global
    // 2001:db8::5 wins over link-local fe80::1 and is bracketed for use in a URL.
    interfaces(std::vector{ipv6("en0", "fe80::1"), ipv4("en0", "192.168.1.7"), ipv6("en0", "2001:db8::5")});
    EXPECT_EQ(getWiFiURLHost(), QString("192.168.1.7"));
    interfaces(std::vector{ipv6("en0", "fe80::1"), ipv6("en0", "2001:db8::5")});
    EXPECT_EQ(getWiFiURLHost(), QString("[2001:db8::5]"));
    // Loopback is not on en0, and a link-local IPv6 address is not offered as a host, so nothing
    // is returned.
    interfaces(std::vector{ipv6("en0", "fe80::1"), ipv4("lo", "127.0.0.1")});
    EXPECT_FALSE(getWiFiURLHost()) << "a link-local address alone";
    interfaces(std::nullopt);
    EXPECT_FALSE(getWiFiURLHost());
}

TEST_F(HelpersTest, SystemInterfaceListIsReadable)
{
    auto list = systemNetworkInterfaces();
    ASSERT_TRUE(list);
    // Reads the real system list; the loopback interface lo is expected there.
    EXPECT_TRUE(std::any_of(list->begin(), list->end(), [](const auto &e) { return e.name == "lo"; }));
}

TEST_F(HelpersTest, FileSizeTextsAtEachThreshold)
{
    // The thresholds fall at 1023 bytes, 1023 KB and 1023 MB. KB values drop the fraction (1023 →
    // 0.0, 2047 → 1.0), while MB and GB round to one place (1047552 / 1048576 ≈ 0.999 → 1.0 MB,
    // 3758096384 / 2^30 = 3.5 GB). GB is the largest unit, so 5 × 2^50 bytes shows as 5242880.0
    // GB.
    const std::vector<std::pair<unsigned long long, const char *>> table = {
        {0, "0 bytes"},           {1, "1 bytes"},           {1022, "1022 bytes"},
        {1023, "0.0 KB"},         {1024, "1.0 KB"},         {2047, "1.0 KB"},
        {1047551, "1022.0 KB"},   {1047552, "1.0 MB"},      {1572864, "1.5 MB"},
        {1072693247, "1023.0 MB"}, {1072693248, "1.0 GB"},  {3758096384ull, "3.5 GB"},
        {5ull << 50, "5242880.0 GB"},
    };
    for (const auto &[size, text] : table)
        EXPECT_EQ(fileSizeText(size), QString(text)) << size;

    const QString path = NSFileManager::defaultManager().documentsDirectory().path() + "/f.bin";
    ASSERT_TRUE(NSFileManager::defaultManager().writeDataAtomically(QByteArray(1572864, 'x'), path));
    EXPECT_EQ(fileSize(path), QString("1.5 MB"));
    EXPECT_TRUE(Console::lines().isEmpty());
}

TEST_F(HelpersTest, MissingFileHasNoSizeAndOneConsoleLine)
{
    EXPECT_FALSE(fileSize(home() + "/Documents/none.mp4"));
    ASSERT_EQ(Console::lines().size(), 1);
    EXPECT_TRUE(Console::lines().first().startsWith("File size error: "));
    EXPECT_TRUE(Console::lines().first().contains("none.mp4"));
}

TEST_F(HelpersTest, DiskSpaceIsReadOrZero)
{
    EXPECT_GT(UIDeviceDiskSpace::totalDiskSpaceInBytes(), 0);
    EXPECT_LE(UIDeviceDiskSpace::freeDiskSpaceInBytes(), UIDeviceDiskSpace::totalDiskSpaceInBytes());
    EXPECT_EQ(UIDeviceDiskSpace::totalDiskSpaceInBytes(home() + "/gone"), 0);
    EXPECT_EQ(UIDeviceDiskSpace::freeDiskSpaceInBytes(home() + "/gone"), 0);
    EXPECT_TRUE(Console::lines().isEmpty());
}

TEST_F(HelpersTest, ResourceIsCopiedOnceAndAfterwardsOnlyPrinted)
{
    const QString resource = "config/latest-version.json";
    NSError error;
    // The first call copies the resource into Documents under the given name and reports it with
    // one console line.
    auto url = copyFileToDocumentsFolder("channel", resource, &error);
    ASSERT_TRUE(url);
    const NSURL documents = NSFileManager::defaultManager().documentsDirectory();
    EXPECT_EQ(url->path(), home() + "/Documents/channel");
    ASSERT_EQ(Console::lines().size(), 1);
    EXPECT_EQ(Console::lines()[0], "Made a writable copy of file “" + resource + "” in “"
                                       + documents.absoluteString() + "\\channel”.");

    // Another part of the app rewrites the copy; the next call keeps it and prints it.
    ASSERT_TRUE(NSFileManager::defaultManager().writeDataAtomically("http://127.0.0.1/x.m3u8", url->path()));
    Console::clear();
    // Without an error pointer, the second call still succeeds. It leaves the rewritten copy in
    // place instead of copying the resource again, and prints its contents.
    auto again = copyFileToDocumentsFolder("channel", resource);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->absoluteString(), url->absoluteString());
    EXPECT_EQ(Console::lines(), QStringList{"File “channel” already exists in “" + documents.absoluteString()
                                            + "”.\nContents:\nhttp://127.0.0.1/x.m3u8"});

    ASSERT_TRUE(NSFileManager::defaultManager().writeDataAtomically("\xff\xfe bad", url->path()));
    EXPECT_FALSE(copyFileToDocumentsFolder("channel", resource, &error)) << "not UTF-8: the read fails";
    EXPECT_EQ(error.code(), 261);
}

namespace {
// A media player that records each playMedia request and answers at once: through success, or
// through failure with failWith when fail is set. displayImage does nothing.
struct RecordingPlayer : CastMediaPlayer {
    std::vector<CastMediaInfo> played;
    std::optional<NSError> failWith;
    bool fail = false;
    void displayImage(const CastMediaInfo &, CastSuccessBlock, CastFailureBlock) override {}
    void playMedia(const CastMediaInfo &media, bool shouldLoop, CastSuccessBlock success,
                   CastFailureBlock failure) override
    {
        EXPECT_FALSE(shouldLoop);
        played.push_back(media);
        if (fail)
            failure(failWith);
        else
            success({});
    }
};
// A device that always reports itself connected. address is what networkAddress returns, and
// offersPlayer decides whether mediaPlayer hands out the recording player or nullptr.
struct FakeDevice : CastConnectableDevice {
    std::shared_ptr<RecordingPlayer> player = std::make_shared<RecordingPlayer>();
    bool offersPlayer = true;
    std::optional<QHostAddress> address;
    std::optional<QHostAddress> networkAddress() const override { return address; }
    QString friendlyName() const override { return "TV"; }
    void connect() override {}
    void disconnect() override {}
    bool isConnected() const override { return true; }
    std::shared_ptr<CastMediaPlayer> mediaPlayer() override
    {
        return offersPlayer ? player : nullptr;
    }
};
} // namespace

TEST_F(HelpersTest, CastVideoWithoutAPickedDevicePrintsOnlyCastVideo)
{
    castVideo("http://127.0.0.1:9080/mirvo.m3u8", "Live");
    EXPECT_EQ(Console::lines(), QStringList{"Cast Video"});
}

TEST_F(HelpersTest, CastVideoPlaysOnThePickedDevice)
{
    auto device = std::make_shared<FakeDevice>();
    selectedDevice = device;
    // The space makes the text fail URL parsing, yet playMedia is still called with mimeType
    // video/mp4, the given title and one image.
    castVideo("http://127.0.0.1/a b.mp4", "Film");
    ASSERT_EQ(device->player->played.size(), 1u);
    const CastMediaInfo &media = device->player->played[0];
    EXPECT_FALSE(media.url) << "a text that is no URL gives none, and is still handed over";
    EXPECT_EQ(media.mimeType, "video/mp4");
    EXPECT_EQ(media.title, "Film");
    EXPECT_EQ(media.description, QString::fromUtf8("تطبيق Mirvo"));
    ASSERT_EQ(media.images.size(), 1u);
    EXPECT_EQ(media.images[0].type, 1);
    EXPECT_EQ(Console::lines(), (QStringList{"Cast Video", "Casting video successfully"}));

    Console::clear();
    device->player->fail = true;
    // The failure's NSError is printed in an Optional(...) wrapper in place of the success line.
    device->player->failWith = NSError("Cast", 3, "refused");
    castVideo("http://127.0.0.1/a.m3u8", "Live");
    EXPECT_EQ(Console::lines(), (QStringList{"Cast Video", "Optional(Error Domain=Cast Code=3 \"refused\")"}));

    Console::clear();
    device->offersPlayer = false;
    castVideo("http://127.0.0.1/a.m3u8", "Live");
    EXPECT_EQ(Console::lines(), QStringList{"Cast Video"});
}

// A TV cannot open this machine's files: a sample file goes out as the cast file server's URL,
// with the address this machine reaches the TV from (its Wi-Fi address when the TV has none).
// Other local files and web URLs go as they are.
TEST_F(HelpersTest, CastVideoGivesTheTVSampleFilesThroughTheCastFileServer)
{
    ASSERT_TRUE(QDir().mkpath(home() + "/Sample/media"));
    ASSERT_TRUE(NSFileManager::defaultManager().writeDataAtomically("film bytes", home() + "/Sample/media/my film.mp4"));
    ASSERT_TRUE(NSFileManager::defaultManager().writeDataAtomically("secret", home() + "/secret.mp4"));
    const QString sampleFilm = QUrl::fromLocalFile(home() + "/Sample/media/my film.mp4").toString(QUrl::FullyEncoded);
    const QString outside = QUrl::fromLocalFile(home() + "/secret.mp4").toString(QUrl::FullyEncoded);
    const QString port = QString::number(CastFileServer::shared().port());
    // en0's address is what a sample file's URL uses when the TV reports no address.
    setNetworkInterfaceSourceForTesting([] { return std::vector{fakeInterface("en0", "192.0.2.7")}; });
    struct Case {
        const char *what;
        std::optional<QString> tv;
        QString given, cast;
    } const cases[] = {
        {"a sample file, TV on this machine", "127.0.0.1", sampleFilm, "http://127.0.0.1:" + port + "/sample/media/my%20film.mp4"},
        {"a sample file, TV without an address", std::nullopt, sampleFilm, "http://192.0.2.7:" + port + "/sample/media/my%20film.mp4"},
        {"a file outside the sample folder", "127.0.0.1", outside, outside},
        {"a web stream", "127.0.0.1", "http://tv.example/live.m3u8", "http://tv.example/live.m3u8"},
    };
    // Each case uses a fresh device and a cleared console, so one case's recording cannot satisfy
    // another case's checks.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto device = std::make_shared<FakeDevice>();
        // Leaving address empty exercises the fallback to this machine's Wi-Fi address, 192.0.2.7.
        if (c.tv)
            device->address = QHostAddress(*c.tv);
        selectedDevice = device;
        Console::clear();
        castVideo(c.given, "Film");
        ASSERT_EQ(device->player->played.size(), 1u);
        ASSERT_TRUE(device->player->played[0].url);
        EXPECT_EQ(device->player->played[0].url->absoluteString(), c.cast);
        EXPECT_EQ(Console::lines(), (QStringList{"Cast Video", "Casting video successfully"}));
    }
    // What the TV then reads is the film.
    QNetworkAccessManager manager;
    // Fetching the URL handed out for the sample film over HTTP checks that the server really
    // serves its bytes; the space in the file name travels as %20.
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl("http://127.0.0.1:" + port + "/sample/media/my%20film.mp4"))));
    ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->readAll(), "film bytes");
    setNetworkInterfaceSourceForTesting({});
}

TEST_F(HelpersTest, ShuffleKeepsTheElementsAndIsUniform)
{
    QStringList empty, one{"a"};
    shuffle(empty);
    shuffle(one);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(one, QStringList{"a"});

    std::mt19937 engine(12345);
    // Draws from 0 to bound − 1 with a seeded engine, so the statistics below are the same on
    // every run.
    UniformRandomSource seeded = [&](uint32_t bound) {
        return std::uniform_int_distribution<uint32_t>(0, bound - 1)(engine);
    };
    // 60000 shuffles of four items give 24 orders at about 2500 each. Each count must lie within
    // 10 %, i.e. 2250 to 2750, and the two-item swap count within 2 % of trials, i.e. 30000 ±
    // 1200.
    const int trials = 60000;
    std::map<QString, int> orders;
    int swapped = 0;
    for (int t = 0; t < trials; ++t) {
        QStringList l{"a", "b", "c", "d"};
        shuffle(l, seeded);
        orders[l.join("")]++;
        QStringList pair{"x", "y"};
        shuffle(pair, seeded);
        swapped += pair.first() == "y";
    }
    ASSERT_EQ(orders.size(), 24u) << "every order appears";
    for (const auto &[order, count] : orders)
        EXPECT_NEAR(count, trials / 24.0, trials / 24.0 * 0.1) << order.toStdString();
    EXPECT_NEAR(swapped, trials / 2.0, trials * 0.02);

    // shuffle also takes a MovieList of shared pointers. is_permutation compares the pointers, so
    // the check holds only if the same objects are reordered.
    MovieList movies;
    for (int i = 0; i < 5; ++i)
        movies.push_back(std::make_shared<MovieModel>());
    MovieList before = movies;
    shuffle(movies, seeded);
    EXPECT_TRUE(std::is_permutation(movies.begin(), movies.end(), before.begin()))
        << "the same objects, only moved";
}
