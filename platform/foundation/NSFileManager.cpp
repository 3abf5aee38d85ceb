/*
 * Maps the file manager's calls onto Qt file classes and the AppHome folders, turning each failure
 * into an NSError with a domain, code and message. No state is kept beyond the single static
 * instance; every call reads the file system afresh. Writes go through AtomicFile, reads through
 * QFile, and qrc URLs read the compiled-in resources.
 */
#include "platform/foundation/NSFileManager.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NSError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>


namespace {
// The message names only the last path component: "/a/b/c.txt" gives “c.txt”.
NSError noSuchFile(const QString &path)
{
    return NSError(NSCocoaErrorDomain, 260,
                   QString("The file “%1” couldn’t be opened because there is no such file.")
                       .arg(QFileInfo(path).fileName()));
}

NSError writeFailed(const QString &path, const QString &why)
{
    return NSError(NSCocoaErrorDomain, 512,
                   QString("The file “%1” couldn’t be saved: %2").arg(QFileInfo(path).fileName(), why));
}
} // namespace

QString NSHomeDirectory()
{
    return AppHome::path();
}

NSFileManager &NSFileManager::defaultManager()
{
    static NSFileManager manager;
    return manager;
}

std::vector<NSURL> NSFileManager::URLsForDirectory(NSSearchPathDirectory directory,
                                                   NSSearchPathDomainMask) const
{
    // Each folder maps to exactly one URL marked as a directory, so its path ends in '/'; the
    // domain mask is ignored.
    switch (directory) {
    case NSSearchPathDirectory::NSDocumentDirectory:
        return {NSURL::fileURLWithPath(AppHome::documents(), true)};
    case NSSearchPathDirectory::NSCachesDirectory:
        return {NSURL::fileURLWithPath(AppHome::caches(), true)};
    case NSSearchPathDirectory::NSLibraryDirectory:
        return {NSURL::fileURLWithPath(AppHome::library(), true)};
    }
    return {};
}

NSURL NSFileManager::documentsDirectory() const
{
    // The document case always yields one URL, so back() has an element.
    return URLsForDirectory(NSSearchPathDirectory::NSDocumentDirectory,
                            NSSearchPathDomainMask::NSUserDomainMask)
        .back();
}

std::optional<QVariantMap> NSFileManager::attributesOfItemAtPath(const QString &path,
                                                                 NSError *error) const
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        NSErrorSet(error, noSuchFile(path));
        return std::nullopt;
    }
    QVariantMap attributes;
    // Folders report size 0 rather than any figure QFileInfo gives for them.
    attributes.insert(NSFileSize, QVariant::fromValue<quint64>(quint64(info.isDir() ? 0 : info.size())));
    attributes.insert(NSFileType, info.isDir() ? NSFileTypeDirectory : NSFileTypeRegular);
    attributes.insert(NSFileModificationDate, info.lastModified());
    return attributes;
}

std::optional<QVariantMap> NSFileManager::attributesOfFileSystemForPath(const QString &path,
                                                                        NSError *error) const
{
    const QStorageInfo storage(path);
    // A path QStorageInfo cannot resolve to a valid, ready volume is reported as no such file,
    // like a missing path.
    if (path.isEmpty() || !QFileInfo::exists(path) || !storage.isValid() || !storage.isReady()) {
        NSErrorSet(error, noSuchFile(path));
        return std::nullopt;
    }
    QVariantMap attributes;
    attributes.insert(NSFileSystemSize, QVariant::fromValue<quint64>(quint64(storage.bytesTotal())));
    // bytesAvailable is what the current user may use, which can be less than the volume's total
    // free space.
    attributes.insert(NSFileSystemFreeSize,
                      QVariant::fromValue<quint64>(quint64(storage.bytesAvailable())));
    return attributes;
}

std::optional<QStringList> NSFileManager::contentsOfDirectoryAtPath(const QString &path,
                                                                    NSError *error) const
{
    const QDir dir(path);
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        NSErrorSet(error, noSuchFile(path));
        return std::nullopt;
    }
    // Hidden and system entries are listed too, sorted by name.
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDir::Name);
}

bool NSFileManager::fileExistsAtPath(const QString &path, bool *isDirectory) const
{
    const QFileInfo info(path);
    // Filled even for an empty or missing path, where it is false.
    if (isDirectory)
        *isDirectory = info.isDir();
    return !path.isEmpty() && info.exists();
}

bool NSFileManager::createDirectoryAtPath(const QString &path, bool withIntermediateDirectories,
                                          NSError *error) const
{
    const QFileInfo info(path);
    // Only an existing folder returns early; for anything else creation is attempted.
    if (info.isDir())
        return true;
    // Without intermediates, a missing parent makes mkdir fail.
    const bool made = withIntermediateDirectories ? QDir().mkpath(path) : QDir().mkdir(path);
    if (!made)
        NSErrorSet(error, writeFailed(path, "the folder could not be created."));
    return made;
}

bool NSFileManager::moveItemAtPath(const QString &source, const QString &destination,
                                   NSError *error) const
{
    if (!QFileInfo::exists(source)) {
        NSErrorSet(error, noSuchFile(source));
        return false;
    }
    // Checked before renaming so an occupied destination gets the “already exists” error rather
    // than a generic write failure.
    if (QFileInfo::exists(destination)) {
        NSErrorSet(error, NSError(NSCocoaErrorDomain, 516,
                                  QString("“%1” couldn’t be moved because an item with the same "
                                          "name already exists.")
                                      .arg(QFileInfo(source).fileName())));
        return false;
    }
    if (!QDir().rename(source, destination)) {
        NSErrorSet(error, writeFailed(destination, "the item could not be moved."));
        return false;
    }
    return true;
}

bool NSFileManager::removeItemAtPath(const QString &path, NSError *error) const
{
    const QFileInfo info(path);
    // A dangling symbolic link does not exist to QFileInfo yet can still be removed, so isSymLink
    // keeps it from being reported missing.
    if (path.isEmpty() || (!info.exists() && !info.isSymLink())) {
        NSErrorSet(error, noSuchFile(path));
        return false;
    }
    // A link to a folder is removed as a link with QFile::remove, never by recursing into its
    // target.
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively()
                                                           : QFile::remove(path);
    if (!removed)
        NSErrorSet(error, writeFailed(path, "the item could not be removed."));
    return removed;
}

bool NSFileManager::writeDataAtomically(const QByteArray &data, const QString &path,
                                        NSError *error) const
{
    QString why;
    // AtomicFile's short reason becomes the message's tail: “The file “a.json” couldn’t be saved:
    // No space left on device”.
    if (AtomicFile::write(path, data, &why))
        return true;
    NSErrorSet(error, writeFailed(path, why));
    return false;
}

std::optional<QByteArray> NSFileManager::contentsAtPath(const QString &path, NSError *error) const
{
    QFile file(path);
    // Missing and unreadable files get distinct errors: no such file here, the open failure with
    // Qt's reason below.
    if (!file.exists()) {
        NSErrorSet(error, noSuchFile(path));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        NSErrorSet(error, NSError(NSCocoaErrorDomain, 257,
                                  QString("The file “%1” couldn’t be opened: %2")
                                      .arg(QFileInfo(path).fileName(), file.errorString())));
        return std::nullopt;
    }
    // The whole file is read into memory, with no size limit.
    return file.readAll();
}

std::optional<QByteArray> NSFileManager::contentsOfURL(const NSURL &url, NSError *error) const
{
    if (url.isFileURL())
        return contentsAtPath(url.qUrl().toLocalFile(), error);
    // A qrc URL's path lacks the ':' prefix, so it is put back: qrc:/icon.png reads ":/icon.png".
    if (url.scheme() == "qrc")
        return contentsAtPath(":" + url.qUrl().path(), error);
    // Any other scheme, such as https, is refused without reading anything.
    NSErrorSet(error, NSError(NSCocoaErrorDomain, 262,
                              "The file couldn’t be opened because the specified URL type isn’t supported."));
    return std::nullopt;
}
