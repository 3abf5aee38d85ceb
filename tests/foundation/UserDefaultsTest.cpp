/*
 * Checks the binary property-list coder and the preferences store built on it.
 * PropertyList::binaryData and fromBinaryData convert between QVariant trees and bytes, returning
 * empty for any value or input they refuse. NSUserDefaults writes each change to storePath() as
 * one such file and reads it back on relaunch; a file it cannot read is moved aside as a
 * ".corrupt" copy. relaunched() discards the shared instance so the next access reloads from disk.
 */
#include "AppTestCase.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"

#include <QFile>
#include <QPointF>

#include <random>

class UserDefaultsTest : public AppTestCase {
protected:
    NSUserDefaults &defaults() { return NSUserDefaults::standardUserDefaults(); }
    // What a fresh launch would read back from disk.
    NSUserDefaults &relaunched()
    {
        NSUserDefaults::resetStandardUserDefaults();
        return defaults();
    }
    QByteArray fileBytes()
    {
        QFile f(NSUserDefaults::storePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(UserDefaultsTest, PropertyListRoundTripsEveryValueKind)
{
    // Covers each kind the coder handles: a non-ASCII string, a negative and a 2^40 integer, a
    // double, a boolean, data holding a zero byte, nested and empty lists, and a nested
    // dictionary.
    QVariantMap inner{{"n", qint64(-5)}, {"big", qint64(1) << 40}};
    QVariantMap root{{"s", QString::fromUtf8("تطبيق")}, {"i", qint64(42)}, {"d", 1.5},
                     {"b", true}, {"data", QByteArray("\0\1\2", 3)},
                     {"list", QVariantList{QString("a"), QVariantList{}}}, {"dict", inner}};
    auto bytes = PropertyList::binaryData(root);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->startsWith("bplist00"));
    auto back = PropertyList::fromBinaryData(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toMap(), root);

    // Past 65,535 objects or bytes, libplist writes references and offsets three bytes wide.
    const QByteArray wide = QByteArray("bplist00")
        + QByteArray::fromHex("a3 000001 000002 000001" "09" "102a" "000008 000012 000013")
        + QByteArray(6, '\0') + QByteArray::fromHex("0303" "0000000000000003" "0000000000000000" "0000000000000015");
    EXPECT_EQ(PropertyList::fromBinaryData(wide), QVariant(QVariantList{true, qint64(42), true}));
}

TEST_F(UserDefaultsTest, MalformedPropertyListsDecodeToNothing)
{
    // Each bad input must decode to nothing: empty bytes, a header alone, plain text, or this good
    // list cut in half or missing its last three bytes.
    auto good = PropertyList::binaryData(QVariantList{QString("x"), qint64(3)});
    ASSERT_TRUE(good);
    for (const QByteArray &bad : {QByteArray(), QByteArray("bplist00"), QByteArray("hello world"),
                                  good->left(good->size() / 2), good->left(good->size() - 3)})
        EXPECT_FALSE(PropertyList::fromBinaryData(bad)) << bad.toHex().toStdString();
    EXPECT_FALSE(PropertyList::binaryData(QVariant::fromValue(QPointF(1, 2))))
        << "a value with no property-list form is refused";
}

TEST_F(UserDefaultsTest, DamagedPropertyListsNeverCrashTheDecoder)
{
    QVariantMap movie{{"title", QString("T")}, {"lnks", QVariantList{QString("a"), QString("b")}},
                      {"epis", QVariantList{QVariantList{QString("c")}}}, {"n", qint64(7)}};
    const QByteArray good = *PropertyList::binaryData(QVariantList{movie, movie, QByteArray("xyz")});
    // A fixed seed makes the 3000 damaged inputs the same on every run, so a crash reproduces.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bad = good;
        // Between one and four bytes are overwritten, and every fifth round the result is also cut
        // short at a random length.
        const int flips = 1 + int(random() % 4);
        for (int i = 0; i < flips; ++i)
            bad[int(random() % uint32_t(bad.size()))] = char(random() % 256);
        if (round % 5 == 0)
            bad.truncate(int(random() % uint32_t(bad.size())));
        (void)PropertyList::fromBinaryData(bad); // any answer will do, as long as there is one
    }
    SUCCEED();
}

namespace {
// A binary property list of `levels` nested arrays, each holding `fanout` references to the next
// one (the innermost is empty): deep, or tiny on disk but huge once every reference is expanded.
QByteArray nestedArrays(uint32_t levels, uint8_t fanout)
{
    // Writes the low `width` bytes of v, most significant first; for example, v = 258 with width 4
    // gives 00 00 01 02.
    const auto bigEndian = [](QByteArray &out, uint64_t v, int width) {
        for (int i = width - 1; i >= 0; --i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    QByteArray data("bplist00");
    QList<uint32_t> offsets;
    // Array i refers only to array i + 1, so object 0 is the outermost array and each level nests
    // one deeper.
    for (uint32_t i = 0; i < levels; ++i) {
        offsets << uint32_t(data.size());
        const bool innermost = i + 1 == levels;
        // The reference count goes into the marker byte's low four bits, so fanout has to stay
        // below 16.
        data.append(char(0xA0 | (innermost ? 0 : fanout)));
        for (int r = 0; !innermost && r < fanout; ++r)
            bigEndian(data, i + 1, 4);
    }
    const uint64_t table = uint64_t(data.size());
    for (uint32_t offset : offsets)
        bigEndian(data, offset, 4);
    // The trailer follows: six zero bytes, then offset and reference widths of 4 to match the
    // bigEndian calls above, then the object count, the root's index 0 and the position where the
    // offset table starts.
    data.append(QByteArray(6, '\0'));
    data.append(char(4)).append(char(4));
    bigEndian(data, levels, 8);
    bigEndian(data, 0, 8);
    bigEndian(data, table, 8);
    return data;
}
} // namespace

TEST_F(UserDefaultsTest, HostileNestingAndSharingAreRefusedBeforeParsing)
{
    // nestedArrays(65, 1) is the root plus 64 nested arrays, the deepest that is accepted; one
    // more level is refused.
    ASSERT_TRUE(PropertyList::fromBinaryData(nestedArrays(65, 1))) << "64 levels below the root decode";
    EXPECT_FALSE(PropertyList::fromBinaryData(nestedArrays(66, 1)));
    EXPECT_FALSE(PropertyList::fromBinaryData(nestedArrays(200000, 1))) << "would overflow the stack";
    EXPECT_FALSE(PropertyList::fromBinaryData(nestedArrays(40, 2))) << "2^40 nodes once expanded";
    // Twelve two-way levels expand to only 2^12 − 1 = 4095 arrays and are accepted, so sharing
    // alone is not refused.
    EXPECT_TRUE(PropertyList::fromBinaryData(nestedArrays(12, 2)));

    // The same file as preferences: set aside, never a crash.
    QFile f(NSUserDefaults::storePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(nestedArrays(200000, 1));
    f.close();
    // Relaunching reads the hostile file. The store must come up empty, with the bytes moved to
    // the ".corrupt" path.
    EXPECT_FALSE(relaunched().stringForKey("ads"));
    EXPECT_TRUE(QFile::exists(NSUserDefaults::storePath() + ".corrupt"));
}

// With no store file, each typed getter returns its empty value: no string, 0, and no data.
TEST_F(UserDefaultsTest, MissingFileIsAnEmptyStore)
{
    EXPECT_FALSE(defaults().stringForKey("ads"));
    EXPECT_EQ(defaults().integerForKey("runs"), 0);
    EXPECT_FALSE(defaults().dataForKey("fav"));
    EXPECT_FALSE(QFile::exists(NSUserDefaults::storePath())) << "reading writes nothing";
}

TEST_F(UserDefaultsTest, EveryChangeIsWrittenAsOneBinaryPropertyList)
{
    defaults().setObject(QString("off"), "ads");
    defaults().setInteger(1, "runs");
    defaults().setObject(QByteArray("xyz"), "fav");
    // After three separate setters, the store file is a binary property list, as checked by its
    // header.
    EXPECT_TRUE(fileBytes().startsWith("bplist00"));
    EXPECT_TRUE(NSUserDefaults::storePath().endsWith("/Library/Preferences/com.mirvo.app.plist"));

    auto &again = relaunched();
    EXPECT_EQ(again.stringForKey("ads"), QString("off"));
    EXPECT_EQ(again.integerForKey("runs"), 1);
    EXPECT_EQ(again.dataForKey("fav"), QByteArray("xyz"));

    again.removeObjectForKey("ads");
    EXPECT_FALSE(relaunched().stringForKey("ads"));
    EXPECT_EQ(relaunched().integerForKey("runs"), 1);
}

TEST_F(UserDefaultsTest, TypedReadsOfValuesOfAnotherKind)
{
    defaults().setObject(QString("12"), "text");
    defaults().setInteger(7, "number");
    defaults().setObject(QVariantList{}, "list");
    // Typed getters convert across kinds: the string "12" reads as 12 and the integer 7 as "7". A
    // list has no string form and reads as integer 0, and a string is not data.
    EXPECT_EQ(defaults().integerForKey("text"), 12);
    EXPECT_EQ(defaults().stringForKey("number"), QString("7"));
    EXPECT_FALSE(defaults().stringForKey("list"));
    EXPECT_EQ(defaults().integerForKey("list"), 0);
    EXPECT_FALSE(defaults().dataForKey("text"));
}

TEST_F(UserDefaultsTest, CorruptFileIsSetAsideWithOneLineAndTheStoreStartsEmpty)
{
    // Both a text file and a well-formed property list whose root is a list rather than a
    // dictionary count as corrupt.
    for (const QByteArray &junk : {QByteArray("not a plist"), *PropertyList::binaryData(QVariantList{})}) {
        Console::clear();
        {
            QFile f(NSUserDefaults::storePath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(junk);
        }
        auto &d = relaunched();
        EXPECT_FALSE(d.stringForKey("ads"));
        EXPECT_EQ(Console::lines().size(), 1);
        QFile aside(NSUserDefaults::storePath() + ".corrupt");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), junk) << "the unreadable file is kept as it was";

        d.setObject(QString("off"), "ads");
        EXPECT_EQ(relaunched().stringForKey("ads"), QString("off"));
        // Both files are removed so the next junk input starts from a missing store.
        QFile::remove(NSUserDefaults::storePath());
        QFile::remove(NSUserDefaults::storePath() + ".corrupt");
    }
}

TEST_F(UserDefaultsTest, RefusedValueLeavesTheStoreAsItWas)
{
    defaults().setObject(QString("off"), "ads");
    // setObject reports failure for a value with no property-list form, and the stored "off"
    // survives on disk.
    EXPECT_FALSE(defaults().setObject(QVariant::fromValue(QPointF()), "ads"));
    EXPECT_EQ(relaunched().stringForKey("ads"), QString("off"));
}
