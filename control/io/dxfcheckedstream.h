#pragma once

// The check of a DXF file's group structure, made while the file is read: every group code must be an
// integer the format knows, the file must end with "0 / EOF" (else it was truncated), counts that size
// arrays must be possible for the file's size, and values longer than the parser's line limit are
// shortened (and counted; a line of any length is read in bounded memory). A group reaches the parser only once it has passed, so malformed input fails
// with a clear message instead of misleading or endangering the parser. The file is read once, in
// pieces: neither it nor a copy of it is ever held whole in memory.

#include <QString>
#include <memory>
#include <string>

class QIODevice;

namespace cad {

// The longest value dxflib reads in one line (it needs a few bytes of its limit for itself).
constexpr int kMaxDxfValueLength = 1000;
// The largest count of items (vertices, knots, control points, loops, edges) one entity may announce.
constexpr long kMaxCount = 1L << 24;

// $ACADVER and $DWGCODEPAGE as the file gives them (the first of each before "0 / EOF").
struct DxfHeaderCodes {
    QString acadver;
    QString codepage;
};
// Reads from the device's current position until both are found or the groups end (the header comes
// first, so a whole file is read only when it lacks one of them).
DxfHeaderCodes findHeaderCodes(QIODevice &device);

class DxfLineReader;

// The device's groups, checked, one at a time, for the importer and dxflib.
class DxfCheckedStream {
  public:
    // `dataSize`: the size of the whole data, which bounds the counts a file can hold.
    DxfCheckedStream(QIODevice &device, qint64 dataSize);
    ~DxfCheckedStream();
    DxfCheckedStream(const DxfCheckedStream &) = delete;
    DxfCheckedStream &operator=(const DxfCheckedStream &) = delete;

    // The next sound group: its code, and its value as dxflib's own line reader gives it (trailing
    // line ends removed, cut at a NUL byte, shortened to kMaxDxfValueLength); `value` may be null
    // when only the check is wanted. False after the last group ("0 / EOF") or at the first fault
    // (error()).
    bool next(int *code, std::string *value);
    // Checks what the parser has not read yet (when it stopped early), so that error() speaks for the
    // whole file.
    void checkRest();
    // Empty while everything read so far is sound; once the stream has ended, empty means the whole
    // file is.
    const QString &error() const { return m_error; }
    int shortenedValues() const { return m_shortened; }

  private:
    std::unique_ptr<DxfLineReader> m_lines;
    qint64 m_dataSize = 0;
    long m_line = 0;
    int m_entityKind = 0; // the entity whose counts are checked (see isCountCode)
    bool m_ended = false;
    int m_shortened = 0;
    QString m_error;
};

} // namespace cad
