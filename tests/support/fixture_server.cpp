/*
 * Answers each connection with one page looked up by path and then hangs up. Received bytes
 * collect per socket until the request head is complete; only then are path and cookie logged and
 * the answer written. Everything runs from Qt signals, so the thread's event loop must be running.
 */
#include "support/fixture_server.h"

#include <QTcpSocket>

namespace testsupport {

FixtureServer::FixtureServer(const QHostAddress& address) {
    server_.listen(address);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { answer(socket); });
        }
    });
}

void FixtureServer::serve(const QString& path, const QByteArray& body,
                          const QByteArray& contentType) {
    pages_.insert(path, {body, contentType, "Cache-Control: no-store"});
}

// `headers` must be non-empty and carry no final CRLF: answer() adds one, and a blank line would
// end the head before Content-Length.
void FixtureServer::serveWithHeaders(const QString& path, const QByteArray& body,
                                     const QByteArray& contentType, const QByteArray& headers) {
    pages_.insert(path, {body, contentType, headers});
}

// The path is filled in last so that a "%20" in it is not taken for a placeholder.
QString FixtureServer::url(const QString& path) const {
    return QStringLiteral("http://%1:%2%3")
        .arg(server_.serverAddress().toString())
        .arg(server_.serverPort())
        .arg(path);
}

void FixtureServer::answer(QTcpSocket* socket) {
    buffer_[socket] += socket->readAll();
    if (!buffer_[socket].contains("\r\n\r\n")) return;
    const QByteArray request = buffer_.take(socket);
    // A query stays part of the key: "GET /a?x=1 HTTP/1.1" looks up "/a?x=1".
    const QString path = QString::fromUtf8(request.split(' ').value(1));
    requests_ << path;
    QString cookie;
    const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
    for (const QByteArray& line : lines) {
        // trimmed() also drops the '\r' left by splitting at '\n'.
        if (line.toLower().startsWith("cookie:")) cookie = QString::fromUtf8(line.mid(7).trimmed());
    }
    cookies_ << cookie;
    const auto it = pages_.constFind(path);
    if (it == pages_.constEnd()) {
        socket->write("HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\nmissing");
    } else {
        socket->write("HTTP/1.0 200 OK\r\nContent-Type: " + it->contentType +
                      "\r\n" + it->headers + "\r\nContent-Length: " +
                      QByteArray::number(it->body.size()) + "\r\n\r\n" + it->body);
    }
    socket->disconnectFromHost();
}

}  // namespace testsupport
