#pragma once

#include <QByteArrayView>

// Reads one HTTP/1.x request head (request line and header fields, through the blank line) from
// the start of a buffer, without copying. The servers here never read a request body: a head
// that announces one is marked so, and the connection is answered and closed.
struct HttpRequestHead {
    enum class Verdict {
        incomplete, // no blank line yet, and still within the limits
        good,
        bad,        // answer `status` and close
    };
    Verdict verdict = Verdict::incomplete;
    int status = 0;          // for bad heads: 400, 414 (request line too long), 431 (head too large)
    qsizetype length = 0;    // bytes through the blank line
    QByteArrayView method;
    QByteArrayView target;   // as sent (origin form; an absolute form is cut to its path)
    QByteArrayView range;    // the Range field's value, empty when there is none
    bool http10 = false;
    bool closes = false;     // "Connection: close", or HTTP/1.0 without keep-alive
    bool hasBody = false;    // a Content-Length above 0 or a Transfer-Encoding

    static constexpr qsizetype kMaxRequestLine = 8 * 1024;
    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;
    static constexpr int kMaxFields = 100;

    static HttpRequestHead read(const char *bytes, qsizetype size);
    // The path of the target: up to '?' or '#'.
    QByteArrayView path() const;
    bool isGetOrHead() const { return method == "GET" || method == "HEAD"; }
    bool isHead() const { return method == "HEAD"; }
};
