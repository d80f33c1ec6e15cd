/*
 * Serves map tiles over plain HTTP on the loopback interface. accept() wires each new connection
 * to read(), which collects that socket's bytes in pending_ until a request's headers are
 * complete. It then answers a tile path with a PNG from tile() and anything else with 404. The
 * colours given by setColour(), the PNG cache in encoded_ and the recorded paths and agents are
 * all shared by every connection.
 */
#include "support/LoopbackTileServer.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTcpSocket>

namespace testenv {

LoopbackTileServer::LoopbackTileServer(QObject* parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackTileServer::accept);
    // Port 0 lets the system pick a free port. If listening fails, isListening() is false and
    // port() is 0.
    server_.listen(QHostAddress::LocalHost, 0);
}

LoopbackTileServer::~LoopbackTileServer()
{
    // The open connections close with the server; they no longer report to this object.
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) socket->disconnect(this);
    // Sockets that never sent anything have no entry in pending_, so both loops are needed.
    for (QTcpSocket* socket : pending_.keys()) socket->disconnect(this);
}

QString LoopbackTileServer::urlTemplate(const QString& layer) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2/{z}/{x}/{y}.png").arg(port()).arg(layer);
}

void LoopbackTileServer::setColour(const QString& layer, const QColor& colour)
{
    colours_.insert(layer, colour);
}

int LoopbackTileServer::tilesServed(const QString& layer) const
{
    const QString prefix = QLatin1Char('/') + layer + QLatin1Char('/');
    int n = 0;
    // The prefix keeps its trailing slash, so layer "a" does not count paths of layer "ab".
    for (const QString& p : paths_) n += p.startsWith(prefix) ? 1 : 0;
    return n;
}

void LoopbackTileServer::accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        // The buffer goes with the socket. deleteLater() defers the delete until the disconnected
        // signal has finished being delivered.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

QByteArray LoopbackTileServer::tile(const QColor& colour)
{
    // Keyed by the RGBA value, each colour is encoded to PNG once and reused by later tiles.
    const QRgb key = colour.rgba();
    auto it = encoded_.find(key);
    if (it != encoded_.end()) return *it;
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    encoded_.insert(key, png);
    return png;
}

void LoopbackTileServer::read(QTcpSocket* socket)
{
    // operator[] creates the buffer on a socket's first read. Partial requests stay there until a
    // later readyRead completes them.
    QByteArray& data = pending_[socket];
    data += socket->readAll();
    static const QRegularExpression tilePath(QStringLiteral("^/([^/]+)/\\d+/\\d+/\\d+\\.png$"));
    int end;
    // Loops so that several requests arriving in one read are each answered. Bytes after the last
    // blank line stay for the next read.
    while ((end = data.indexOf("\r\n\r\n")) >= 0) {
        const QList<QByteArray> lines = data.left(end).split('\n');
        data.remove(0, end + 4);
        ++requestsSeen_;
        // "GET /base/3/4/2.png HTTP/1.1" splits into method, path and version. value() gives an
        // empty array for a missing part.
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        const QString path = QString::fromLatin1(request.value(1));
        QString agent;
        for (const QByteArray& line : lines) {
            // mid(11) skips the 11 characters of "user-agent:". If the header repeats, the last
            // one wins.
            if (line.toLower().startsWith("user-agent:")) agent = QString::fromLatin1(line.mid(11).trimmed());
        }
        const QRegularExpressionMatch m = tilePath.match(path);
        QByteArray reply;
        if (request.value(0) == "GET" && m.hasMatch()) {
            // A layer without a colour set is served gray.
            const QByteArray body = tile(colours_.value(m.captured(1), QColor(Qt::gray)));
            reply = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size())
                + "\r\nConnection: keep-alive\r\n\r\n" + body;
            paths_ << path;
            userAgents_ << agent;
        } else {
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n";
        }
        socket->write(reply);
        if (m.hasMatch()) Q_EMIT tileServed(path);
    }
}

} // namespace testenv
