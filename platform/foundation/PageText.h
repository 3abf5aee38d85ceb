#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Turns a page's bytes into text in the encoding the page declares: the charset of the reply's
// Content-Type header, else the page's own <meta> charset (looked for in its first 4 KB), else a
// byte-order mark, else UTF-8 when the bytes are valid UTF-8, else Latin-1 (which never fails).
// A declared charset that this machine cannot convert, or bytes that are not valid in it, fall
// through to the next rule. Works off the main thread.
namespace PageText {

QString decode(const QByteArray &bytes, const QByteArray &contentTypeHeader = {});

// The charset named in a Content-Type value ("text/html; charset=windows-1256"), or empty.
QByteArray charsetOfContentType(const QByteArray &contentType);
// The charset a page's <meta> tags declare within its first 4 KB, or empty.
QByteArray charsetOfMeta(const QByteArray &bytes);
// Bytes in the named charset as text; none when the charset is unknown or the bytes are not valid
// in it.
std::optional<QString> decodeAs(const QByteArray &bytes, const QByteArray &charset);

} // namespace PageText
