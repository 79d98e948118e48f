/*
 * Hands each reported call to all recorders alive at that moment. Recorders enter a shared list
 * when constructed and leave it when destroyed; one mutex guards both the list and every
 * recorder's calls.
 */
#include "axcallobserver.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex &recorderMutex() {
    static QMutex mutex;
    return mutex;
}
QList<AxCallRecorder *> &recorders() {
    static QList<AxCallRecorder *> list;
    return list;
}
} // namespace

AxCallRecorder::AxCallRecorder() {
    QMutexLocker lock(&recorderMutex());
    recorders().append(this);
}

AxCallRecorder::~AxCallRecorder() {
    QMutexLocker lock(&recorderMutex());
    recorders().removeAll(this);
}

QList<AxCall> AxCallRecorder::calls() const {
    QMutexLocker lock(&recorderMutex());
    return m_calls;
}

QList<QByteArray> AxCallRecorder::members() const {
    QList<QByteArray> names;
    // Walks the copy made by calls(), which takes the mutex itself; locking here too would
    // deadlock, as the mutex is not recursive.
    for (const AxCall &call : calls())
        names.append(call.member);
    return names;
}

void AxCallRecorder::clear() {
    QMutexLocker lock(&recorderMutex());
    m_calls.clear();
}

void reportAxCall(const AxCall &call) {
    QMutexLocker lock(&recorderMutex());
    for (AxCallRecorder *recorder : recorders())
        recorder->m_calls.append(call);
}
