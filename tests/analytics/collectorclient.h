#pragma once

#include "testbed.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <iostream>
#include <sstream>
#include <string>

// What the testbed collector has seen, and how it should answer next.
class CollectorClient {
  public:
    explicit CollectorClient(const Testbed &testbed) : m_testbed(testbed) {}
    QString url() const { return m_testbed.baseUrl() + QStringLiteral("/sa?project=production"); }
    std::string urlStd() const { return url().toStdString(); }
    // {"mode": ..., ...}; count 0 = until reset.
    bool behave(QJsonObject spec, int count = 0) const;
    QJsonObject state() const;
    // The decoded bytes of every batch posted, in order.
    QList<QByteArray> rawBatches() const;
    // The records of the batches answered 200, in order.
    QJsonArray records() const;
    QJsonArray errors() const { return state().value(QStringLiteral("errors")).toArray(); }

  private:
    const Testbed &m_testbed;
};

// Collects what the code under test writes to std::cerr or std::cout while it lives.
class StreamCapture {
  public:
    explicit StreamCapture(std::ostream &stream)
        : m_stream(stream), m_previous(stream.rdbuf(m_buffer.rdbuf())) {}
    ~StreamCapture() { m_stream.rdbuf(m_previous); }
    std::string text() const { return m_buffer.str(); }

  private:
    std::ostream &m_stream;
    std::ostringstream m_buffer;
    std::streambuf *m_previous;
};

// Staging files as lists of lines (without line ends).
QList<QByteArray> readLines(const QString &path);
bool writeLines(const QString &path, const QList<QByteArray> &lines, const QByteArray &lineEnd = "\n");
// A small valid record line, told apart by its number.
QByteArray seedRecord(int n);
// A loopback port with nobody listening on it.
int closedPort();
