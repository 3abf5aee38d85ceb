#pragma once

#include <QByteArray>
#include <QByteArrayView>

// A status line and header fields for a reply: "Date", "Content-Length", the fields given (each
// ending in CRLF) and "Connection: close" when closing, then the blank line.
QByteArray httpReplyHead(int status, qint64 contentLength, QByteArrayView fields, bool close);
// "Date: Mon, 14 Dec 2026 04:48:02 GMT\r\n", made once a second.
QByteArray httpDateField();
// The text of a status code ("Not Found").
const char *httpReasonPhrase(int status);
