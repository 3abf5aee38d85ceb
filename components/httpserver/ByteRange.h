#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The part of a resource a Range field asks for (RFC 9110, 14). One range is served; a field that
// is malformed, of another unit or lists several ranges is ignored, and the whole is sent.
struct ByteRange {
    enum class Kind { whole, part, unsatisfiable };
    Kind kind = Kind::whole;
    qint64 start = 0;
    qint64 length = 0;

    static ByteRange of(QByteArrayView field, qint64 size);
    // Status, length and fields (Accept-Ranges, Content-Range) of the reply for it.
    int status() const;
    QByteArray fields(qint64 size) const;
};

// The Content-Type of a file, by its suffix.
QByteArray contentTypeForFileName(QByteArrayView name);
