#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class NSError;

// A URL value. URLWithString follows the platform's strict rule: a text that does not form a
// URL gives none.
class NSURL final {
public:
    NSURL() = default;

    // None for an empty text, a text with characters a URL cannot hold (spaces, quotes, non-ASCII,
    // "|" ...) or a malformed percent escape.
    static std::optional<NSURL> URLWithString(const QString &text);
    // A file URL for an absolute path; directories get a trailing "/" in their text form.
    static NSURL fileURLWithPath(const QString &path, bool isDirectory = false);
    static NSURL fromQUrl(const QUrl &url) { return NSURL(url); }

    bool isFileURL() const { return url_.isLocalFile(); }
    // The path, percent escapes decoded, without a trailing "/" (but "/" for the root).
    QString path() const;
    // The text form, percent-encoded ("file:///home/a%20b/Documents/").
    QString absoluteString() const;
    QString lastPathComponent() const;
    QString scheme() const { return url_.scheme(); }
    QString host() const { return url_.host(); }
    NSURL URLByAppendingPathComponent(const QString &component, bool isDirectory = false) const;

    // A file URL whose item exists; otherwise false with an error (the platform's reachability test).
    bool checkResourceIsReachable(NSError *error = nullptr) const;

    const QUrl &qUrl() const { return url_; }
    bool operator==(const NSURL &other) const { return url_ == other.url_; }

private:
    explicit NSURL(QUrl url) : url_(std::move(url)) {}
    QUrl url_;
};
