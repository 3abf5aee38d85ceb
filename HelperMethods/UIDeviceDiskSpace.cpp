/*
 * Reads a file system's size and free space from the file manager's file-system attributes. The
 * forms without an argument ask about the file system holding the home folder.
 */
#include "HelperMethods/UIDeviceDiskSpace.h"

#include "platform/foundation/NSFileManager.h"

namespace {
long long fileSystemAttribute(const QString &path, const QString &key)
{
    const auto attributes = NSFileManager::defaultManager().attributesOfFileSystemForPath(path);
    if (!attributes)
        return 0;
    bool ok = false;
    const qulonglong value = attributes->value(key).toULongLong(&ok);
    // A missing attribute, or one that does not convert to an unsigned number, gives 0, just like
    // a failed lookup.
    return ok ? static_cast<long long>(value) : 0;
}
} // namespace

long long UIDeviceDiskSpace::totalDiskSpaceInBytes(const QString &path)
{
    return fileSystemAttribute(path, NSFileSystemSize);
}

long long UIDeviceDiskSpace::freeDiskSpaceInBytes(const QString &path)
{
    // The space available to the user (what the platform calls capacity for important usage).
    return fileSystemAttribute(path, NSFileSystemFreeSize);
}

long long UIDeviceDiskSpace::totalDiskSpaceInBytes()
{
    return totalDiskSpaceInBytes(NSHomeDirectory());
}

long long UIDeviceDiskSpace::freeDiskSpaceInBytes()
{
    return freeDiskSpaceInBytes(NSHomeDirectory());
}
