#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

namespace testenv {

// A tile server of the test's own on 127.0.0.1 (a free port). A request for
// /<layer>/<z>/<x>/<y>.png is answered with a 256 x 256 PNG of the layer's colour; anything else
// gets 404. Every request is recorded.
class LoopbackTileServer : public QObject {
    Q_OBJECT
public:
    explicit LoopbackTileServer(QObject* parent = nullptr);
    ~LoopbackTileServer() override;

    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    // "http://127.0.0.1:<port>/<layer>/{z}/{x}/{y}.png"
    QString urlTemplate(const QString& layer) const;
    void setColour(const QString& layer, const QColor& colour);

    // Tile requests answered so far, as paths, and the User-Agent of each.
    QStringList paths() const { return paths_; }
    QStringList userAgents() const { return userAgents_; }
    int tilesServed() const { return paths_.size(); }
    int tilesServed(const QString& layer) const;
    // Every request, answered with a tile or not.
    int requestsSeen() const { return requestsSeen_; }

Q_SIGNALS:
    void tileServed(const QString& path);

private:
    void accept();
    void read(QTcpSocket* socket);
    QByteArray tile(const QColor& colour);

    QTcpServer server_;
    QHash<QString, QColor> colours_;
    QHash<QRgb, QByteArray> encoded_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QStringList paths_;
    QStringList userAgents_;
    int requestsSeen_ = 0;
};

} // namespace testenv
