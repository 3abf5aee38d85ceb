/*
 * Test helpers for the database client. While a DatabaseLogCapture exists, capture diverts
 * messages in the database's logging category into a list guarded by a mutex and forwards all
 * other messages to the handler it replaced. The lines and the replaced handler are file-level, so
 * every capture shares them. readOnce starts a one-shot read and waits for its completion.
 * waitForLog polls the captured lines for a given text.
 */
#include "DatabaseTestSupport.h"

#include <QMutex>

#include <memory>

namespace {
QMutex logMutex;
QStringList logLines;
QtMessageHandler previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "mirvo.database") {
        QMutexLocker lock(&logMutex);
        logLines << message;
        return;
    }
    if (previous)
        previous(type, context, message);
}
} // namespace

DatabaseLogCapture::DatabaseLogCapture()
{
    QMutexLocker lock(&logMutex);
    logLines.clear();
    previous = qInstallMessageHandler(capture);
}

DatabaseLogCapture::~DatabaseLogCapture()
{
    qInstallMessageHandler(previous);
}

QStringList DatabaseLogCapture::lines() const
{
    QMutexLocker lock(&logMutex);
    return logLines;
}

void DatabaseTestCase::TearDown()
{
    Database::resetForTesting();
    AppTestCase::TearDown();
}

std::optional<DataSnapshot> DatabaseTestCase::readOnce(const DatabaseQuery &query, double timeout)
{
    // The lambda owns copies of these shared pointers, so the result and the counter stay alive
    // even if the callback runs after this function returns.
    auto result = std::make_shared<std::optional<DataSnapshot>>();
    auto calls = std::make_shared<int>(0);
    query.observeSingleEventOfType(DataEventType::value, [result, calls](const DataSnapshot &s) {
        ++*calls;
        *result = s;
    });
    // On a timeout the result stays empty, so the caller gets nullopt.
    waitFor([result] { return result->has_value(); }, timeout);
    EXPECT_LE(*calls, 1) << "a one-shot read completed more than once";
    return *result;
}

bool DatabaseTestCase::waitForLog(const QString &text, double timeout)
{
    return waitFor([this, text] {
        return !log.lines().filter(text).isEmpty();
    }, timeout);
}

QStringList keysOf(const DataSnapshot &snapshot)
{
    QStringList keys;
    for (const DataSnapshot &child : snapshot.children())
        keys << child.key();
    return keys;
}
