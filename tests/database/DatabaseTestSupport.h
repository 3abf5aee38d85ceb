#pragma once

#include "AppTestCase.h"
#include "components/database/Database.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

// Records the database client's diagnostics while alive.
class DatabaseLogCapture final {
public:
    DatabaseLogCapture();
    ~DatabaseLogCapture();
    QStringList lines() const;
};

// A client test: reads once and waits (in real time: the store runs on a worker thread and the
// hosted fake on sockets) for the completion.
class DatabaseTestCase : public AppTestCase {
protected:
    void TearDown() override;
    std::optional<DataSnapshot> readOnce(const DatabaseQuery &query, double timeout = 5.0);
    // Waits until the log holds a line containing text; then checks the read never completed.
    bool waitForLog(const QString &text, double timeout = 5.0);

    DatabaseLogCapture log;
};

QStringList keysOf(const DataSnapshot &snapshot);
