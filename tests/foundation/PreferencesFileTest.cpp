/*
 * Tests the NSUserDefaults store and the PropertyList codec. relaunched() drops the shared
 * defaults and builds them again from the file on disk, standing in for the next launch. A value
 * seen through it has therefore been written and read back. The cases cover texts that cannot
 * round-trip, crafted binary lists, paths that are not regular files, undecodable files, failing
 * saves and out-of-range reals.
 */
#include "AppTestCase.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <functional>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

// The preferences file under bad input and broken disks: nothing the user stored is lost or
// silently altered, and nothing blocks the launch.
class PreferencesFileTest : public AppTestCase {
protected:
    NSUserDefaults &relaunched()
    {
        NSUserDefaults::resetStandardUserDefaults();
        return NSUserDefaults::standardUserDefaults();
    }
    static QString path() { return NSUserDefaults::storePath(); }
    // ASSERT_TRUE in a void helper only returns from the helper, so the calling test carries on
    // after a failed open.
    static void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readFile(const QString &name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(PreferencesFileTest, TextsThatWouldNotReadBackExactlyAreRefusedBeforeStoring)
{
    const QChar high(char16_t(0xD83C)), low(char16_t(0xDFAC));
    // The cases are a NUL inside the text, a high surrogate with nothing after it, a low surrogate
    // with nothing before it, and the two surrogates in reversed order.
    const QString cases[] = {QString("Before") + QChar(0) + "After", QString("x") + high,
                             QString(low) + "x", QString(low) + high};
    for (const QString &text : cases) {
        SCOPED_TRACE(text.toUtf8().toHex().toStdString());
        EXPECT_FALSE(PropertyList::binaryData(text));
        EXPECT_FALSE(PropertyList::binaryData(QVariantMap{{text, 1}})) << "as a key";
        // A known value is stored first, so the relaunch can show that the refused write left it
        // untouched.
        NSUserDefaults::standardUserDefaults().setObject(QString("kept"), "t");
        EXPECT_FALSE(NSUserDefaults::standardUserDefaults().setObject(text, "t"));
        EXPECT_EQ(relaunched().stringForKey("t"), QString("kept"));
    }
    const QString film = QString("Film ") + high + low; // a paired surrogate is one character
    ASSERT_TRUE(NSUserDefaults::standardUserDefaults().setObject(film, "t"));
    EXPECT_EQ(relaunched().stringForKey("t"), film);
}

TEST_F(PreferencesFileTest, ATextHoldingANulInTheFileIsRefusedNotFatal)
{
    // libplist asserts on such a text; the decoder must simply refuse the file.
    QByteArray bytes = *PropertyList::binaryData(QVariantList{QString("ab")});
    // The bytes of "ab" sit after the header, hence the position above zero; overwriting the b
    // leaves a text with a NUL inside.
    const qsizetype at = bytes.indexOf("ab");
    ASSERT_GT(at, 0);
    bytes[at + 1] = '\0';
    EXPECT_FALSE(PropertyList::fromBinaryData(bytes));
}

namespace {
// A binary property list whose root array names one data object of `blobSize` bytes `count` times.
QByteArray sharedBlob(uint16_t count, uint32_t blobSize)
{
    // Appends v as width bytes, most significant first: 1000 in two bytes gives 0x03 and then
    // 0xE8.
    const auto bigEndian = [](QByteArray &out, uint64_t v, int width) {
        for (int i = width - 1; i >= 0; --i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    QByteArray data("bplist00");
    // Each object's offset is taken before the object is written, so the offset table appended
    // after them can point at the array and the data; the table's own offset is written last.
    const uint64_t array = uint64_t(data.size());
    data.append(char(0xAF)).append(char(0x11));
    bigEndian(data, count, 2);
    for (int i = 0; i < count; ++i)
        data.append(char(1)); // one-byte reference to object 1
    const uint64_t blob = uint64_t(data.size());
    data.append(char(0x4F)).append(char(0x12));
    bigEndian(data, blobSize, 4);
    data.append(QByteArray(qsizetype(blobSize), 'x'));
    const uint64_t table = uint64_t(data.size());
    bigEndian(data, array, 4);
    bigEndian(data, blob, 4);
    data.append(QByteArray(6, '\0'));
    data.append(char(4)).append(char(1));
    bigEndian(data, 2, 8);
    bigEndian(data, 0, 8);
    bigEndian(data, table, 8);
    return data;
}
} // namespace

TEST_F(PreferencesFileTest, SharedReferencesAreBoundedInDecodedBytesNotOnlyNodes)
{
    // 1,001 nodes, but 100 MB for whoever walks or writes the value again.
    EXPECT_FALSE(PropertyList::fromBinaryData(sharedBlob(1000, 100 * 1024)));
    // 100 references to 100 KB come to 10,240,000 bytes and decode, while 1,000 come to
    // 102,400,000 and are refused, so the limit lies between the two.
    const auto fine = PropertyList::fromBinaryData(sharedBlob(100, 100 * 1024));
    ASSERT_TRUE(fine);
    ASSERT_EQ(fine->toList().size(), 100);
    EXPECT_EQ(fine->toList()[99].toByteArray(), QByteArray(100 * 1024, 'x'));
}

TEST_F(PreferencesFileTest, APathThatIsNotARegularFileIsLeftAloneAndNeverBlocks)
{
    struct Case {
        const char *name;
        std::function<void()> make;
    };
    // A fifo blocks a reader until some writer opens it, and /dev/zero never ends, so neither may
    // be read as a file.
    const Case cases[] = {
        {"fifo", [] { ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0); }},
        {"link to /dev/zero", [] { ASSERT_TRUE(QFile::link("/dev/zero", path())); }},
        {"folder", [] { ASSERT_TRUE(QDir().mkpath(path())); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        Console::clear();
        auto &d = relaunched();
        EXPECT_FALSE(d.stringForKey("ads"));
        EXPECT_FALSE(d.setObject(QString("off"), "ads")) << "nothing is written over it";
        EXPECT_FALSE(d.setObject(QByteArray("x"), "fav"));
        // The failed read adds one console line, and the two refused writes add none.
        EXPECT_EQ(Console::lines().size(), 1) << Console::lines().join("\n").toStdString();
        EXPECT_TRUE(Console::lines().value(0).contains("could not be read"));
        const QFileInfo info(path());
        // This holds for the fifo, the folder and the link alike; it fails only if a regular file
        // was written in their place.
        EXPECT_FALSE(info.isFile() && !info.isSymLink()) << "still what it was";
        EXPECT_FALSE(QFileInfo::exists(path() + ".corrupt"));
        // remove clears the fifo and the link, and removeRecursively clears the folder.
        QFile::remove(path());
        QDir(path()).removeRecursively();
    }
}

TEST_F(PreferencesFileTest, EveryUndecodableFileIsKeptUnderItsOwnNumber)
{
    const QByteArray junk[] = {"first junk", "second junk", "third junk"};
    for (const QByteArray &bytes : junk) {
        // Each round writes over the fresh store that the previous round saved, never over a kept
        // copy.
        writeFile(path(), bytes);
        Console::clear();
        EXPECT_FALSE(relaunched().stringForKey("ads"));
        EXPECT_EQ(Console::lines().size(), 1);
        ASSERT_TRUE(relaunched().setObject(QString("off"), "ads")) << "a fresh store is written";
    }
    // The first kept copy has no number, and later ones count up from 1.
    EXPECT_EQ(readFile(path() + ".corrupt"), junk[0]);
    EXPECT_EQ(readFile(path() + ".corrupt.1"), junk[1]);
    EXPECT_EQ(readFile(path() + ".corrupt.2"), junk[2]);
    EXPECT_EQ(relaunched().stringForKey("ads"), QString("off"));
}

TEST_F(PreferencesFileTest, AFailedWriteIsReportedLoggedOnceAndChangesNothing)
{
    auto &d = NSUserDefaults::standardUserDefaults();
    ASSERT_TRUE(d.setObject(QString("off"), "ads"));
    // The folder turns into a file: every save now fails, whoever runs the tests.
    const QString folder = QFileInfo(path()).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeFile(folder, "not a folder");
    Console::clear();
    EXPECT_FALSE(d.setObject(QString("on"), "ads"));
    EXPECT_FALSE(d.setObject(qint64(3), "runs"));
    d.removeObjectForKey("ads");
    EXPECT_EQ(d.stringForKey("ads"), QString("off")) << "memory keeps what the file holds";
    EXPECT_FALSE(d.objectForKey("runs").isValid());
    // Three failed operations produce a single console line.
    ASSERT_EQ(Console::lines().size(), 1);
    EXPECT_TRUE(Console::lines()[0].startsWith("Preferences could not be saved to " + path()));

    QFile::remove(folder);
    // With the folder back, saves work again on the same defaults object.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(d.setObject(QString("on"), "ads"));
    EXPECT_EQ(relaunched().stringForKey("ads"), QString("on"));
}

TEST_F(PreferencesFileTest, OutOfRangeRealsReadAsSaturatedIntegers)
{
    // NaN reads as 0, reals beyond the range clamp to the nearest limit, and an in-range real
    // loses its fraction.
    const std::pair<double, long long> cases[] = {
        {std::nan(""), 0}, {1e300, std::numeric_limits<long long>::max()},
        {-1e300, std::numeric_limits<long long>::min()}, {41.9, 41}};
    for (const auto &[stored, read] : cases) {
        NSUserDefaults::standardUserDefaults().setObject(stored, "runs");
        EXPECT_EQ(relaunched().integerForKey("runs"), read) << stored;
    }
}
