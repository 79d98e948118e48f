/*
 * Replaces, adds and erases drawing objects while a command runs, and records what it did so that
 * the command can take it back step by step. Changes gather in the newest step between beginStep
 * and endStep. A replacement made outside such a pair gets a step of its own, while an addition
 * made outside one is not recorded. Undo works through the newest step backwards and renames ids
 * in the older steps when an erased object returns under a new id. Curve paths are read under the
 * drawing lock and kept until the drawing's revision or the list of ids changes.
 */
#include "curveeditcommand.h"

#include "document.h"
#include "layer.h"

#include <algorithm>

void CurveEditCommand::beginStep() {
    m_steps.append(Step());
    m_stepOpen = true;
}

void CurveEditCommand::endStep() {
    m_stepOpen = false;
    // A step that recorded nothing is dropped; otherwise hasSteps would be true and an undo would
    // use itself up without effect.
    if (!m_steps.isEmpty() && m_steps.last().changes.isEmpty())
        m_steps.removeLast();
}

cad::ObjectId CurveEditCommand::addToStep(const cad::Entity &entity) {
    const cad::ObjectId id = addEntity(entity);
    // The change keeps kNoObject as its id, which tells undoStep to erase the addition and restore
    // nothing.
    if (id && m_stepOpen) {
        Change change;
        change.added = {id};
        m_steps.last().changes.append(change);
    }
    return id;
}

bool CurveEditCommand::replaceByPieces(cad::ObjectId id, const QVector<cad::Entity> &pieces) {
    cad::Entity before;
    if (!value(id, &before))
        return false;
    if (onLockedLayer(before)) {
        fail(QStringLiteral("对象位于锁定的图层上。"));
        return false;
    }
    Change change;
    change.id = id;
    change.before = before;
    if (pieces.isEmpty()) {
        if (!eraseEntity(id))
            return false;
        change.erased = true;
    } else {
        if (!replaceEntity(id, pieces.first()))
            return false;
        for (int i = 1; i < pieces.size(); ++i) {
            if (const cad::ObjectId added = addEntity(pieces[i]))
                change.added.append(added);
        }
    }
    // The drawing has accepted the change by now, so the refusals above leave no step behind.
    // Inside a caller's open step the change joins that step, and the caller closes it.
    const bool own = !m_stepOpen;
    if (own)
        beginStep();
    m_steps.last().changes.append(change);
    if (own)
        endStep();
    return true;
}

bool CurveEditCommand::undoStep() {
    if (m_steps.isEmpty())
        return false;
    const Step step = m_steps.takeLast();
    // Newest change first: an object that went from A to B to C within the step must return to B
    // before A.
    for (int i = step.changes.size() - 1; i >= 0; --i) {
        const Change &change = step.changes[i];
        for (cad::ObjectId added : change.added)
            eraseEntity(added);
        if (!change.id)
            continue;
        if (!change.erased) {
            replaceEntity(change.id, change.before);
            continue;
        }
        // An erased object comes back as a new one: earlier steps that name it follow it.
        const cad::ObjectId again = addEntity(change.before);
        for (Step &earlier : m_steps) {
            for (Change &c : earlier.changes) {
                if (c.id == change.id)
                    c.id = again;
                // The returned object may itself be a piece that an older step added: if 7 comes
                // back as 9, that step must later erase 9.
                std::replace(c.added.begin(), c.added.end(), change.id, again);
            }
        }
    }
    return true;
}

QVector<cad::CurvePath> CurveEditCommand::pathsOf(const QVector<cad::ObjectId> &ids, cad::ObjectId except,
                                                  const cad::Extents *near) const {
    QVector<cad::CurvePath> out;
    auto lock = context().drawingLock();
    const cad::Document *doc = context().document();
    if (!doc)
        return out;
    // `except` and `near` are not part of the cache key, because they filter the kept paths
    // afterwards; moving the mouse therefore does not rebuild them.
    if (!m_knownValid || m_knownRevision != doc->revision() || m_knownFor != ids) {
        m_known.clear();
        const QVector<cad::ObjectId> candidates = ids.isEmpty() ? doc->entities(context().currentSpace()) : ids;
        for (cad::ObjectId id : candidates) {
            const cad::Entity *e = doc->entity(id);
            if (!e)
                continue;
            const cad::Layer *layer = doc->layerByName(e->props->layer);
            if (layer && (!layer->on || layer->frozen))
                continue;
            if (std::optional<cad::CurvePath> path = cad::CurvePath::of(*e))
                m_known.append({id, doc->entityExtents(id), *path});
        }
        m_knownFor = ids;
        m_knownRevision = doc->revision();
        m_knownValid = true;
    }
    // Extents are worked out from sampled curves: a margin keeps an edge that just touches.
    const double margin = near ? 1e-6 * (near->width() + near->height()) + 1e-9 : 0;
    for (const KnownPath &known : qAsConst(m_known)) {
        if (known.id == except)
            continue;
        // An invalid box on either side skips this test, so the path is kept. For a `near` of 300
        // by 200 the margin is about 0.0005.
        if (near && near->valid && known.box.valid &&
            (known.box.maxX < near->minX - margin || known.box.minX > near->maxX + margin ||
             known.box.maxY < near->minY - margin || known.box.minY > near->maxY + margin))
            continue;
        out.append(known.path);
    }
    return out;
}

cad::Extents CurveEditCommand::extentsOf(cad::ObjectId id) const {
    auto lock = context().drawingLock();
    const cad::Document *doc = context().document();
    return doc ? doc->entityExtents(id) : cad::Extents();
}

bool CurveEditCommand::curveOf(cad::ObjectId id, const QString &refusal, cad::Entity *value,
                               std::optional<cad::CurvePath> *path) {
    // The parameter `value` hides the inherited function of that name, hence the qualified call.
    if (!id || !ModifyCommand::value(id, value))
        return false;
    if (onLockedLayer(*value)) {
        fail(QStringLiteral("对象位于锁定的图层上。"));
        return false;
    }
    *path = cad::CurvePath::of(*value);
    if (!*path) {
        fail(refusal);
        return false;
    }
    return true;
}

cad::Entity CurveEditCommand::ghost(cad::Entity entity) const {
    entity.keep.reset();
    cad::EntityProps &props = entity.props.edit();
    props.color = cad::CadColor::fromIndex(8);
    props.linetype = QStringLiteral("Continuous");
    return entity;
}
