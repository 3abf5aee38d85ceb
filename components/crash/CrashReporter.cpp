/*
 * Writes a short text report to a file when the process dies of a fatal signal. Everything the
 * handler needs, the file path and the report text, is built ahead of time in static buffers by
 * start and setCustomValue. The handler itself only opens, writes and closes the file, then dies
 * of the same signal. start must run before a crash can produce a file; resetForTesting restores
 * the earlier signal actions and leaves the handler with no path.
 */
#include "components/crash/CrashReporter.h"

#include "platform/foundation/AppHome.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Everything the handler touches is prepared beforehand in these fixed buffers. Two report
// buffers: a change fills the idle one and then publishes it, so the handler never reads a half
// written text.
char gPath[4096];
// Each report buffer holds at most 32768 bytes; a longer text is cut at that size.
char gReports[2][32768];
std::atomic<size_t> gLengths[2];
// Index of the buffer the handler reads; it is flipped only after the idle buffer and its length
// have been written.
std::atomic<int> gActive{0};
std::atomic<bool> gPathReady{false};
struct sigaction gPrevious[sizeof(kSignals) / sizeof(kSignals[0])];
bool gInstalled = false;
char gAltStack[64 * 1024];

void writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        // Any error or zero-byte write ends the loop; the remaining bytes are not written.
        if (n <= 0)
            return;
        data += n;
        length -= size_t(n);
    }
}

void onFatalSignal(int sig)
{
    if (gPathReady.load()) {
        // The file is truncated, so a second crash writing to the same path replaces the first
        // report.
        const int fd = ::open(gPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            char line[32] = "Fatal signal ";
            size_t len = std::strlen(line);
            char digits[12];
            int n = 0;
            unsigned v = unsigned(sig);
            do {
                digits[n++] = char('0' + v % 10);
                v /= 10;
            } while (v && n < 11);
            while (n > 0 && len < sizeof(line) - 2)
                line[len++] = digits[--n];
            line[len++] = '\n';
            writeAll(fd, line, len);
            // The index is read once, so the buffer and its length belong to the same published
            // report.
            const int active = gActive.load();
            writeAll(fd, gReports[active], gLengths[active].load());
            ::close(fd);
        }
    }
    // Die of the same signal, so the exit status tells what happened.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

CrashReporter &CrashReporter::shared()
{
    static CrashReporter reporter;
    return reporter;
}

QString CrashReporter::reportsFolder()
{
    return AppHome::caches() + "/CrashReports";
}

void CrashReporter::start()
{
    QDir().mkpath(reportsFolder());
    // The name is crash-, the UTC date and time, and the process id, with a .txt suffix.
    reportPath_ = reportsFolder()
        + QString("/crash-%1-%2.txt")
              .arg(QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss"))
              .arg(qint64(::getpid()));
    const QByteArray path = QFile::encodeName(reportPath_);
    gPathReady = false;
    // The path and its terminating NUL must fit in 4096 bytes. The ready flag is down during the
    // copy, so the handler never sees a half-copied path, and a path that is too long leaves file
    // writing off.
    if (size_t(path.size()) < sizeof(gPath)) {
        std::memcpy(gPath, path.constData(), size_t(path.size()) + 1);
        gPathReady = true;
    }
    prepareReport();
    // Handlers and the alternate stack are set up only once; later starts just renew the path and
    // the report.
    if (!gInstalled) {
        stack_t stack{};
        stack.ss_sp = gAltStack;
        stack.ss_size = sizeof(gAltStack);
        ::sigaltstack(&stack, nullptr); // a stack overflow still gets its report
        struct sigaction action {};
        action.sa_handler = onFatalSignal;
        action.sa_flags = SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
            ::sigaction(kSignals[i], &action, &gPrevious[i]);
        gInstalled = true;
    }
    started_ = true;
}

void CrashReporter::setCustomValue(const QString &value, const QString &key)
{
    // The value comes first and the key second; every change rebuilds the whole report.
    keys_.insert(key, value);
    prepareReport();
}

void CrashReporter::prepareReport()
{
    QByteArray text = "Application: " + QCoreApplication::applicationName().toUtf8() + "\n";
    text += "Custom keys:\n";
    for (auto it = keys_.cbegin(); it != keys_.cend(); ++it) {
        QString line = it.key() + ": " + it.value().toString();
        // Line breaks become spaces, so each key stays on one line of the report.
        line.replace('\n', ' ').replace('\r', ' ');
        text += line.toUtf8() + "\n";
    }
    const int idle = 1 - gActive.load();
    const size_t length = std::min(size_t(text.size()), sizeof(gReports[idle]));
    std::memcpy(gReports[idle], text.constData(), length);
    gLengths[idle] = length;
    gActive = idle;
}

void CrashReporter::resetForTesting()
{
    CrashReporter &r = shared();
    if (gInstalled) {
        // The report buffers are left as they are; with the path flag down, the handler writes
        // nothing.
        for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
            ::sigaction(kSignals[i], &gPrevious[i], nullptr);
        gInstalled = false;
    }
    gPathReady = false;
    r.keys_.clear();
    r.started_ = false;
    r.reportPath_.clear();
}
