#pragma once

#include <QString>

// A 20-character key: 48-bit millisecond time then 72 random bits, both over the service's
// 64-character alphabet, so keys sort in creation order. Strictly increasing within a process,
// also within one millisecond. Thread-safe.
QString generatePushId();
// The time (ms since the epoch) a push id was made at; -1 when it is not one.
qint64 pushIdTime(const QString &id);
