/*
 * Each printed line is appended, under one mutex, to a process-wide record capped at the newest
 * kRecordedLines and, while echo is on, written to stdout as UTF-8 with a newline and flushed.
 */
#include "platform/foundation/Console.h"

#include <cstdio>
#include <mutex>

namespace {
// Built on first use, so prints from static initialisers still find a ready mutex and list.
std::mutex &consoleMutex()
{
    static std::mutex m;
    return m;
}
QStringList &recorded()
{
    static QStringList l;
    return l;
}
bool echoOn = true;
// Tests read recent lines back; a long-running app must not keep all of them.
constexpr qsizetype kRecordedLines = 10000;
} // namespace

namespace Console {

void print(const QString &line)
{
    std::lock_guard<std::mutex> lock(consoleMutex());
    recorded().append(line);
    // Drops the oldest lines in one removal: at 10001 lines, the first one goes.
    if (recorded().size() > kRecordedLines)
        recorded().remove(0, recorded().size() - kRecordedLines);
    if (echoOn) {
        const QByteArray bytes = line.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

void print(const std::string &line)
{
    print(QString::fromStdString(line));
}

void print(const char *line)
{
    print(QString::fromUtf8(line));
}

QStringList lines()
{
    std::lock_guard<std::mutex> lock(consoleMutex());
    return recorded();
}

void clear()
{
    std::lock_guard<std::mutex> lock(consoleMutex());
    recorded().clear();
}

void setEcho(bool echo)
{
    std::lock_guard<std::mutex> lock(consoleMutex());
    echoOn = echo;
}

} // namespace Console
