// Vx_Trim and Vx_Extend: cutting or boundary edges by selection (Enter: every object), then the
// objects to trim or extend, picked one at a time until Enter; Shift with a pick does the other one.
#include "commanddispatcher.h"
#include "curveedit.h"
#include "curveeditcommand.h"
#include "document.h"
#include "selectionquery.h"

namespace {

// Runs as a loop: the edge selection leads into the object step, each pick tries to edit one curve
// and comes back to the same prompt, and Enter there ends the command. Picks and rubber band go
// through the same pathsOf, cutsOf and path functions, and crossings are worked out anew on each
// call rather than kept between picks.
class TrimExtendCommand : public CurveEditCommand {
  public:
    enum class Step { Edges, Objects, EdgeMode };

    TrimExtendCommand(const QString &name, bool extend, CommandContext &context)
        : CurveEditCommand(name, context), m_extend(extend) {}

    void start() override {
        message(QStringLiteral("当前设置: 投影=无，边=%1").arg(s_extendEdges ? QStringLiteral("延伸")
                                                                         : QStringLiteral("无")));
        message(m_extend ? QStringLiteral("选择边界的边...") : QStringLiteral("选择剪切边..."));
        go(Step::Edges);
    }

  protected:
    void onSelection(const QVector<cad::ObjectId> &ids) override {
        m_edges = ids; // none: every object is an edge, also the pieces this command makes
        clearPickFirst();
        go(Step::Objects);
    }
    void onObjectAt(cad::ObjectId id, const QPointF &at, Qt::KeyboardModifiers modifiers) override {
        if (id) {
            // True when exactly one of the two holds: Vx_Trim (false) with Shift (true) extends,
            // Vx_Extend (true) with Shift (true) trims. m_extend itself stays as it is, so the
            // next pick without Shift does the command's own work again.
            const bool extend = m_extend != bool(modifiers & Qt::ShiftModifier);
            if (extend)
                extendAt(id, at);
            else
                trimAt(id, at);
        }
        go(Step::Objects);
    }
    void onKeyword(const QString &key) override {
        // E means two things: the answer "extend" while EdgeMode is being asked, and the way into
        // EdgeMode otherwise, so the step has to be tested first. Here any key but E, such as N,
        // switches the mode off.
        if (m_step == Step::EdgeMode) {
            s_extendEdges = key == QLatin1String("E");
            return go(Step::Objects);
        }
        if (key == QLatin1String("E"))
            return go(Step::EdgeMode);
        if (key == QLatin1String("U")) {
            if (!undoStep())
                message(QStringLiteral("没有可放弃的修改。"));
            return go(Step::Objects);
        }
    }
    void onEnter() override {
        if (m_step == Step::EdgeMode)
            return go(Step::Objects); // the default: as it was
        finish();
    }
    // The rubber band: what a pick here would take away (trim) or add (extend), in grey.
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (m_step != Step::Objects)
            return {};
        cad::ObjectId id = cad::kNoObject;
        {
            // Held for the pick alone: the block ends before value() and pathsOf() run, and only
            // the id leaves it. With no document the id stays kNoObject and nothing is drawn.
            auto lock = context().drawingLock();
            if (const cad::Document *doc = context().document())
                id = selectionquery::pickPreferring(*doc, context().currentSpace(), point,
                                                    context().apertureRadius() * context().pixelSize(),
                                                    selectionquery::isCurve);
        }
        cad::Entity source;
        if (!id || !value(id, &source))
            return {};
        const std::optional<cad::CurvePath> path = cad::CurvePath::of(source);
        if (!path)
            return {};
        cad::Entity shown;
        if (m_extend) {
            cad::Entity extended;
            if (!cad::extendPath(*path, pathsOf(m_edges, id), s_extendEdges, point, &extended, &shown))
                return {};
        } else {
            // Filled by trimPath but not drawn; the band shows the part that would go, which comes
            // back in shown.
            QVector<cad::Entity> kept;
            if (!cad::trimPath(*path, cutsOf(*path, id), path->nearestParam(point), &kept, &shown))
                return {};
        }
        return {ghost(shown)};
    }

  private:
    // Where the edges cross the path, as positions along it, the same measure nearestParam gives
    // for the picked point. They are gathered edge by edge and neither sorted nor cleared of
    // duplicates here.
    QVector<double> cutsOf(const cad::CurvePath &path, cad::ObjectId id) const {
        // Edges that run on past their ends may cross it from anywhere; others only from near it.
        const cad::Extents box = extentsOf(id);
        QVector<double> cuts;
        for (const cad::CurvePath &edge : pathsOf(m_edges, id, s_extendEdges ? nullptr : &box))
            cuts += path.crossings(edge, s_extendEdges);
        return cuts;
    }
    void trimAt(cad::ObjectId id, const QPointF &at) {
        cad::Entity source;
        std::optional<cad::CurvePath> path;
        if (!curveOf(id, QStringLiteral("无法修剪此对象。"), &source, &path))
            return;
        QVector<cad::Entity> kept;
        const cad::Status trimmed = cad::trimPath(*path, cutsOf(*path, id), path->nearestParam(at), &kept);
        // A refused trim leaves the source as it was, since replaceByPieces comes only after this
        // test; onObjectAt then asks for the next object.
        if (!trimmed)
            return fail(trimmed.message);
        replaceByPieces(id, kept);
    }
    void extendAt(cad::ObjectId id, const QPointF &at) {
        cad::Entity source;
        std::optional<cad::CurvePath> path;
        if (!curveOf(id, QStringLiteral("无法延伸此对象。"), &source, &path))
            return;
        cad::Entity extended;
        // Unlike a trim, this hands over the edges themselves and the picked point, not positions
        // along the path. No box limits pathsOf here, because the boundary an extension has to
        // reach can lie well outside the curve's present extents.
        const cad::Status done = cad::extendPath(*path, pathsOf(m_edges, id), s_extendEdges, at, &extended);
        if (!done)
            return fail(done.message);
        replaceByPieces(id, {extended});
    }
    void go(Step step) {
        // Set before asking, since onKeyword, onEnter and previewAt choose what to do by the step.
        m_step = step;
        switch (step) {
        case Step::Edges:
            return askObjects(QStringLiteral("选择对象或 <全部选择>:"), selectionquery::isCurve);
        case Step::Objects:
            return askObject(m_extend
                                 ? QStringLiteral("选择要延伸的对象，或按住 Shift 键选择要修剪的对象，或 [边(E)/放弃(U)]:")
                                 : QStringLiteral("选择要修剪的对象，或按住 Shift 键选择要延伸的对象，或 [边(E)/放弃(U)]:"),
                             selectionquery::isCurve);
        case Step::EdgeMode:
            return askKeyword(QStringLiteral("输入隐含边延伸模式 [延伸(E)/不延伸(N)] <%1>:")
                                  .arg(s_extendEdges ? QStringLiteral("延伸") : QStringLiteral("不延伸")));
        }
    }

    // Whether edges count as running on past their ends; kept for the next trim or extend, as a
    // desktop CAD keeps it.
    static inline bool s_extendEdges = false;
    bool m_extend;
    Step m_step = Step::Edges;
    QVector<cad::ObjectId> m_edges;
};

} // namespace

void registerTrimExtendCommands(CommandDispatcher &dispatcher) {
    // Each run gets a new command object, so edges and step start over, while s_extendEdges, being
    // static, carries over between both commands.
    dispatcher.registerCommand(QStringLiteral("Vx_Trim"), [](CommandContext &c) {
        return std::make_unique<TrimExtendCommand>(QStringLiteral("Vx_Trim"), false, c);
    });
    dispatcher.registerCommand(QStringLiteral("Vx_Extend"), [](CommandContext &c) {
        return std::make_unique<TrimExtendCommand>(QStringLiteral("Vx_Extend"), true, c);
    });
}
