#pragma once

#include <QJsonObject>
#include <QString>

struct DatabaseSettings;
struct HostedReplyLimits;

// The backend configuration file of the app bundle (resources/config/backend.json): which
// database back end to use and the values the outside clients need (database URL, API key, the
// sign-in endpoint and account, ad ids, the latest-version source...). Every value is a setting:
// the user default "Mirvo.<name>" overrides the file's value.
class BackendConfiguration final {
public:
    // The bundle's configuration (read once).
    static const BackendConfiguration &shared();
    // A configuration read from a file (an unreadable or malformed file gives an empty one).
    static BackendConfiguration fromFile(const QString &path);
    static inline const QString defaultPath = QStringLiteral(":/config/backend.json");

    // The setting's current value: the override when one is set, else the file's, else "".
    QString value(const QString &name) const;
    bool isHosted() const;
    // What the database client is configured with.
    DatabaseSettings databaseSettings() const;
    // Bounds on each reply of a TV (renderer description, SOAP action): "castReplyLimitBytes",
    // "castIdleSeconds", "castDeadlineSeconds".
    HostedReplyLimits castReplyLimits() const;

    // The prefix of the user defaults that override the file.
    static inline const QString overridePrefix = QStringLiteral("Mirvo.");

private:
    // The three limits "<prefix>ReplyLimitBytes", "<prefix>IdleSeconds" and "<prefix>DeadlineSeconds"
    // over the given defaults.
    HostedReplyLimits replyLimits(const QString &prefix, HostedReplyLimits defaults) const;
    explicit BackendConfiguration(QJsonObject values) : values_(std::move(values)) {}
    QJsonObject values_;
};
