/*
 * Builds reply heads as bytes: httpReplyHead() joins the status line with its reason phrase, the
 * Date field from httpDateField(), Content-Length, the caller's fields and an optional Connection:
 * close, ending with the blank line.
 */
#include "components/httpserver/HttpReplyHead.h"

#include <cstdio>
#include <ctime>

// Codes not listed here get "Unknown".
const char *httpReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    default: return "Unknown";
    }
}

QByteArray httpDateField()
{
    // Kept per thread and remade only when the second changes, so replies within one second share
    // one formatted field without a lock.
    thread_local time_t madeAt = 0;
    thread_local QByteArray field;
    const time_t now = time(nullptr);
    if (now != madeAt) {
        tm parts{};
        gmtime_r(&now, &parts);
        char text[64];
        // Fixed English names, as HTTP dates require, whatever the locale.
        static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        std::snprintf(text, sizeof text, "Date: %s, %02d %s %d %02d:%02d:%02d GMT\r\n", days[parts.tm_wday],
                      parts.tm_mday, months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
                      parts.tm_sec);
        field = text;
        madeAt = now;
    }
    return field;
}

QByteArray httpReplyHead(int status, qint64 contentLength, QByteArrayView fields, bool close)
{
    QByteArray head;
    // About 160 bytes covers the status line, Date and Content-Length, so the appends below need
    // no reallocation.
    head.reserve(160 + fields.size());
    head += "HTTP/1.1 ";
    head += QByteArray::number(status);
    head += ' ';
    head += httpReasonPhrase(status);
    head += "\r\n";
    head += httpDateField();
    head += "Content-Length: ";
    head += QByteArray::number(contentLength);
    head += "\r\n";
    head += fields;
    if (close)
        head += "Connection: close\r\n";
    head += "\r\n";
    return head;
}
