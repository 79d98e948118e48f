// _Erase, Vx_Offset, Vx_Explode and Vx_FeatureMatch, and the registration of every modify command.
#include "commanddispatcher.h"
#include "curveeditcommand.h"
#include "document.h"
#include "drawcommands.h"
#include "entityexplode.h"
#include "entityoffset.h"
#include "modifycommand.h"
#include "selectionquery.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// _Erase: the selection goes.
class EraseCommand : public ModifyCommand {
  public:
    explicit EraseCommand(CommandContext &context) : ModifyCommand(QStringLiteral("_Erase"), context) {}

    void start() override { askObjects(); }

  protected:
    // Objects on locked layers stay in the drawing and are reported by eraseEach, but they leave
    // the pick-first set along with the rest.
    void onSelection(const QVector<cad::ObjectId> &ids) override {
        eraseEach(ids);
        clearPickFirst();
        finish();
    }
};

// The kinds an offset makes a parallel copy of.
bool canOffset(cad::EntityType type) {
    // Tested after the pick: askObject merely prefers the objects selectionquery::isCurve accepts,
    // so another kind can still be the answer.
    static const cad::EntityType kinds[] = {cad::EntityType::Line, cad::EntityType::Circle,
                                            cad::EntityType::Arc, cad::EntityType::Polyline};
    return std::find(std::begin(kinds), std::end(kinds), type) != std::end(kinds);
}

// Vx_Offset: the distance (the last one is offered again), then an object and the side to offset
// it to, again and again until Enter. The copies keep the source's properties.
class OffsetCommand : public ModifyCommand {
  public:
    // After the distance the command alternates between Object and Side, whether the offset worked
    // or not, until Enter at the object step.
    enum class Step { Distance, Object, Side };

    explicit OffsetCommand(CommandContext &context) : ModifyCommand(QStringLiteral("Vx_Offset"), context) {}

    // The pick-first set is dropped and not used as the source, since each object here is picked
    // on its own and followed by a side.
    void start() override {
        clearPickFirst();
        go(Step::Distance);
    }

  protected:
    void onValue(double distance) override {
        // The negated comparison refuses NaN too. s_distance is written only after this test, so a
        // bad entry does not spoil the remembered distance.
        if (!(distance > 0)) {
            message(QStringLiteral("值必须为正且非零。"));
            return go(Step::Distance);
        }
        s_distance = distance;
        go(Step::Object);
    }
    // Enter accepts the remembered distance if there is one, and at the side step gives up the
    // chosen object and asks for another. At the object step, or with no distance remembered yet,
    // it ends the command.
    void onEnter() override {
        if (m_step == Step::Distance && s_distance > 0)
            return go(Step::Object);
        if (m_step == Step::Side)
            return go(Step::Object);
        finish();
    }
    void onObject(cad::ObjectId id) override {
        // A miss just asks again. On success the source is copied into m_source, which lets the
        // side step and its preview work without looking the object up each time.
        if (!id || !value(id, &m_source))
            return go(Step::Object);
        if (!canOffset(m_source.type())) {
            message(QStringLiteral("无法偏移该对象。"));
            return go(Step::Object);
        }
        go(Step::Side);
    }
    // A failed offset, for instance one the geometry does not allow, is told and the loop goes on
    // with the next object.
    void onPoint(const QPointF &side) override {
        cad::Entity result;
        const cad::Status status = cad::offsetEntity(m_source, s_distance, side, &result);
        if (!status)
            message(status.message);
        else
            addEntity(result);
        go(Step::Object);
    }
    // Runs the same offsetEntity call as onPoint, so the preview shows what a click there would
    // add. A failure gives no preview and no message, as this follows the cursor.
    QVector<cad::Entity> previewAt(const QPointF &side) const override {
        cad::Entity result;
        if (m_step != Step::Side || !cad::offsetEntity(m_source, s_distance, side, &result))
            return {};
        return {result};
    }

  private:
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::Distance:
            return askNumber(s_distance > 0 ? QStringLiteral("指定偏移距离 <%1>:").arg(s_distance, 0, 'f', 4)
                                            : QStringLiteral("指定偏移距离:"));
        case Step::Object:
            return askObject(QStringLiteral("选择要偏移的对象:"), selectionquery::isCurve);
        case Step::Side:
            return askPoint(QStringLiteral("指定要在哪一侧上偏移的点:"));
        }
    }

    // Offered again by the next offset, as a desktop CAD does.
    static inline double s_distance = 0;
    Step m_step = Step::Distance;
    cad::Entity m_source;
};

// Vx_Explode: polylines into lines and arcs, inserts into their block's entities. The pieces take
// the place of what they came from in the draw order; other kinds are left as they are and counted.
class ExplodeCommand : public ModifyCommand {
  public:
    explicit ExplodeCommand(CommandContext &context) : ModifyCommand(QStringLiteral("Vx_Explode"), context) {}

    void start() override { askObjects(); }

  protected:
    // Works in a fixed order: note the draw order, then for each object compute the pieces, erase
    // the source and add the pieces, and at the end move the pieces into the source's place. The
    // order has to be read first, because an erased source no longer has a position to look up.
    void onSelection(const QVector<cad::ObjectId> &ids) override {
        QHash<cad::ObjectId, QVector<cad::ObjectId>> piecesOf;
        QVector<cad::ObjectId> before;
        {
            auto lock = context().drawingLock();
            if (const cad::Document *doc = context().document())
                before = doc->entities(context().currentSpace());
        }
        int refused = 0;
        for (cad::ObjectId id : ids) {
            cad::Entity source;
            if (!value(id, &source))
                continue;
            QVector<cad::Entity> pieces;
            cad::Status status;
            {
                auto lock = context().drawingLock();
                const cad::Document *doc = startedDocument();
                // With the drawing replaced there is nothing to explode against, so the object is
                // treated as a failure with no text.
                status = doc ? cad::explodeEntity(source, *doc, &pieces) : cad::Status::failure(QString());
            }
            if (!status) {
                // Polylines and inserts can explode, so their failure has a reason of its own to
                // tell. Objects of other kinds are only counted and reported in one line after the
                // loop.
                const bool kindExplodes =
                    source.type() == cad::EntityType::Polyline || source.type() == cad::EntityType::Insert;
                if (kindExplodes)
                    message(status.message);
                else
                    ++refused;
                continue;
            }
            // The source goes before its pieces come in. When it cannot be erased, for example on
            // a locked layer, no pieces are added, which would otherwise lie on top of an object
            // that is still there.
            if (eraseEach({id}) == 0)
                continue;
            // The entry is made even if no piece follows, which marks the id as exploded for
            // keepInPlace. The reference stays valid because nothing else is inserted into the
            // hash while the pieces are added.
            QVector<cad::ObjectId> &added = piecesOf[id];
            for (const cad::Entity &piece : pieces) {
                if (const cad::ObjectId pieceId = addEntity(piece))
                    added.append(pieceId);
            }
        }
        if (refused)
            message(QStringLiteral("%1 个对象无法分解。").arg(refused));
        keepInPlace(before, piecesOf);
        clearPickFirst();
        finish();
    }

  private:
    // Puts the pieces where their source was in the draw order (they were added on top).
    void keepInPlace(const QVector<cad::ObjectId> &before,
                     const QHash<cad::ObjectId, QVector<cad::ObjectId>> &piecesOf) {
        // Nothing exploded, so the draw order is not touched and no change is recorded for it.
        if (piecesOf.isEmpty())
            return;
        QSet<cad::ObjectId> pieces;
        for (const QVector<cad::ObjectId> &added : piecesOf)
            for (cad::ObjectId id : added)
                pieces.insert(id);
        auto lock = context().drawingLock();
        cad::Document *doc = startedDocument();
        if (!doc)
            return;
        QVector<cad::ObjectId> order;
        // Starts with the pieces so that the second loop does not list them again at the top.
        QSet<cad::ObjectId> placed = pieces;
        // Walks the old order and swaps each exploded id for its pieces. With A, B, C before and B
        // exploded into P and Q, the drawing holds A, C, P, Q by now, and this gives A, P, Q, C.
        // Ids that no longer exist are left out.
        for (cad::ObjectId id : before) {
            if (piecesOf.contains(id)) {
                order += piecesOf.value(id);
            } else if (doc->entity(id)) {
                order.append(id);
                placed.insert(id);
            }
        }
        // Whatever the current space holds beyond the old order and the pieces goes on top, so the
        // new order covers all of its entities.
        for (cad::ObjectId id : doc->entities(context().currentSpace())) {
            if (!placed.contains(id))
                order.append(id);
        }
        // Inside the step the additions opened: undone with them.
        doc->setDrawOrder(context().currentSpace(), order);
    }
};

// Vx_FeatureMatch: a source object, then destination objects (picks, windows or typed points) that
// take its layer, colour, linetype and lineweight as they are chosen, until Enter. A pick-first set
// of one object is the source.
class FeatureMatchCommand : public ModifyCommand {
  public:
    explicit FeatureMatchCommand(CommandContext &context)
        : ModifyCommand(QStringLiteral("Vx_FeatureMatch"), context) {}

    void start() override {
        const QVector<cad::ObjectId> preselected = context().pickFirst();
        // value fills m_source as part of the test, so a pick-first id that no longer exists falls
        // through to the normal question.
        if (preselected.size() == 1 && value(preselected.first(), &m_source)) {
            m_sourceId = preselected.first();
            return askDestinations();
        }
        askObject(QStringLiteral("选择源对象:"));
    }
    bool input(const QString &text) override {
        // Applies to the destination step only. While the source is still being asked for,
        // m_sourceId is empty and ModifyCommand picks at the typed point itself.
        if (m_sourceId && asking() == Ask::Selection) {
            // A typed point picks what is there, as a click does.
            const ParsedInput in = parseInput(text);
            if (in.kind == ParsedInput::Point || in.kind == ParsedInput::RelativePoint) {
                const QPointF point =
                    in.kind == ParsedInput::Point ? in.point : context().lastPoint() + in.point;
                context().setLastPoint(point);
                matchAt(point);
                return true;
            }
        }
        return ModifyCommand::input(text);
    }
    void pointerPressed(const QPointF &world, Qt::MouseButton button,
                        Qt::KeyboardModifiers modifiers) override {
        // The base class handles the press first, because it is what fills the pending selection.
        // If the press picked the source, the destination step has just begun and matchGathered
        // finds nothing to do.
        ModifyCommand::pointerPressed(world, button, modifiers);
        matchGathered();
    }
    void pointerReleased(const QPointF &world, Qt::MouseButton button,
                         Qt::KeyboardModifiers modifiers) override {
        // A release can complete a window, so the gathered objects are looked at here as well as
        // on the press.
        ModifyCommand::pointerReleased(world, button, modifiers);
        matchGathered();
    }

  protected:
    void onObject(cad::ObjectId id) override {
        if (!id || !value(id, &m_source))
            return askObject(QStringLiteral("选择源对象:"));
        m_sourceId = id;
        askDestinations();
    }
    // An empty selection is how Enter ends the command: picks are matched and dropped from the
    // gathering as they come, so normally nothing is left by then.
    void onSelection(const QVector<cad::ObjectId> &ids) override {
        if (ids.isEmpty())
            return finish();
        match(ids);
        askDestinations();
    }

  private:
    void askDestinations() {
        // Must come before askSelection, which would take an existing pick-first set, such as the
        // source itself, as the answer.
        clearPickFirst();
        message(QStringLiteral("当前活动设置: 颜色 图层 线型 线宽"));
        askSelection(QStringLiteral("选择目标对象:"));
    }
    // The lock is held for the pick only. match runs after it is released, because changeEach
    // takes the lock itself and changes the drawing outside it.
    void matchAt(const QPointF &point) {
        cad::ObjectId id = cad::kNoObject;
        {
            auto lock = context().drawingLock();
            if (const cad::Document *doc = context().document())
                id = selectionquery::pick(*doc, context().currentSpace(), point,
                                          context().apertureRadius() * context().pixelSize());
        }
        if (id)
            match({id});
    }
    // Each pick or window is matched at once (and the gathering starts again).
    void matchGathered() {
        // Pointer events also arrive while the source is being picked or after the command has
        // moved on, and those must not match anything.
        if (!m_sourceId || asking() != Ask::Selection)
            return;
        const QVector<cad::ObjectId> ids = pendingSelection();
        if (ids.isEmpty())
            return;
        match(ids);
        // Asking again empties the gathering; without it the next press or release would match the
        // same objects a second time.
        askSelection(QStringLiteral("选择目标对象:"));
    }
    // The list is taken by value because the source is removed from it: picking the source as a
    // destination changes nothing. The properties come from the copy made when the source was
    // chosen, and changeEach skips and reports destinations on locked layers. Only the four listed
    // properties are written, so geometry and other properties stay as they were.
    void match(QVector<cad::ObjectId> ids) {
        ids.removeAll(m_sourceId);
        const cad::EntityProps source = *m_source.props;
        changeEach(ids, [&](cad::Entity &e) {
            cad::EntityProps &props = e.props.edit();
            props.layer = source.layer;
            props.color = source.color;
            props.linetype = source.linetype;
            props.lineweight = source.lineweight;
            return cad::Status::success();
        });
    }

    // Stays kNoObject until a source has been accepted, which is how the input and pointer
    // handlers tell the two phases apart.
    cad::ObjectId m_sourceId = cad::kNoObject;
    cad::Entity m_source;
};

// Fits commands whose constructor takes only the context; the lambda captures nothing and builds a
// new C per call.
template <typename C> CommandDispatcher::Factory factory() {
    return [](CommandContext &c) { return std::make_unique<C>(c); };
}

} // namespace

// The one entry point for the modify commands: the four of this file are registered directly, the
// other groups through a function of their own. A new group needs its call here to be reachable
// from the dispatcher.
void registerModifyCommands(CommandDispatcher &dispatcher) {
    dispatcher.registerCommand(QStringLiteral("_Erase"), factory<EraseCommand>());
    dispatcher.registerCommand(QStringLiteral("Vx_Offset"), factory<OffsetCommand>());
    dispatcher.registerCommand(QStringLiteral("Vx_Explode"), factory<ExplodeCommand>());
    dispatcher.registerCommand(QStringLiteral("Vx_FeatureMatch"), factory<FeatureMatchCommand>());
    registerTransformCommands(dispatcher);
    registerDrawOrderCommands(dispatcher);
    registerClipboardCommands(dispatcher);
    registerTrimExtendCommands(dispatcher);
    registerCornerCommands(dispatcher);
    registerBreakJoinCommands(dispatcher);
    registerArrayCommand(dispatcher);
}
