#include "platform/foundation/NSUserDefaults.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/PropertyList.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const kBundleIdentifier = "com.mirvo.app";
// Preference files are small; anything far larger is not ours and is not read into memory.
constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;

enum class ReadResult { missing, read, unreadable, tooLarge };

// Reads the file at path only when it is a regular file, without ever blocking (a FIFO or a
// device at that path must not hang or flood the launch), and no more than kMaxFileSize bytes.
ReadResult readRegularFile(const QString &path, QByteArray &out, QString &why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return ReadResult::missing;
        why = QString::fromLocal8Bit(std::strerror(errno));
        return ReadResult::unreadable;
    }
    struct stat st {};
    ReadResult result = ReadResult::read;
    if (::fstat(fd, &st) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        result = ReadResult::unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        why = QStringLiteral("not a regular file");
        result = ReadResult::unreadable;
    } else if (st.st_size > kMaxFileSize) {
        result = ReadResult::tooLarge;
    } else {
        out.resize(qsizetype(st.st_size));
        qsizetype got = 0;
        for (;;) {
            if (got == out.size())
                out.resize(std::min<qsizetype>(kMaxFileSize + 1, got + 4096 + got / 2));
            const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                why = QString::fromLocal8Bit(std::strerror(errno));
                result = ReadResult::unreadable;
                break;
            }
            if (n == 0)
                break;
            got += n;
            if (got > kMaxFileSize) { // grew while being read
                result = ReadResult::tooLarge;
                break;
            }
        }
        out.truncate(got);
    }
    ::close(fd);
    return result;
}

// Moves an undecodable file out of the way under the first free name of path.corrupt,
// path.corrupt.1, path.corrupt.2...: earlier set-aside copies are all kept.
QString setAside(const QString &path)
{
    for (int i = 0; i < 1000; ++i) {
        const QString aside = path + ".corrupt" + (i ? "." + QString::number(i) : QString());
        if (QFileInfo(aside).exists() || QFileInfo(aside).isSymLink())
            continue;
        return QFile::rename(path, aside) ? aside : QString();
    }
    return QString();
}
} // namespace

NSUserDefaults &NSUserDefaults::standardUserDefaults()
{
    static NSUserDefaults defaults;
    return defaults;
}

void NSUserDefaults::resetStandardUserDefaults()
{
    NSUserDefaults &d = standardUserDefaults();
    std::lock_guard<std::recursive_mutex> lock(d.mutex_);
    d.values_.clear();
    d.loaded_ = false;
}

QString NSUserDefaults::storePath()
{
    return AppHome::preferences() + "/" + kBundleIdentifier + ".plist";
}

// The store follows the app home: a test that points the home elsewhere gets that home's store.
void NSUserDefaults::loadIfNeeded()
{
    const QString path = storePath();
    if (loaded_ && path == loadedFrom_)
        return;
    loaded_ = true;
    loadedFrom_ = path;
    values_.clear();
    writable_ = true;
    writeFailureLogged_ = false;

    QByteArray bytes;
    QString why;
    const ReadResult result = readRegularFile(path, bytes, why);
    if (result == ReadResult::missing)
        return;
    if (result == ReadResult::unreadable) {
        // Nothing is known of what the file holds: leave it exactly as it is and write nothing
        // over it (an empty store saved now would lose the user's favourites for good).
        writable_ = false;
        writeFailureLogged_ = true;
        Console::print(QString("Preferences at %1 could not be read (%2); changes will not be saved")
                           .arg(path, why));
        return;
    }
    std::optional<QVariant> root;
    if (result == ReadResult::read)
        root = PropertyList::fromBinaryData(bytes);
    if (root && root->typeId() == QMetaType::QVariantMap) {
        values_ = root->toMap();
        return;
    }
    // Keep the undecodable file for whoever wants to look at it, and start empty.
    const QString aside = setAside(path);
    if (aside.isEmpty()) {
        writable_ = false;
        writeFailureLogged_ = true;
        Console::print(QString("Preferences at %1 could not be read and could not be set aside; "
                               "changes will not be saved").arg(path));
        return;
    }
    Console::print(QString("Preferences could not be read and were set aside as %1").arg(aside));
}

bool NSUserDefaults::persist()
{
    QString error;
    if (!writable_) {
        error = QStringLiteral("the file could not be read at launch");
    } else if (const auto bytes = PropertyList::binaryData(values_)) {
        if (AtomicFile::write(loadedFrom_, *bytes, &error)) {
            writeFailureLogged_ = false;
            return true;
        }
    } else {
        error = QStringLiteral("a value could not be encoded");
    }
    if (!writeFailureLogged_) {
        writeFailureLogged_ = true;
        Console::print(QString("Preferences could not be saved to %1: %2").arg(loadedFrom_, error));
    }
    return false;
}

QVariant NSUserDefaults::objectForKey(const QString &key)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    loadIfNeeded();
    return values_.value(key);
}

std::optional<QString> NSUserDefaults::stringForKey(const QString &key)
{
    const QVariant v = objectForKey(key);
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return v.toString();
    default:
        return std::nullopt;
    }
}

long long NSUserDefaults::integerForKey(const QString &key)
{
    const QVariant v = objectForKey(key);
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        return v.toLongLong();
    case QMetaType::Double: {
        // Out of range is undefined in a conversion: NaN reads as 0, the rest saturates.
        const double d = v.toDouble();
        if (std::isnan(d))
            return 0;
        if (d >= 9223372036854775807.0)
            return std::numeric_limits<long long>::max();
        if (d <= -9223372036854775808.0)
            return std::numeric_limits<long long>::min();
        return static_cast<long long>(d);
    }
    case QMetaType::QString: {
        bool ok = false;
        const long long n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    default:
        return 0;
    }
}

bool NSUserDefaults::boolForKey(const QString &key)
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == "yes" || s == "true" || s.toLongLong() != 0;
    }
    return integerForKey(key) != 0;
}

std::optional<QByteArray> NSUserDefaults::dataForKey(const QString &key)
{
    const QVariant v = objectForKey(key);
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

bool NSUserDefaults::setObject(const QVariant &value, const QString &key)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    loadIfNeeded();
    if (value.isValid() && !PropertyList::binaryData(value))
        return false;
    // On a failed write the store keeps what is on disk, in memory too.
    const auto old = values_.constFind(key);
    const QVariant previous = old != values_.cend() ? *old : QVariant();
    if (!value.isValid()) {
        if (!values_.remove(key))
            return true;
    } else {
        values_.insert(key, value);
    }
    if (persist())
        return true;
    if (previous.isValid())
        values_.insert(key, previous);
    else
        values_.remove(key);
    return false;
}

void NSUserDefaults::setInteger(long long value, const QString &key)
{
    setObject(QVariant(qint64(value)), key);
}

void NSUserDefaults::setBool(bool value, const QString &key)
{
    setObject(QVariant(value), key);
}

void NSUserDefaults::removeObjectForKey(const QString &key)
{
    setObject(QVariant(), key);
}

QVariantMap NSUserDefaults::dictionaryRepresentation()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    loadIfNeeded();
    return values_;
}
