#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// One small file served by a route, kept in memory while it stays the same: each request costs
// one stat of its path. The content is read again when the file's identity or state changed
// (inode, size, times: a replace-by-rename always gives a new inode), and also while its last
// change is too recent to trust the times, since the file system stamps them from a coarse clock
// (two writes within one tick can leave the same times).
class SharedFile {
public:
    enum class State { missing, small, large };
    // Checks the file at path; small files are in content() afterwards.
    State refresh(const QByteArray &path);
    const QByteArray &content() const { return content_; }
    // Bumped each time the content is read again, so replies built from it can be kept too.
    quint64 generation() const { return generation_; }

    static constexpr qint64 kMaxCachedBytes = 1 << 20;

private:
    bool same(const struct stat &now) const;

    bool valid_ = false;
    bool settled_ = false;
    struct stat seen_ {};
    QByteArray content_;
    quint64 generation_ = 0;
};
