#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <mutex>
#include <optional>

// The user-defaults store: one dictionary of property-list values (text, integer, double, bool,
// data, array, dictionary), kept in memory and written whole as one binary property list at
// <app home>/Library/Preferences/com.mirvo.app.plist on every change. The write goes to a
// temporary file that replaces the old one, so a crash never leaves a torn file. Only a regular
// file is read (never blocking, at most 32 MB); one that does not decode is set aside under a
// numbered name (com.mirvo.app.plist.corrupt, .corrupt.1, ...) and the store starts empty.
class NSUserDefaults final {
public:
    static NSUserDefaults &standardUserDefaults();
    // Forgets what is in memory: the next standardUserDefaults() reads the file again (as a new
    // launch would).
    static void resetStandardUserDefaults();

    // A null QVariant when the key holds nothing.
    QVariant objectForKey(const QString &key);
    // Text, or the decimal text of a number; none for anything else.
    std::optional<QString> stringForKey(const QString &key);
    // A number (a text that reads as one counts); 0 otherwise.
    long long integerForKey(const QString &key);
    bool boolForKey(const QString &key);
    std::optional<QByteArray> dataForKey(const QString &key);

    // A null value removes the key. A value with no property-list form is refused (returns false)
    // and the store stays as it was; so does a change that could not be written to the file
    // (logged once until a write succeeds again). A file that exists but could not be read at
    // launch is never written over: every change is refused for that launch.
    bool setObject(const QVariant &value, const QString &key);
    void setInteger(long long value, const QString &key);
    void setBool(bool value, const QString &key);
    void removeObjectForKey(const QString &key);

    // The whole store, for inspection.
    QVariantMap dictionaryRepresentation();
    // The file the store lives in.
    static QString storePath();

private:
    NSUserDefaults() = default;
    void loadIfNeeded();
    bool persist();

    std::recursive_mutex mutex_;
    QVariantMap values_;
    QString loadedFrom_;
    bool loaded_ = false;
    bool writable_ = true;
    bool writeFailureLogged_ = false;
};
