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
}

TEST_F(UserDefaultsTest, MalformedPropertyListsDecodeToNothing)
{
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
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bad = good;
        const int flips = 1 + int(random() % 4);
        for (int i = 0; i < flips; ++i)
            bad[int(random() % uint32_t(bad.size()))] = char(random() % 256);
        if (round % 5 == 0)
            bad.truncate(int(random() % uint32_t(bad.size())));
        (void)PropertyList::fromBinaryData(bad); // any answer will do, as long as there is one
    }
    SUCCEED();
}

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
    EXPECT_EQ(defaults().integerForKey("text"), 12);
    EXPECT_EQ(defaults().stringForKey("number"), QString("7"));
    EXPECT_FALSE(defaults().stringForKey("list"));
    EXPECT_EQ(defaults().integerForKey("list"), 0);
    EXPECT_FALSE(defaults().dataForKey("text"));
}

TEST_F(UserDefaultsTest, CorruptFileIsSetAsideWithOneLineAndTheStoreStartsEmpty)
{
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
        QFile::remove(NSUserDefaults::storePath());
    }
}

TEST_F(UserDefaultsTest, RefusedValueLeavesTheStoreAsItWas)
{
    defaults().setObject(QString("off"), "ads");
    EXPECT_FALSE(defaults().setObject(QVariant::fromValue(QPointF()), "ads"));
    EXPECT_EQ(relaunched().stringForKey("ads"), QString("off"));
}
