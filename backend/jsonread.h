#pragma once

#include <QString>
#include <QVariant>

// How the backend's JSON values are read, whatever JSON type a service chose for them
// (numbers become doubles once parsed into variants).

// True for JSON true, a non-zero number, or a string other than "", "0" and "false" (any case);
// false for everything else, absent and null included.
bool readTruth(const QVariant &value);

// A number (truncated), or a string holding an integer; 0 for anything else.
int readInt(const QVariant &value);

// A string unchanged, a number as its decimal digits, a boolean as true/false; empty otherwise.
QString readText(const QVariant &value);
