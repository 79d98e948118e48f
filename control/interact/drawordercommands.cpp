// The draw-order commands: the selection drawn above or below the rest.
//   Vx_DrawOrderTopmost / Vx_DrawOrderButtomost: above / below everything else.
//   Vx_DrawOrderTop / Vx_DrawOrderButtom: one step: each object passes the nearest object above /
//   below it that it overlaps (by extents). Passing objects elsewhere in the drawing would change
//   nothing anyone sees, so they do not count as a step.
// The selected objects keep their order among themselves.
#include "commanddispatcher.h"
#include "document.h"
#include "selectioncommand.h"

#include <QHash>
#include <QSet>

namespace {

enum class Placement { Topmost, Bottommost, StepUp, StepDown };

struct DrawOrderCommandSpec {
    const char *name;
    Placement placement;
};

const DrawOrderCommandSpec kDrawOrderCommands[] = {
    {"Vx_DrawOrderTopmost", Placement::Topmost},
    {"Vx_DrawOrderButtomost", Placement::Bottommost},
    {"Vx_DrawOrderTop", Placement::StepUp},
    {"Vx_DrawOrderButtom", Placement::StepDown},
};

// `order` with the selected objects moved one step up: each, topmost first, goes just above the
// nearest unselected object above it whose extents meet its own.
QVector<cad::ObjectId> steppedUp(QVector<cad::ObjectId> order, const QSet<cad::ObjectId> &selected,
                                 const QHash<cad::ObjectId, cad::Extents> &extents) {
    for (int i = order.size() - 1; i >= 0; --i) {
        const cad::ObjectId id = order[i];
        if (!selected.contains(id))
            continue;
        for (int j = i + 1; j < order.size(); ++j) {
            if (!selected.contains(order[j]) && extents.value(id).intersects(extents.value(order[j]))) {
                order.move(i, j);
                break;
            }
        }
    }
    return order;
}

QVector<cad::ObjectId> reordered(const QVector<cad::ObjectId> &order, const QSet<cad::ObjectId> &selected,
                                 Placement placement, const QHash<cad::ObjectId, cad::Extents> &extents) {
    QVector<cad::ObjectId> chosen, others;
    for (cad::ObjectId id : order)
        (selected.contains(id) ? chosen : others).append(id);
    switch (placement) {
    case Placement::Topmost:
        return others + chosen;
    case Placement::Bottommost:
        return chosen + others;
    case Placement::StepUp:
        return steppedUp(order, selected, extents);
    case Placement::StepDown: {
        // One step down is one step up in the reversed order.
        QVector<cad::ObjectId> reversed(order.rbegin(), order.rend());
        reversed = steppedUp(reversed, selected, extents);
        return QVector<cad::ObjectId>(reversed.rbegin(), reversed.rend());
    }
    }
    return order;
}

class DrawOrderCommand : public SelectionCommand {
  public:
    DrawOrderCommand(const QString &name, Placement placement, CommandContext &context)
        : SelectionCommand(name, context), m_placement(placement) {}

  protected:
    void apply(const QVector<cad::ObjectId> &ids) override {
        const QSet<cad::ObjectId> selected(ids.begin(), ids.end());
        auto lock = context().drawingLock();
        cad::Document *doc = startedDocument();
        if (!doc)
            return;
        const cad::ObjectId space = context().currentSpace();
        const QVector<cad::ObjectId> order = doc->entities(space);
        QHash<cad::ObjectId, cad::Extents> extents;
        if (m_placement == Placement::StepUp || m_placement == Placement::StepDown) {
            for (cad::ObjectId id : order)
                extents.insert(id, doc->entityExtents(id));
        }
        doc->beginGroup(name()); // one undo step under the command's name
        const cad::Status status = doc->setDrawOrder(space, reordered(order, selected, m_placement, extents));
        doc->endGroup();
        if (!status)
            message(status.message);
    }

  private:
    Placement m_placement;
};

} // namespace

void registerDrawOrderCommands(CommandDispatcher &dispatcher) {
    for (const DrawOrderCommandSpec &spec : kDrawOrderCommands) {
        const QString name = QString::fromLatin1(spec.name);
        const Placement placement = spec.placement;
        dispatcher.registerCommand(name, [name, placement](CommandContext &c) {
            return std::make_unique<DrawOrderCommand>(name, placement, c);
        });
    }
}
