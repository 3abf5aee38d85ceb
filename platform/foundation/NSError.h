#pragma once

#include <QString>
#include <QVariantMap>

// A failure as the platform reports it: a domain, a code and a text for people.
class NSError final {
public:
    NSError() = default;
    NSError(QString domain, long long code, QString description, QVariantMap userInfo = {})
        : domain_(std::move(domain)), code_(code), description_(std::move(description)),
          userInfo_(std::move(userInfo))
    {
    }

    const QString &domain() const { return domain_; }
    long long code() const { return code_; }
    const QString &localizedDescription() const { return description_; }
    const QVariantMap &userInfo() const { return userInfo_; }
    // The platform's text form: Error Domain=<domain> Code=<code> "<description>"
    QString description() const
    {
        return QString("Error Domain=%1 Code=%2 \"%3\"").arg(domain_).arg(code_).arg(description_);
    }

private:
    QString domain_;
    long long code_ = 0;
    QString description_;
    QVariantMap userInfo_;
};

// Domains this stand-in reports in.
inline const QString NSCocoaErrorDomain = QStringLiteral("NSCocoaErrorDomain");
inline const QString NSPOSIXErrorDomain = QStringLiteral("NSPOSIXErrorDomain");
inline const QString NSURLErrorDomain = QStringLiteral("NSURLErrorDomain");

// Fills *error when the caller asked for it.
inline void NSErrorSet(NSError *error, NSError value)
{
    if (error)
        *error = std::move(value);
}
