#include "usagetime.h"

UsageTime usageTimeBetween(const QDateTime &start, const QDateTime &end) {
    UsageTime time;
    // Date and time together, so a run over midnight or a clock change still counts right.
    time.seconds = qMax<qint64>(0, start.secsTo(end));
    time.minutes = int(time.seconds / 60);
    return time;
}

QStringList usageTimeLogLines(const QDateTime &start, const QDateTime &end) {
    const UsageTime time = usageTimeBetween(start, end);
    const QString clock = QStringLiteral("hh:mm:ss");
    return {QStringLiteral("启动时间：") + start.toString(clock),
            QStringLiteral("结束时间：") + end.toString(clock),
            QStringLiteral("差值：") + QString::number(time.seconds),
            QStringLiteral("使用时长(分钟)：") + QString::number(time.minutes)};
}
