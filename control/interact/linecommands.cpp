// Vx_Line and Vx_Pline.
#include "commanddispatcher.h"
#include "drawcommands.h"
#include "drawgeometry.h"
#include "interactivecommand.h"

namespace {

// Lines segment by segment; each segment is added as it is given. U takes the last one back,
// C closes back to the first point.
class LineCommand : public InteractiveCommand {
  public:
    explicit LineCommand(CommandContext &context) : InteractiveCommand(QStringLiteral("Vx_Line"), context) {}

    void start() override { askPoint(QStringLiteral("指定第一个点:")); }

  protected:
    // Invariant: once a first point is given, m_points holds exactly one more entry than
    // m_segments. The first point only starts the chain; each later one adds an entity from the
    // previous point.
    void onPoint(const QPointF &point) override {
        if (!m_points.isEmpty()) {
            // A repeated point would make a zero-length line, so it is ignored and the prompt
            // comes again.
            if (point == m_points.last())
                return askNext();
            const cad::ObjectId id = addEntity(segment(m_points.last(), point));
            // When the entity is not added, the point is not kept either, so the next segment
            // still starts from the last good point.
            if (!id)
                return askNext();
            m_segments.append(id);
            context().setLastDrawnCurve(id, point);
        }
        m_points.append(point);
        askNext();
    }
    void onKeyword(const QString &key) override {
        if (key == QLatin1String("U")) {
            if (!m_segments.isEmpty()) {
                // Segment and end point go together to keep the two lists in step. With points A,
                // B, C, undo erases B-C and leaves A, B with one segment, so drawing goes on from
                // B.
                eraseEntity(m_segments.takeLast());
                m_points.removeLast();
                context().setLastDrawnCurve(m_segments.isEmpty() ? cad::kNoObject : m_segments.last(),
                                            m_points.last());
                return askNext();
            }
            message(QStringLiteral("所有线段都已放弃。"));
            // Only the first point is left here; dropping it makes the next point a new start
            // instead of the end of a segment.
            m_points.clear();
            return start();
        }
        // Closing needs two segments, since with one the closing line would just retrace it.
        if (key == QLatin1String("C") && m_segments.size() >= 2) {
            if (const cad::ObjectId id = addEntity(segment(m_points.last(), m_points.first())))
                context().setLastDrawnCurve(id, m_points.first());
            finish();
        }
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (m_points.isEmpty())
            return {};
        // Built for display from the last accepted point; neither list changes.
        return {makeEntity(segment(m_points.last(), point))};
    }

  private:
    static cad::LineGeom segment(const QPointF &from, const QPointF &to) { return cad::LineGeom{from, to}; }
    void askNext() {
        askPoint(m_segments.size() >= 2 ? QStringLiteral("指定下一点或 [闭合(C)/放弃(U)]:")
                                        : QStringLiteral("指定下一点或 [放弃(U)]:"),
                 m_points.last());
    }

    // Accepted points in order; the last is the base of the next segment.
    QVector<QPointF> m_points;
    QVector<cad::ObjectId> m_segments;
};

// A polyline of straight and arc segments (arcs continue tangentially), added as one entity when
// the command ends (Enter, close, or Esc with at least one segment).
class PlineCommand : public InteractiveCommand {
  public:
    explicit PlineCommand(CommandContext &context)
        : InteractiveCommand(QStringLiteral("Vx_Pline"), context) {}

    void start() override { askPoint(QStringLiteral("指定起点:")); }
    void cancel() override {
        // Must come before the base class cancels, so that what is drawn so far is kept; with
        // fewer than two vertices nothing is added.
        commit(false);
        InteractiveCommand::cancel();
    }

  protected:
    void onPoint(const QPointF &point) override {
        if (m_vertices.isEmpty()) {
            m_vertices.append(cad::PolylineVertex{point, 0});
            message(QStringLiteral("当前线宽为 0.0000"));
        } else if (point != m_vertices.last().point) {
            m_vertices = withPoint(point);
        }
        askNext();
    }
    void onKeyword(const QString &key) override {
        // The mode stays for all following segments until the other key is given; undo does not
        // change it.
        if (key == QLatin1String("A") || key == QLatin1String("L")) {
            m_arc = key == QLatin1String("A");
        } else if (key == QLatin1String("U")) {
            m_vertices.removeLast();
            // Undoing the only vertex starts over, and must return before last() is called on an
            // empty list.
            if (m_vertices.isEmpty())
                return start();
            // The bulge belonged to the segment just removed. The vertex is now the end, so it
            // goes back to straight until another point follows.
            m_vertices.last().bulge = 0;
        } else if ((key == QLatin1String("C") || key == QLatin1String("CL")) && m_vertices.size() >= 2) {
            // The closing segment is stored as the bulge of the last vertex; the first vertex is
            // not repeated, as the closed flag joins the two. In arc mode the closing arc also
            // continues tangentially.
            m_vertices.last().bulge = bulgeTo(m_vertices.first().point);
            commit(true);
            return finish();
        }
        askNext();
    }
    void onEnter() override {
        commit(false);
        finish();
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (m_vertices.isEmpty())
            return {};
        // Uses the same withPoint as onPoint, so the preview matches what a click at that point
        // would store.
        return {makeEntity(shape(withPoint(point), false))};
    }

  private:
    static cad::PolylineGeom shape(const QVector<cad::PolylineVertex> &vertices, bool closed) {
        cad::PolylineGeom pl;
        pl.vertices = cad::PolylineVertices(vertices);
        pl.closed = closed;
        return pl;
    }
    // The direction the polyline leaves its last vertex in (along +x at the start).
    double tangent() const {
        const int n = m_vertices.size();
        if (n < 2)
            return 0;
        // A segment's bulge sits on its start vertex, so the last finished segment is read from
        // the vertex before the last. The last vertex's own bulge belongs to a segment not yet
        // drawn.
        return drawgeometry::endTangent(m_vertices[n - 2].point, m_vertices[n - 1].point,
                                        m_vertices[n - 2].bulge);
    }
    // Bulge of a segment from the last vertex to the given point: 0 is straight. Needs at least
    // one vertex in arc mode.
    double bulgeTo(const QPointF &point) const {
        return m_arc ? drawgeometry::tangentBulge(m_vertices.last().point, tangent(), point) : 0;
    }
    // Returns a copy with the new segment added, which lets the const preview use it. The old last
    // vertex gets the bulge and the new one starts at 0. Needs at least one vertex.
    QVector<cad::PolylineVertex> withPoint(const QPointF &point) const {
        QVector<cad::PolylineVertex> vertices = m_vertices;
        vertices.last().bulge = bulgeTo(point);
        vertices.append(cad::PolylineVertex{point, 0});
        return vertices;
    }
    // Adds the polyline at most once, however the command ends. The last drawn curve ends at the
    // first vertex when closed, otherwise at the last.
    void commit(bool closed) {
        if (m_vertices.size() >= 2 && !m_committed) {
            if (const cad::ObjectId id = addEntity(shape(m_vertices, closed)))
                context().setLastDrawnCurve(id, (closed ? m_vertices.first() : m_vertices.last()).point);
        }
        // Set even when nothing was added, so a later call never tries again.
        m_committed = true;
    }
    void askNext() {
        // Two vertices make one segment, the least that the close option accepts.
        const bool segments = m_vertices.size() >= 2;
        if (m_arc)
            askPoint(segments ? QStringLiteral("指定圆弧的端点或 [闭合(CL)/直线(L)/放弃(U)]:")
                              : QStringLiteral("指定圆弧的端点或 [直线(L)/放弃(U)]:"),
                     m_vertices.last().point);
        else
            askPoint(segments ? QStringLiteral("指定下一点或 [圆弧(A)/闭合(C)/放弃(U)]:")
                              : QStringLiteral("指定下一个点或 [圆弧(A)/放弃(U)]:"),
                     m_vertices.last().point);
    }

    QVector<cad::PolylineVertex> m_vertices;
    bool m_arc = false;
    bool m_committed = false;
};

} // namespace

void registerLineCommands(CommandDispatcher &dispatcher) {
    dispatcher.registerCommand(QStringLiteral("Vx_Line"),
                               [](CommandContext &c) { return std::make_unique<LineCommand>(c); });
    dispatcher.registerCommand(QStringLiteral("Vx_Pline"),
                               [](CommandContext &c) { return std::make_unique<PlineCommand>(c); });
}
