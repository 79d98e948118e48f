#pragma once

// Small helpers shared by the engine benchmarks: wall-clock milliseconds and the process's peak
// resident memory.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSize>

#include <algorithm>
#include <vector>

namespace bench {

// Peak resident set size so far ("VmHWM" of /proc/self/status), in MiB; -1 when unreadable.
inline double peakMemoryMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

template <typename Fn> double millisOf(Fn &&fn) {
    QElapsedTimer timer;
    timer.start();
    fn();
    return timer.nsecsElapsed() / 1e6;
}

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A size given as "WxH" with both sides positive; false (size untouched) otherwise.
inline bool parseSize(const QString &text, QSize *size) {
    const auto m = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(text);
    if (!m.hasMatch() || m.captured(1).toInt() <= 0 || m.captured(2).toInt() <= 0)
        return false;
    *size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return true;
}

} // namespace bench
