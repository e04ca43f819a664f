#include "support/fixture_server.h"

#include <QTcpSocket>

namespace testsupport {

FixtureServer::FixtureServer() {
    server_.listen(QHostAddress::LocalHost);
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
    pages_.insert(path, {body, contentType});
}

QString FixtureServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

void FixtureServer::answer(QTcpSocket* socket) {
    buffer_[socket] += socket->readAll();
    if (!buffer_[socket].contains("\r\n\r\n")) return;
    const QString path = QString::fromUtf8(buffer_.take(socket).split(' ').value(1));
    requests_ << path;
    const auto it = pages_.constFind(path);
    if (it == pages_.constEnd()) {
        socket->write("HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\nmissing");
    } else {
        socket->write("HTTP/1.0 200 OK\r\nContent-Type: " + it->contentType +
                      "\r\nCache-Control: no-store\r\nContent-Length: " +
                      QByteArray::number(it->body.size()) + "\r\n\r\n" + it->body);
    }
    socket->disconnectFromHost();
}

}  // namespace testsupport
