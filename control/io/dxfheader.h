#pragma once

// The HEADER section. A file's variables are kept as read (in their order, with their groups) and
// written back; the engine writes its own values only for the variables it owns: the version and code
// page it writes, the extents, the handle seed, the drawing variables of the model (current layer,
// styles, colour, linetype, ...) and the current dimension style's settings once that style has
// changed. A drawing is written in its file's own version when that is later than R2000, so that every
// variable it held stays valid; the variables R12 had and R2000 has no more are left out.
// Internal to the reader and the writer.

#include "document.h"
#include "dxfhandles.h"
#include "dxfmemorywriter.h"
#include "dxftextcodec.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace cad {

// Collects the header's groups as they are read. A hostile header costs bounded memory: at most
// kMaxVariables variables of kMaxGroups groups each, kMaxBytes in all; what lies beyond is dropped.
class DxfHeaderReader {
  public:
    static constexpr size_t kMaxVariables = 4096;
    static constexpr size_t kMaxGroups = 16;
    static constexpr size_t kMaxBytes = size_t(1) << 20;

    // The header's next group (after its section name). A variable named again takes the place of the
    // first (the last value counts, as for every reader); custom properties may repeat.
    void take(int code, const std::string &value, const DxfTextCodec &codec);
    // The variables read, less those without a value and those beyond the caps.
    std::vector<HeaderVariable> finish();
    int overCaps() const { return m_overCaps; }
    int withoutValue() const { return m_withoutValue; }

  private:
    std::vector<HeaderVariable> m_variables;
    std::vector<char> m_dropped;                      // by place: over a cap
    std::unordered_map<std::string, size_t> m_places; // upper-case name -> place
    long m_current = -1; // the variable whose groups come now; -1: none (or one dropped)
    size_t m_bytes = 0;
    int m_overCaps = 0, m_withoutValue = 0;
};

// The current dimension style's settings as header variables ($DIMSCALE, $DIMASZ, ...).
std::vector<HeaderVariable> dimensionVariables(const Document &doc);

// The version a drawing is written in: its file's when that is later than R2000, else R2000; R2007 at
// least when its texts need UTF-8.
const char *savedDxfVersion(const DrawingKeep *keep, bool unicode);

struct DxfHeaderOut {
    const char *version;    // $ACADVER
    const char *codepage;   // $DWGCODEPAGE
    unsigned long handseed; // $HANDSEED
};
// The whole HEADER section. `handles` tells which of the file's handles the saved drawing still holds.
void writeDxfHeader(DxfMemoryWriter &w, const Document &doc, const DxfHandles &handles,
                    const DxfHeaderOut &out);

} // namespace cad
