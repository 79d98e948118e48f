/*
 * Supplies the time in seconds from one replaceable source shared by the reader and the setter.
 */
#include "secondsclock.h"

#include <QDateTime>

namespace {
std::function<qint64()> &source() {
    // Built on first use, so initialisation order does not matter.
    static std::function<qint64()> installed;
    return installed;
}
} // namespace

qint64 currentEpochSecond() {
    return source() ? source()() : QDateTime::currentMSecsSinceEpoch() / 1000;
}

void setEpochSecondSource(std::function<qint64()> source_) {
    source() = std::move(source_);
}
