#pragma once

// Which groups of an object the reader holds until the object ends, so that a file's junk (groups its
// kind does not use, or one group repeated millions of times) costs no memory: a group nobody will look
// at is dropped as it is read.
// - Objects kept as read hold every group: table records, classes, objects, and the entity kinds the
//   engine keeps whole or reads by position (hatches, polylines with their vertices, unknown kinds).
// - An entity kind the engine reads holds its handle, owner and common properties, the codes its reader
//   takes, the fields it keeps without modelling them (dxfentityfields.h), and all of its application
//   data and extended data (kept and written back; extended data
//   before any application name is nobody's and is dropped, counted). Of a code whose
//   reader looks at one value, only the first and the last are looked at (the model's readers take the
//   first, dxflib's rules the last), so repeats between them are dropped (compact()).
// - A section's start holds its name; anything outside the drawing's sections only its handle.

#include "dxfrawkeep.h"
#include "dxfrawobject.h"

#include <string>

namespace cad {

class DxfGroupUse {
  public:
    // Where the object stands in the file.
    enum class Part { Drawing, Kept, SectionStart, Elsewhere };
    // What becomes of a group: dropped, held while it is the first or last of its code, or held.
    enum class Held { No, FirstOrLast, Yes };

    // A new object of this type begins.
    void start(const std::string &type, Part part);
    // The object's next group.
    Held take(int code, const std::string &value);
    // Extended data groups of the object dropped because no application name (1001) came before them.
    size_t namelessGroups() const { return m_namelessGroups; }
    // Drops the held groups no reader will look at: of each FirstOrLast code, all but its first and
    // its last own group (application and extended data stay whole).
    void compact(RawObject &raw) const;

  private:
    Held use(int code) const;

    const unsigned char *m_uses = nullptr; // by group code; null: every group is held
    bool m_extras = false;                 // application and extended data held
    bool m_applicationNamed = false;       // a 1001 group has come
    size_t m_namelessGroups = 0;
    GroupPlacer m_placer;
};

} // namespace cad
