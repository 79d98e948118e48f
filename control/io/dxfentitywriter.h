#pragma once

// Writes one entity (with its vertices, attributes and end marks) as R2000 groups.

#include "dxfhandles.h"
#include "dxfmemorywriter.h"
#include "entity.h"

namespace cad {

class Document;

class DxfEntityWriter {
public:
    // handles: shared with the rest of the file.
    DxfEntityWriter(const DxfMemoryWriter &w, DxfHandles &handles) : m_w(w), m_handles(handles) {}

    // owner: the handle of the block record that owns the entity; paperSpace marks the active layout.
    // keptHandle: the entity's handle from its file when it may keep it (its application data goes with
    // it), else 0 for a fresh one.
    void write(const Entity &entity, unsigned long owner, bool paperSpace, unsigned long keptHandle = 0);

    // Writes kept groups: texts encoded for the file, references to what the drawing no longer holds
    // left out. `ownerCode` groups after the first are kept as they are.
    static void writeGroups(const DxfMemoryWriter &w, const DxfHandles &handles, const RawGroups &groups,
                            size_t from = 0);

private:
    // `attribute`: the attribute whose ATTRIB this is (it keeps its file's handle and extension
    // dictionary while its reference keeps its own).
    unsigned long header(const char *type, const EntityProps &props, unsigned long owner, bool paperSpace,
                         const Attribute *attribute = nullptr);
    // The kept field with this code (see dxfentityfields.h), null when none; it is then written.
    const std::string *field(int code);
    // One of the entity's own points, with its kept Z.
    void point(int code, double x, double y);
    // The kept fields not written yet (the Z of a point goes only with its point).
    void writeFields();
    void useFields(const EntityKeepRef &keep);
    // A multi-line text's embedded object (its columns, R2018) as read, with its current place.
    void embeddedObject(const MTextGeom &m, const QPointF &direction);
    void text(const TextGeom &t, bool withValue);
    void mtext(const MTextGeom &m);
    void polyline(const PolylineGeom &p, const EntityProps &props, unsigned long owner, bool paperSpace);
    void insert(const InsertGeom &g, const EntityProps &props, unsigned long owner, bool paperSpace);
    void hatch(const HatchGeom &h);
    void dimension(const DimensionGeom &d);
    void spline(const SplineGeom &s);
    void seqend(const EntityProps &props, unsigned long owner, bool paperSpace);
    void raw(const RawGeom &g, const EntityProps &props, unsigned long owner, bool paperSpace);
    // A kept record read without subclass markers (R12), with the markers later readers expect.
    void writeLegacyGroups(const std::string &type, const RawGroups &groups);
    void endOwnGroups(); // the entity's extended data, before its vertices or attributes
    unsigned long take() { return m_handles.take(); }
    unsigned long part(); // the handle of the next vertex, attribute or end mark

    const DxfMemoryWriter &m_w;
    DxfHandles &m_handles;
    const EntityKeepRef *m_keep = nullptr; // of the entity being written, until its own groups end
    const RawGroups *m_fields = nullptr;   // of the entity or attribute being written
    std::vector<char> m_fieldWritten;
    bool m_won = false; // the entity being written keeps its file's handle
    unsigned long m_keptHandle = 0;
    bool m_main = false; // the next header is the entity's own
    const std::vector<unsigned long> *m_parts = nullptr; // the file's handles of its parts
    size_t m_nextPart = 0;
};

} // namespace cad
