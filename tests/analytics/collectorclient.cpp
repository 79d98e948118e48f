/*
 * Scripts the testbed's collector over HTTP and reads back what it recorded, and helps the tests
 * with staging files and an unused port. Nothing is cached: each query fetches the state anew.
 */
#include "collectorclient.h"

#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>

bool CollectorClient::behave(QJsonObject spec, int count) const {
    if (count > 0)
        spec.insert(QStringLiteral("count"), count);
    bool ok = false;
    m_testbed.call("POST", QStringLiteral("/__testbed/collector/behave"),
                   QJsonDocument(spec).toJson(QJsonDocument::Compact), &ok);
    return ok;
}

QJsonObject CollectorClient::state() const {
    // A reply that is not a JSON object gives an empty one, so the lists taken from it are empty
    // as well.
    return QJsonDocument::fromJson(m_testbed.call("GET", QStringLiteral("/__testbed/collector/records")))
        .object();
}

QList<QByteArray> CollectorClient::rawBatches() const {
    QList<QByteArray> out;
    for (const QJsonValue &batch : state().value(QStringLiteral("batches")).toArray())
        out << QByteArray::fromBase64(batch.toObject().value(QStringLiteral("raw")).toString().toLatin1());
    return out;
}

QJsonArray CollectorClient::records() const {
    return state().value(QStringLiteral("records")).toArray();
}

QList<QByteArray> readLines(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // "a\nb\n" splits into a, b and an empty piece, which is dropped below; blank lines elsewhere
    // stay, and so does a "\r" before the break.
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool writeLines(const QString &path, const QList<QByteArray> &lines, const QByteArray &lineEnd) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QByteArray &line : lines)
        file.write(line + lineEnd);
    return true;
}

QByteArray seedRecord(int n) {
    return "{\"seed\":" + QByteArray::number(n) + "}";
}

int closedPort() {
    QTcpServer server;
    // Port 0 lets the system pick a free one.
    server.listen(QHostAddress::LocalHost, 0);
    // Read before closing, as a server that no longer listens reports port 0.
    const int port = server.serverPort();
    server.close();
    return port;
}
