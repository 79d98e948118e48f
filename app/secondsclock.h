#pragma once

#include <QtGlobal>

#include <functional>

// Whole seconds since 1970-01-01 UTC, from the system clock unless a test installed a source.
qint64 currentEpochSecond();

// Installs a source of the time until it is replaced or reset with an empty function.
void setEpochSecondSource(std::function<qint64()> source);
