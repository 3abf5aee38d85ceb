#include "components/database/PushId.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <array>
#include <cstring>
#include <mutex>

static const char kAlphabet[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

QString generatePushId()
{
    static std::mutex mutex;
    static qint64 lastTime = -1;
    static std::array<int, 12> lastRandom{};
    std::lock_guard<std::mutex> lock(mutex);

    qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now < lastTime)
        now = lastTime; // the wall clock stepped back: keep the order
    if (now == lastTime) {
        // Same millisecond: the next random value, so the key still sorts after the last one.
        int i = 11;
        while (i >= 0 && lastRandom[i] == 63)
            lastRandom[i--] = 0;
        if (i >= 0)
            ++lastRandom[i];
        else
            ++now; // all 72 bits used up within a millisecond: borrow the next one
    } else {
        for (int &r : lastRandom)
            r = int(QRandomGenerator::global()->bounded(64));
    }
    lastTime = now;

    QString id(20, u'-');
    qint64 t = now;
    for (int i = 7; i >= 0; --i) {
        id[i] = QLatin1Char(kAlphabet[t % 64]);
        t /= 64;
    }
    for (int i = 0; i < 12; ++i)
        id[8 + i] = QLatin1Char(kAlphabet[lastRandom[i]]);
    return id;
}

qint64 pushIdTime(const QString &id)
{
    if (id.size() != 20)
        return -1;
    qint64 t = 0;
    for (int i = 0; i < 20; ++i) {
        const char *p = std::strchr(kAlphabet, id[i].toLatin1());
        if (!p || id[i].unicode() == 0 || id[i].unicode() > 127)
            return -1;
        if (i < 8)
            t = t * 64 + (p - kAlphabet);
    }
    return t;
}
