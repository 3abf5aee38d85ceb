/*
 * Keeps one file's bytes in memory between requests. refresh stats the path and, when same()
 * matches the last read, returns the held content. Otherwise it opens the file, records the opened
 * file's fstat in seen_, reads it, decides whether its times can be trusted (settled_) and bumps
 * generation_.
 */
#include "components/httpserver/SharedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {
// Longer than a file system clock tick (1 to 10 ms).
constexpr qint64 kUnsettledNanoseconds = 30'000'000;

// 1 s plus 500'000'000 ns gives 1'500'000'000.
qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
} // namespace

bool SharedFile::same(const struct stat &now) const
{
    // An unsettled read never matches, so the file is read again at each refresh until it settles.
    return valid_ && settled_ && now.st_ino == seen_.st_ino && now.st_dev == seen_.st_dev
        && now.st_size == seen_.st_size && nanoseconds(now.st_mtim) == nanoseconds(seen_.st_mtim)
        && nanoseconds(now.st_ctim) == nanoseconds(seen_.st_ctim);
}

SharedFile::State SharedFile::refresh(const QByteArray &path)
{
    struct stat now {};
    // Directories and other non-regular files count as missing.
    if (::stat(path.constData(), &now) != 0 || !S_ISREG(now.st_mode)) {
        valid_ = false;
        return State::missing;
    }
    if (same(now))
        return State::small;
    if (now.st_size > kMaxCachedBytes) {
        valid_ = false;
        return State::large;
    }
    timespec readAt{};
    // Taken before the open, so the settle check compares against a moment no later than the read.
    clock_gettime(CLOCK_REALTIME, &readAt);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        valid_ = false;
        return State::missing;
    }
    // The state of what is read, which may be newer than the stat above.
    struct stat opened {};
    QByteArray bytes;
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size <= kMaxCachedBytes) {
        bytes.resize(qsizetype(opened.st_size));
        qsizetype got = 0;
        while (got < bytes.size()) {
            // read may return less than asked for: EINTR is retried, and end or error keeps what
            // was got.
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
    } else {
        ::close(fd);
        valid_ = false;
        // If fstat itself failed, opened is all zeros and this gives missing.
        return opened.st_size > kMaxCachedBytes ? State::large : State::missing;
    }
    ::close(fd);
    content_ = std::move(bytes);
    seen_ = opened;
    valid_ = true;
    const qint64 lastChange = std::max(nanoseconds(opened.st_mtim), nanoseconds(opened.st_ctim));
    // A change at 10.000 s read at 10.020 s is 20 ms old, not over 30 ms, so the file is unsettled
    // and is read again next time.
    settled_ = nanoseconds(readAt) - lastChange > kUnsettledNanoseconds;
    ++generation_;
    return State::small;
}
