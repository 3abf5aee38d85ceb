#include "platform/foundation/NSUserDefaults.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/PropertyList.h"

#include <QFile>
#include <QSaveFile>

namespace {
const char *const kBundleIdentifier = "com.mirvo.app";
// Preference files are small; anything far larger is not ours and is not read into memory.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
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

    QFile file(path);
    if (!file.exists())
        return;
    std::optional<QVariant> root;
    if (file.size() <= kMaxFileSize && file.open(QIODevice::ReadOnly))
        root = PropertyList::fromBinaryData(file.readAll());
    file.close();
    if (root && root->typeId() == QMetaType::QVariantMap) {
        values_ = root->toMap();
        return;
    }
    // Keep the unreadable file for whoever wants to look at it, and start empty.
    const QString aside = path + ".corrupt";
    QFile::remove(aside);
    QFile::rename(path, aside);
    Console::print(QString("Preferences could not be read and were set aside as %1").arg(aside));
}

void NSUserDefaults::persist()
{
    auto bytes = PropertyList::binaryData(values_);
    if (!bytes)
        return;
    QSaveFile file(loadedFrom_);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(*bytes);
    file.commit();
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
    case QMetaType::Double:
        return static_cast<long long>(v.toDouble());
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
    if (!value.isValid()) {
        if (values_.remove(key))
            persist();
        return true;
    }
    if (!PropertyList::binaryData(value))
        return false;
    values_.insert(key, value);
    persist();
    return true;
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
