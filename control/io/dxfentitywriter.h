#pragma once

// Writes one entity (with its vertices, attributes and end marks) as R2000 groups.

#include "dxfmemorywriter.h"
#include "entity.h"

namespace cad {

class Document;

class DxfEntityWriter {
public:
    // nextHandle: the handle counter shared with the rest of the file.
    DxfEntityWriter(const DxfMemoryWriter &w, unsigned long &nextHandle) : m_w(w), m_next(nextHandle) {}

    // owner: the handle of the block record that owns the entity; paperSpace marks the active layout.
    void write(const Entity &entity, unsigned long owner, bool paperSpace);

private:
    unsigned long header(const char *type, const EntityProps &props, unsigned long owner, bool paperSpace);
    void text(const TextGeom &t, bool withValue);
    void mtext(const MTextGeom &m);
    void polyline(const PolylineGeom &p, const EntityProps &props, unsigned long owner, bool paperSpace);
    void insert(const InsertGeom &g, const EntityProps &props, unsigned long owner, bool paperSpace);
    void hatch(const HatchGeom &h);
    void dimension(const DimensionGeom &d);
    void spline(const SplineGeom &s);
    void seqend(const EntityProps &props, unsigned long owner, bool paperSpace);
    unsigned long take() { return m_next++; }

    const DxfMemoryWriter &m_w;
    unsigned long &m_next;
};

} // namespace cad
