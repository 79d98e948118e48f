#pragma once

// The vertices of a polyline or of a hatch's polyline loop. A drawing may hold millions of them and
// few carry more than a point and a bulge, so each is those 24 bytes, and what a vertex may carry
// besides (its own widths, extended data read with it) sits in a table beside the array, one entry per
// vertex, that a polyline without any such vertex does not have. Every change to the sequence goes
// through this class, which changes the table with it: what a vertex carries follows the vertex.

#include "rawgroups.h"

#include <QPointF>
#include <QVector>
#include <initializer_list>
#include <memory>

namespace cad {

struct PolylineVertex {
    PolylineVertex(const QPointF &p = QPointF(), double b = 0) : point(p), bulge(b) {}
    QPointF point;
    double bulge = 0; // tan(included angle / 4) of the arc to the next vertex; 0 = straight
};
static_assert(sizeof(PolylineVertex) == 24, "a drawing may hold millions of vertices");

} // namespace cad

// A vertex is three numbers: arrays of them are copied and grown by moving bytes.
Q_DECLARE_TYPEINFO(cad::PolylineVertex, Q_PRIMITIVE_TYPE);

namespace cad {

// What a vertex carries besides its point and bulge.
struct VertexExtras {
    double startWidth = 0, endWidth = 0; // 0 and 0: the polyline's constant width
    std::shared_ptr<const RawGroups> xdata; // extended data read with the vertex, null when none
    bool isPlain() const { return startWidth == 0 && endWidth == 0 && !xdata; }
};

class PolylineVertices {
  public:
    using const_iterator = QVector<PolylineVertex>::const_iterator;
    using iterator = QVector<PolylineVertex>::iterator;

    PolylineVertices() = default;
    PolylineVertices(std::initializer_list<PolylineVertex> vertices) : m_vertices(vertices) {}
    // Plain vertices.
    explicit PolylineVertices(const QVector<PolylineVertex> &vertices) : m_vertices(vertices) {}

    int size() const { return m_vertices.size(); }
    bool isEmpty() const { return m_vertices.isEmpty(); }
    // A vertex's point and bulge; change them in place freely (what it carries stays with it).
    const PolylineVertex &operator[](int i) const { return m_vertices[i]; }
    PolylineVertex &operator[](int i) { return m_vertices[i]; }
    const PolylineVertex &first() const { return m_vertices.first(); }
    PolylineVertex &first() { return m_vertices.first(); }
    const PolylineVertex &last() const { return m_vertices.last(); }
    PolylineVertex &last() { return m_vertices.last(); }
    const_iterator begin() const { return m_vertices.cbegin(); }
    const_iterator end() const { return m_vertices.cend(); }
    const_iterator cbegin() const { return m_vertices.cbegin(); }
    const_iterator cend() const { return m_vertices.cend(); }
    iterator begin() { return m_vertices.begin(); }
    iterator end() { return m_vertices.end(); }

    // What vertex i carries (plain when nothing).
    const VertexExtras &extras(int i) const;
    double startWidth(int i) const { return extras(i).startWidth; }
    double endWidth(int i) const { return extras(i).endWidth; }
    const std::shared_ptr<const RawGroups> &xdata(int i) const { return extras(i).xdata; }
    void setExtras(int i, VertexExtras extras);
    void setWidths(int i, double start, double end);
    void setXData(int i, std::shared_ptr<const RawGroups> xdata);
    // Whether any vertex may carry more than its point and bulge.
    bool hasExtras() const { return !m_extras.isEmpty(); }
    // Every vertex left with its point and bulge only.
    void dropExtras() { m_extras = QVector<VertexExtras>(); }

    void reserve(int count);
    // No room kept beyond the vertices (a list that grew one vertex at a time).
    void squeeze();
    void clear();
    void append(const PolylineVertex &vertex, VertexExtras extras = VertexExtras());
    // Vertex i of `from`, with what it carries.
    void appendFrom(const PolylineVertices &from, int i);
    PolylineVertices &operator+=(const PolylineVertices &more);
    void removeFirst();
    void removeLast();
    int capacity() const { return m_vertices.capacity(); }

  private:
    void makeExtrasTable();

    QVector<PolylineVertex> m_vertices;
    QVector<VertexExtras> m_extras; // empty, or one entry per vertex
};

} // namespace cad
