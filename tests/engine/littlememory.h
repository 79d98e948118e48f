#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Runs `prepare`, then `work` in a forked child whose address space is limited to what it uses after
// `prepare` plus `spare` bytes. Returns what `work` said, "no limit" when the limit could not be set,
// or how the child failed: "no pipe", "no fork", "lost the child", "ended by signal N, status S".
QString saidWithLittleMemory(qint64 spare, const std::function<void()> &prepare,
                             const std::function<QByteArray()> &work);
