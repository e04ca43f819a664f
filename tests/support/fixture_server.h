#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace testsupport {

// A tiny HTTP/1.0 server on 127.0.0.1 (or another loopback address) for fixture pages held in
// memory, never cached by the engine unless served with headers of their own. Unknown paths get
// 404.
class FixtureServer {
public:
    explicit FixtureServer(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    void serve(const QString& path, const QString& html) {
        serve(path, html.toUtf8(), "text/html; charset=utf-8");
    }
    void serve(const QString& path, const QByteArray& body, const QByteArray& contentType);
    // A page answered with `headers` ("Name: value" lines joined by CRLF) in place of the header
    // that forbids caching.
    void serveWithHeaders(const QString& path, const QByteArray& body,
                          const QByteArray& contentType, const QByteArray& headers);
    QString url(const QString& path) const;
    QUrl origin() const { return QUrl(url("/")); }
    quint16 port() const { return server_.serverPort(); }
    // Paths requested so far, in order.
    const QStringList& requests() const { return requests_; }
    // The "Cookie" header of each request (empty when it had none), in the order of requests().
    const QStringList& requestCookies() const { return cookies_; }

private:
    void answer(QTcpSocket* socket);

    struct Page {
        QByteArray body;
        QByteArray contentType;
        QByteArray headers;
    };
    QTcpServer server_;
    QHash<QString, Page> pages_;
    QHash<QTcpSocket*, QByteArray> buffer_;
    QStringList requests_;
    QStringList cookies_;
};

}  // namespace testsupport
