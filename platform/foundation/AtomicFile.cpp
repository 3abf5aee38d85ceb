#include "platform/foundation/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool fail(QString *error, int err)
{
    if (error)
        *error = reason(err);
    return false;
}

// Every byte, through short writes and interruptions; false with errno set on the first error.
bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) { // no progress and no error: treat as a full disk rather than loop
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// A fresh name beside the target, created 0666 less the umask as any new file would be.
int createTemporary(const QByteArray &target, QByteArray &temp)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}
} // namespace

namespace AtomicFile {

bool write(const QString &path, const QByteArray &bytes, QString *error)
{
    QString targetPath = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        targetPath = info.symLinkTarget();
        if (targetPath.isEmpty())
            return fail(error, ENOENT);
    }
    const QByteArray target = QFile::encodeName(targetPath);
    QByteArray temp;
    const int fd = createTemporary(target, temp);
    if (fd < 0)
        return fail(error, errno);

    int err = 0;
    struct stat old {};
    if (!writeAll(fd, bytes.constData(), bytes.size()))
        err = errno;
    // The replacement keeps the old file's permissions.
    else if (::stat(target.constData(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
        err = errno;
    else if (::fsync(fd) != 0)
        err = errno;
    // close() is where some file systems first report that the data did not fit.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temp.constData(), target.constData()) != 0)
        err = errno;
    if (err == 0)
        return true;
    ::unlink(temp.constData());
    return fail(error, err);
}

} // namespace AtomicFile
