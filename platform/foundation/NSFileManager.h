#pragma once

#include "platform/foundation/NSURL.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

class NSError;

enum class NSSearchPathDirectory { NSDocumentDirectory, NSCachesDirectory, NSLibraryDirectory };
enum class NSSearchPathDomainMask { NSUserDomainMask };

// Attribute keys of item and file-system attributes.
inline const QString NSFileSize = QStringLiteral("NSFileSize");                     // quint64
inline const QString NSFileType = QStringLiteral("NSFileType");                     // text
inline const QString NSFileModificationDate = QStringLiteral("NSFileModificationDate"); // QDateTime
inline const QString NSFileTypeDirectory = QStringLiteral("NSFileTypeDirectory");
inline const QString NSFileTypeRegular = QStringLiteral("NSFileTypeRegular");
inline const QString NSFileSystemSize = QStringLiteral("NSFileSystemSize");         // quint64
inline const QString NSFileSystemFreeSize = QStringLiteral("NSFileSystemFreeSize"); // quint64

// The app home folder (the phone's home directory of the app).
QString NSHomeDirectory();

// The file manager over the app home. Every operation that can fail returns false or none and
// fills *error when given.
class NSFileManager final {
public:
    static NSFileManager &defaultManager();

    // The folders of the app home (one each, in the user domain).
    std::vector<NSURL> URLsForDirectory(NSSearchPathDirectory directory,
                                        NSSearchPathDomainMask domain) const;
    NSURL documentsDirectory() const;

    std::optional<QVariantMap> attributesOfItemAtPath(const QString &path, NSError *error = nullptr) const;
    std::optional<QVariantMap> attributesOfFileSystemForPath(const QString &path,
                                                             NSError *error = nullptr) const;
    // Names of the items in a folder (not "." or ".."), in name order.
    std::optional<QStringList> contentsOfDirectoryAtPath(const QString &path,
                                                         NSError *error = nullptr) const;

    bool fileExistsAtPath(const QString &path, bool *isDirectory = nullptr) const;
    bool createDirectoryAtPath(const QString &path, bool withIntermediateDirectories,
                               NSError *error = nullptr) const;
    // Fails when something is already at the destination, as the platform does.
    bool moveItemAtPath(const QString &source, const QString &destination,
                        NSError *error = nullptr) const;
    // Removes a file or a whole folder.
    bool removeItemAtPath(const QString &path, NSError *error = nullptr) const;

    // Writes through a temporary file that then replaces the target, so readers never see a torn
    // file.
    bool writeDataAtomically(const QByteArray &data, const QString &path, NSError *error = nullptr) const;
    std::optional<QByteArray> contentsAtPath(const QString &path, NSError *error = nullptr) const;
    // A file URL or a bundle ("qrc") URL.
    std::optional<QByteArray> contentsOfURL(const NSURL &url, NSError *error = nullptr) const;

private:
    NSFileManager() = default;
};
