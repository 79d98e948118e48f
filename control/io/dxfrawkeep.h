#pragma once

// Turning the raw groups of a read object into what the model keeps: an entity's handle, application
// data and extended data; the groups of an entity kind the engine does not model; whole records of the
// tables, objects and classes it writes back untouched. Texts are decoded to UTF-8 on the way.

#include "dxfrawobject.h"
#include "dxftextcodec.h"
#include "entitykeep.h"

namespace cad {

// Where a group of a record belongs: its extended data (from the first 1000+ group on), its
// application data (102 "{..." up to the closing 102), or the record's own groups.
class GroupPlacer {
  public:
    enum Place { XData, AppData, Own };
    Place place(const RawGroup &g) { return place(g.code, g.value); }
    Place place(int code, const std::string &value) {
        if (code >= 1000)
            m_inXData = true;
        if (m_inXData)
            return XData;
        if (code == 102 || m_inAppData) {
            if (code == 102)
                m_inAppData = !value.empty() && value[0] == '{';
            return AppData;
        }
        return Own;
    }

  private:
    bool m_inXData = false, m_inAppData = false;
};

// Null when the object carries none of it.
EntityKeepRef entityKeepOf(const RawObject &raw, const DxfTextCodec &codec);
// The extended data (1001 and later) of a vertex or attribute; null when none.
std::shared_ptr<const RawGroups> xdataOf(const RawObject &raw, const DxfTextCodec &codec);
// An entity's own groups, less its handle, owner, application and extended data and (for `main`, the
// entity itself rather than a vertex or end mark) the common properties kept in EntityProps.
RawRecord entityRecordOf(const RawObject &raw, const DxfTextCodec &codec, bool main);
// Every group, texts decoded.
RawRecord recordOf(const RawObject &raw, const DxfTextCodec &codec);
// What a LAYER, STYLE or BLOCK_RECORD entry holds besides the groups the engine models and writes
// itself; null when nothing.
std::shared_ptr<const RecordKeep> recordKeepOf(const RawObject &raw, const DxfTextCodec &codec);
// The record's handle (5, or 105 for dimension styles), upper case; empty when none.
std::string handleOf(const RawObject &raw);

} // namespace cad
