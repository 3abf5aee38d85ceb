/*
 * Wraps QUrl with the platform's URL operations: text is screened for characters a URL may not
 * hold before strict parsing, file URLs are built from absolute paths, and paths are read and
 * extended in decoded form.
 */
#include "platform/foundation/NSURL.h"

#include "platform/foundation/NSError.h"

#include <QFileInfo>

namespace {
bool hasOnlyUrlCharacters(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Rejects controls, space, DEL and every non-ASCII character, so text with a space or an
        // unescaped "é" yields none instead of being encoded.
        if (u <= 0x20 || u >= 0x7F)
            return false;
        switch (u) {
        case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
            return false;
        default:
            break;
        }
    }
    return true;
}
} // namespace

std::optional<NSURL> NSURL::URLWithString(const QString &text)
{
    if (text.isEmpty() || !hasOnlyUrlCharacters(text))
        return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return NSURL(url);
}

NSURL NSURL::fileURLWithPath(const QString &path, bool isDirectory)
{
    // Relative paths resolve against the current directory; a folder URL gains a trailing '/' so
    // appended components land inside it.
    QString p = QFileInfo(path).absoluteFilePath();
    if (isDirectory && !p.endsWith('/'))
        p += '/';
    return NSURL(QUrl::fromLocalFile(p));
}

QString NSURL::path() const
{
    QString p = url_.isLocalFile() ? url_.toLocalFile() : url_.path(QUrl::FullyDecoded);
    // Trailing slashes go except for the root: "/a/b/" gives "/a/b", "/" stays "/".
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p;
}

QString NSURL::absoluteString() const
{
    return url_.toString(QUrl::FullyEncoded);
}

QString NSURL::lastPathComponent() const
{
    const QString p = path();
    // The root has no last section after '/', so it is returned whole.
    if (p == "/")
        return p;
    return p.section('/', -1);
}

NSURL NSURL::URLByAppendingPathComponent(const QString &component, bool isDirectory) const
{
    QUrl u = url_;
    QString p = u.path(QUrl::FullyDecoded);
    // Appending to "/docs" or "/docs/" both yield "/docs/file"; the path is set decoded, so QUrl
    // encodes any spaces in the component.
    if (!p.endsWith('/'))
        p += '/';
    p += component;
    if (isDirectory && !p.endsWith('/'))
        p += '/';
    u.setPath(p, QUrl::DecodedMode);
    return NSURL(u);
}

bool NSURL::checkResourceIsReachable(NSError *error) const
{
    if (!url_.isLocalFile()) {
        NSErrorSet(error, NSError(NSCocoaErrorDomain, 262,
                                  "The file couldn’t be opened because the specified URL type "
                                  "isn’t supported."));
        return false;
    }
    if (!QFileInfo::exists(url_.toLocalFile())) {
        NSErrorSet(error, NSError(NSCocoaErrorDomain, 260,
                                  QString("The file “%1” couldn’t be opened because there is no "
                                          "such file.").arg(lastPathComponent())));
        return false;
    }
    return true;
}
