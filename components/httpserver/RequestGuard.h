#pragma once

#include <QByteArray>
#include <QObject>

class QTcpSocket;

// Watches the bytes a client sends before the HTTP server reads them, following request
// boundaries (heads and Content-Length bodies). A head that is not HTTP/1.x (bad request line,
// a header line without a name, a head over 16 KB) gets "400 Bad Request" and the connection is
// closed, where the server would drop it without a word. A request that asks to close
// ("Connection: close", or HTTP/1.0 without keep-alive) has its connection closed once answered.
class RequestGuard final : public QObject {
public:
    explicit RequestGuard(QTcpSocket *socket);

    enum class Verdict { incomplete, good, bad };
    // Reads one head from the start of bytes: its length (through the blank line), whether the
    // connection closes after it and the length of its body. Public for tests.
    struct Head {
        Verdict verdict = Verdict::incomplete;
        qsizetype length = 0;
        bool closes = false;
        qint64 bodyLength = 0;
        bool chunked = false;
    };
    static Head readHead(const char *bytes, qsizetype size);
    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;

private:
    void onReadyRead();
    void reject();

    QTcpSocket *socket_;
    QByteArray head_;     // the current head so far
    qint64 bodyLeft_ = 0; // body bytes still to pass over
    bool following_ = true;
};
