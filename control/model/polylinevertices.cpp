/*
 * Keeps a vertex list's two arrays in step: the extras table is either empty or as long as the
 * vertex array. Reads without a table fall back to one shared plain entry, the first entry that is
 * not plain creates the table, and edits that add or remove vertices then change both arrays.
 */
#include "polylinevertices.h"

namespace cad {

const VertexExtras &PolylineVertices::extras(int i) const {
    static const VertexExtras plain;
    return m_extras.isEmpty() ? plain : m_extras[i];
}

void PolylineVertices::setExtras(int i, VertexExtras extras) {
    if (m_extras.isEmpty()) {
        // A plain entry is no reason to build a table. In an existing table it overwrites the old
        // entry, and the table stays even if all its entries are then plain.
        if (extras.isPlain())
            return;
        makeExtrasTable();
    }
    m_extras[i] = std::move(extras);
}

void PolylineVertices::setWidths(int i, double start, double end) {
    if (m_extras.isEmpty() && start == 0 && end == 0)
        return;
    makeExtrasTable();
    VertexExtras &e = m_extras[i];
    e.startWidth = start;
    e.endWidth = end;
}

void PolylineVertices::setXData(int i, std::shared_ptr<const RawGroups> xdata) {
    if (m_extras.isEmpty() && !xdata)
        return;
    makeExtrasTable();
    m_extras[i].xdata = std::move(xdata);
}

void PolylineVertices::makeExtrasTable() {
    if (m_extras.isEmpty())
        m_extras.resize(m_vertices.size());
}

void PolylineVertices::reserve(int count) {
    m_vertices.reserve(count);
    if (!m_extras.isEmpty())
        m_extras.reserve(count);
}

void PolylineVertices::squeeze() {
    m_vertices.squeeze();
    m_extras.squeeze();
}

void PolylineVertices::clear() {
    m_vertices.clear();
    m_extras = QVector<VertexExtras>();
}

void PolylineVertices::append(const PolylineVertex &vertex, VertexExtras extras) {
    if (!extras.isPlain())
        makeExtrasTable();
    m_vertices.append(vertex);
    // The second test matters for a first vertex: a table made for no vertices is still empty, and
    // these extras would be lost.
    if (!m_extras.isEmpty() || !extras.isPlain())
        m_extras.append(std::move(extras));
}

void PolylineVertices::appendFrom(const PolylineVertices &from, int i) {
    append(from[i], from.extras(i));
}

PolylineVertices &PolylineVertices::operator+=(const PolylineVertices &more) {
    const PolylineVertices other = more; // shares its arrays; `more` may be this list
    if (hasExtras() || other.hasExtras()) {
        m_extras.resize(size()); // plain entries for this list's own vertices when it had no table
        if (other.hasExtras())
            m_extras += other.m_extras;
        else
            m_extras.resize(size() + other.size());
    }
    // Comes last because size() above must still give the old count: 3 plain vertices plus 2 with
    // extras make a table of 3, then 5.
    m_vertices += other.m_vertices;
    return *this;
}

void PolylineVertices::removeFirst() {
    m_vertices.removeFirst();
    if (!m_extras.isEmpty())
        m_extras.removeFirst();
}

void PolylineVertices::removeLast() {
    m_vertices.removeLast();
    if (!m_extras.isEmpty())
        m_extras.removeLast();
}

} // namespace cad
