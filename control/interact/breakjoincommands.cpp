// Vx_Break (the part between two points of an object goes; the same point twice splits it) and
// Vx_Join (objects that line up or meet end to end become one).
#include "commanddispatcher.h"
#include "curveedit.h"
#include "curveeditcommand.h"
#include "document.h"
#include "selectionquery.h"

#include <QSet>

namespace {

// Vx_Break: the object is picked at the first point (or F: the first point given apart), then the
// second point ("@" for the first point again: a split there).
class BreakCommand : public CurveEditCommand {
  public:
    enum class Step { Object, Second, First, SecondAfterFirst };

    explicit BreakCommand(CommandContext &context) : CurveEditCommand(QStringLiteral("Vx_Break"), context) {}

    void start() override {
        clearPickFirst();
        go(Step::Object);
    }

  protected:
    // Picking starts here: curveOf fills m_value and m_path for the later steps, and an empty pick
    // or an object it turns down asks for the object again without ending the command. The pick
    // point also serves as the first break point, so the usual run is one pick and one point.
    void onObjectAt(cad::ObjectId id, const QPointF &at, Qt::KeyboardModifiers) override {
        if (!id)
            return go(Step::Object);
        if (!curveOf(id, QStringLiteral("无法打断此对象。"), &m_value, &m_path))
            return go(Step::Object);
        m_id = id;
        m_first = at;
        context().setLastPoint(at); // "@" at the second point is the first point again
        go(Step::Second);
    }
    // F discards the pick point as first break point but keeps the picked object: m_id and m_path
    // stay set, and the next point given overwrites m_first.
    void onKeyword(const QString &key) override {
        if (key == QLatin1String("F"))
            go(Step::First);
    }
    // Takes both points of the F route. In step First the point is only stored; in either
    // second-point step it completes the break.
    void onPoint(const QPointF &point) override {
        if (m_step == Step::First) {
            m_first = point;
            return go(Step::SecondAfterFirst);
        }
        QVector<cad::Entity> kept;
        // Neither point has to lie on the curve, because nearestParam maps each to a place along
        // it. They are passed in the order given, unsorted. Giving the first point again yields
        // the same parameter twice, which is the split case.
        const cad::Status broken = cad::breakPath(*m_path, m_path->nearestParam(m_first), m_path->nearestParam(point), &kept);
        if (!broken) {
            // A break that fails ends the command, unlike an unsuitable object, which is asked for
            // again.
            fail(broken.message);
            return finish();
        }
        replaceByPieces(m_id, kept);
        finish();
    }
    // Runs the same break as onPoint with the cursor as second point, but shows the part that
    // would go and drops the kept pieces. The drawing is not touched.
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if ((m_step != Step::Second && m_step != Step::SecondAfterFirst) || !m_path)
            return {};
        QVector<cad::Entity> kept;
        cad::Entity removed;
        if (!cad::breakPath(*m_path, m_path->nearestParam(m_first), m_path->nearestParam(point), &kept, &removed))
            return {};
        return {ghost(removed)};
    }

  private:
    // Sets m_step before asking, since the handlers and the preview decide by it what an answer
    // means. Only SecondAfterFirst passes m_first on to askPoint; in Second the point comes from
    // the object pick.
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::Object:
            return askObject(QStringLiteral("选择对象:"), selectionquery::isCurve);
        case Step::Second:
            return askPoint(QStringLiteral("指定第二个打断点 或 [第一点(F)]:"));
        case Step::First:
            return askPoint(QStringLiteral("指定第一个打断点:"));
        case Step::SecondAfterFirst:
            return askPoint(QStringLiteral("指定第二个打断点:"), m_first);
        }
    }

    Step m_step = Step::Object;
    cad::ObjectId m_id = cad::kNoObject;
    cad::Entity m_value;
    // Empty until an object has been accepted, so the preview tests it before use.
    std::optional<cad::CurvePath> m_path;
    QPointF m_first;
};

// Vx_Join: a source object and the objects to join to it, or several objects at once. A single arc
// or elliptical arc can be closed (L).
class JoinCommand : public CurveEditCommand {
  public:
    enum class Step { Source, Others, Close };

    explicit JoinCommand(CommandContext &context) : CurveEditCommand(QStringLiteral("Vx_Join"), context) {}

    void start() override { go(Step::Source); }

  protected:
    // Serves two rounds. The first selection sets m_ids: none ends the command, several are joined
    // at once, and a single one becomes the source and leads to a second round. The second
    // selection adds to it.
    void onSelection(const QVector<cad::ObjectId> &ids) override {
        clearPickFirst();
        if (m_step == Step::Source) {
            if (ids.isEmpty())
                return finish();
            m_ids = ids;
            if (ids.size() > 1)
                return join();
            cad::Entity source;
            value(ids.first(), &source);
            // Only the prompt differs between the two steps: Close offers L as well, but objects
            // selected there are joined just as in Others.
            const bool arc = source.as<cad::ArcGeom>() || source.as<cad::EllipseGeom>();
            return go(arc ? Step::Close : Step::Others);
        }
        // The source stays first and duplicates are dropped, so picking it again adds nothing:
        // source 7 followed by a selection of 7 and 9 gives 7, 9.
        for (cad::ObjectId id : ids) {
            if (!m_ids.contains(id))
                m_ids.append(id);
        }
        // Fewer than two means that nothing besides the source was selected.
        if (m_ids.size() < 2) {
            message(QStringLiteral("已将 0 个对象合并到源。"));
            return finish();
        }
        join();
    }
    void onKeyword(const QString &key) override {
        if (key != QLatin1String("L"))
            return;
        // The source is read again from its id, because onSelection kept only the id. The closed
        // curve then replaces that one object, and success is reported only if the replacement
        // went through.
        cad::Entity source, closed;
        if (!value(m_ids.first(), &source))
            return finish();
        const cad::Status made = cad::closedCurve(source, &closed);
        if (!made)
            fail(made.message);
        else if (replaceByPieces(m_ids.first(), {closed}))
            message(source.as<cad::ArcGeom>() ? QStringLiteral("已将圆弧转换为圆。") : QStringLiteral("已将椭圆弧转换为椭圆。"));
        finish();
    }

  private:
    // values and ids grow in step, so an index in a result's sources finds both the entity and its
    // id. An object that is skipped must be left out of both lists, or the wrong objects would be
    // replaced.
    void join() {
        QVector<cad::Entity> values;
        QVector<cad::ObjectId> ids;
        for (cad::ObjectId id : qAsConst(m_ids)) {
            cad::Entity e;
            if (!value(id, &e))
                continue;
            if (onLockedLayer(e)) {
                message(QStringLiteral("1 个对象位于锁定的图层上。"));
                continue;
            }
            values.append(e);
            ids.append(id);
        }
        const QVector<cad::JoinResult> results = cad::joinEntities(values, joinTolerance(values));
        int joined = 0;
        QSet<int> used;
        for (const cad::JoinResult &result : results) {
            for (int source : result.sources)
                used.insert(source);
            joined += result.sources.size();
            // The joined curve takes the place of the group's first source; the others are
            // replaced by no pieces at all, which is why the loop starts at 1.
            replaceByPieces(ids[result.sources.first()], {result.joined});
            for (int i = 1; i < result.sources.size(); ++i)
                replaceByPieces(ids[result.sources[i]], {});
        }
        if (results.isEmpty()) {
            fail(QStringLiteral("没有可以合并的对象。"));
        } else {
            message(QStringLiteral("已将 %1 个对象合并为 %2 个对象。").arg(joined).arg(results.size()));
            // Counts objects that were tried but ended up in no group. With five values and groups
            // {0, 2} and {1, 4}, four objects became two and one is left over. Objects on locked
            // layers never entered values, so they are not counted here.
            const int left = values.size() - used.size();
            if (left > 0)
                message(QStringLiteral("已从合并中放弃 %1 个对象。").arg(left));
        }
        finish();
    }
    // Ends meet when they are this close: a millionth of how far the objects lie from the origin
    // (coordinates lose digits there), at least 1e-6.
    static double joinTolerance(const QVector<cad::Entity> &values) {
        // Only start and end points are measured, not how far a curve bulges between them. An end
        // at x = 500000 gives a tolerance of 0.5; with all coordinates within 1 of the origin the
        // floor of 1e-6 applies.
        double size = 0;
        for (const cad::Entity &e : values) {
            if (const std::optional<cad::CurvePath> path = cad::CurvePath::of(e)) {
                const QPointF a = path->startPoint(), b = path->endPoint();
                size = std::max({size, std::abs(a.x()), std::abs(a.y()), std::abs(b.x()), std::abs(b.y())});
            }
        }
        return std::max(1e-6, size * 1e-6);
    }
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::Source:
            return askObjects(QStringLiteral("选择源对象或要一次合并的多个对象:"), selectionquery::isCurve);
        case Step::Others:
            return askSelection(QStringLiteral("选择要合并的对象:"), selectionquery::isCurve);
        case Step::Close:
            return askSelection(QStringLiteral("选择要合并的对象或 [闭合(L)]:"), selectionquery::isCurve);
        }
    }

    Step m_step = Step::Source;
    // The first id is the source, the one that L closes.
    QVector<cad::ObjectId> m_ids;
};

} // namespace

// The factories build a new object for each start, so points, ids and steps from an earlier run
// cannot leak into the next.
void registerBreakJoinCommands(CommandDispatcher &dispatcher) {
    dispatcher.registerCommand(QStringLiteral("Vx_Break"),
                               [](CommandContext &c) { return std::make_unique<BreakCommand>(c); });
    dispatcher.registerCommand(QStringLiteral("Vx_Join"),
                               [](CommandContext &c) { return std::make_unique<JoinCommand>(c); });
}
