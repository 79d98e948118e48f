#pragma once

// A fast check of a DXF file's group structure before dxflib sees it, so that malformed input fails
// with a clear message instead of misleading or endangering the parser: every group code must be an
// integer the format knows, the file must end with "0 / EOF" (else it was truncated), counts that
// size arrays must be possible for the file's size, and values longer than the parser's line limit
// are shortened (and counted).

#include <QByteArray>
#include <QString>

namespace cad {

struct DxfPrescan {
    QString error;            // empty when the structure is sound
    QByteArray content;       // the data to parse (a shortened copy when values were too long)
    int shortenedValues = 0;  // values cut to the parser's line limit
    QString acadver;          // $ACADVER and $DWGCODEPAGE as found in the header
    QString codepage;
    int groups = 0;
};

DxfPrescan prescanDxf(const QByteArray &data);

// The longest value dxflib reads in one line (it needs a few bytes of its limit for itself).
constexpr int kMaxDxfValueLength = 1000;

} // namespace cad
