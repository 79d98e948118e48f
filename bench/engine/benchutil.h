#pragma once

// Small helpers shared by the engine benchmarks: wall-clock milliseconds and the process's peak
// resident memory.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSize>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

// One "Vm...:" figure of /proc/self/status, in MiB; -1 when unreadable.
inline double statusMiB(const QByteArray &field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Peak resident set size so far ("VmHWM"), in MiB; -1 when unreadable.
inline double peakMemoryMiB() {
    return statusMiB("VmHWM");
}

// Resident set size now ("VmRSS"), in MiB; -1 when unreadable.
inline double residentMemoryMiB() {
    return statusMiB("VmRSS");
}

// Starts the peak over from what is resident now, so that the next peak is one step's own; false
// when the kernel does not allow it.
inline bool resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1 && refs.flush();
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

// The benchmarks paint off screen unless a platform is named (e.g. xcb, to watch one under Xvfb).
inline void offscreenUnlessNamed() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Arguments "<drawing.dxf> [WxH]" (after the program's name): false, and why on stderr, otherwise.
inline bool drawingAndSize(const QStringList &args, QSize *size) {
    if (args.size() == 3 && !parseSize(args[2], size)) {
        std::fprintf(stderr, "size must be WxH, e.g. 1920x1080\n");
        return false;
    }
    if (args.size() != 2 && args.size() != 3) {
        std::fprintf(stderr, "usage: %s <drawing.dxf> [WxH]\n", qPrintable(args.value(0)));
        return false;
    }
    return true;
}

} // namespace bench
