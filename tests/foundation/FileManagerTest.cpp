/*
 * Tests NSURL parsing and file URLs and the NSFileManager calls for folders, items, attributes and
 * file-system sizes, all under the home that AppTestCase provides.
 */
#include "AppTestCase.h"

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSURL.h"

#include <QDir>
#include <QFile>

class FileManagerTest : public AppTestCase {
protected:
    NSFileManager &fm() { return NSFileManager::defaultManager(); }
};

TEST_F(FileManagerTest, UrlFromTextFollowsTheStrictRule)
{
    // These are accepted: full URLs with a query and a percent escape, a host with a port, and a
    // bare word with no scheme.
    for (const char *good : {"http://example.com/a.m3u8", "https://h.io/p?q=1&r=%20x", "abc",
                             "http://127.0.0.1:9080/mirvo.m3u8"})
        EXPECT_TRUE(NSURL::URLWithString(QString::fromUtf8(good))) << good;
    // These are refused: the empty text, and any URL with a raw space, a malformed percent escape,
    // a non-ASCII letter, a pipe or a double quote.
    for (const char *bad : {"", "http://a.com/x y", "http://a.com/%zz", "http://a.com/é",
                            "http://a.com/a|b", "http://a.com/\"q\""})
        EXPECT_FALSE(NSURL::URLWithString(QString::fromUtf8(bad))) << bad;
}

TEST_F(FileManagerTest, FileUrlsAndPathComponents)
{
    NSURL docs = fm().documentsDirectory();
    EXPECT_TRUE(docs.isFileURL());
    EXPECT_EQ(docs.path(), home() + "/Documents");
    // absoluteString percent-encodes and ends a folder URL with a slash, while path() keeps spaces
    // and has no trailing slash.
    EXPECT_TRUE(docs.absoluteString().startsWith("file:///"));
    EXPECT_TRUE(docs.absoluteString().endsWith("/Documents/"));
    NSURL file = docs.URLByAppendingPathComponent("My Downloads").URLByAppendingPathComponent("a b.mp4");
    EXPECT_EQ(file.path(), home() + "/Documents/My Downloads/a b.mp4");
    EXPECT_EQ(file.lastPathComponent(), "a b.mp4");
    EXPECT_TRUE(file.absoluteString().endsWith("/Documents/My%20Downloads/a%20b.mp4"));

    NSError error;
    // The file was never created, so the check fails and fills in the error; a non-file URL fails
    // too, here with no error pointer given.
    EXPECT_FALSE(file.checkResourceIsReachable(&error));
    EXPECT_EQ(error.code(), 260);
    EXPECT_FALSE(NSURL::URLWithString("http://h/x")->checkResourceIsReachable());
}

TEST_F(FileManagerTest, FoldersItemsAndAttributes)
{
    const QString dir = home() + "/Documents/My Downloads";
    ASSERT_TRUE(fm().createDirectoryAtPath(dir, true));
    ASSERT_TRUE(fm().writeDataAtomically(QByteArray(1500, 'x'), dir + "/b.mp4"));
    ASSERT_TRUE(fm().writeDataAtomically("1", dir + "/a.mp4"));
    // b.mp4 was written before a.mp4 but is listed after it, so the listing comes back in name
    // order.
    EXPECT_EQ(*fm().contentsOfDirectoryAtPath(dir), (QStringList{"a.mp4", "b.mp4"}));
    EXPECT_EQ(fm().attributesOfItemAtPath(dir + "/b.mp4")->value(NSFileSize).toULongLong(), 1500u);

    NSError error;
    EXPECT_FALSE(fm().attributesOfItemAtPath(dir + "/none", &error));
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    EXPECT_FALSE(fm().contentsOfDirectoryAtPath(dir + "/none"));

    // The refused move leaves a.mp4 in place, so the move to a free name that follows can succeed.
    EXPECT_FALSE(fm().moveItemAtPath(dir + "/a.mp4", dir + "/b.mp4", &error)) << "never overwrites";
    EXPECT_EQ(error.code(), 516);
    EXPECT_TRUE(fm().moveItemAtPath(dir + "/a.mp4", dir + "/c.mp4"));
    // It starts as true, so the check proves that fileExistsAtPath writes false for a regular
    // file.
    bool isDir = true;
    EXPECT_TRUE(fm().fileExistsAtPath(dir + "/c.mp4", &isDir));
    EXPECT_FALSE(isDir);

    // The folder still holds b.mp4 and c.mp4, so removal takes its contents too; a second removal
    // fails because nothing is left.
    EXPECT_TRUE(fm().removeItemAtPath(dir));
    EXPECT_FALSE(fm().fileExistsAtPath(dir));
    EXPECT_FALSE(fm().removeItemAtPath(dir));
}

TEST_F(FileManagerTest, FileSystemSizes)
{
    auto attrs = fm().attributesOfFileSystemForPath(NSHomeDirectory());
    ASSERT_TRUE(attrs);
    EXPECT_GT(attrs->value(NSFileSystemSize).toULongLong(), 0u);
    EXPECT_LE(attrs->value(NSFileSystemFreeSize).toULongLong(),
              attrs->value(NSFileSystemSize).toULongLong());
    EXPECT_FALSE(fm().attributesOfFileSystemForPath(home() + "/missing/folder"));
}
