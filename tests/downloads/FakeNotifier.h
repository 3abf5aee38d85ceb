#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

// Stands in for the desktop's notification daemon on a private bus.
class FakeNotifier : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList received;
public slots:
    uint Notify(const QString &app, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        received << QStringList{app, summary, body, actions.join('|')}.join(" / ");
        return 1;
    }
};
