/*
 * Reads live entities under the drawing lock, works on copies, and changes the drawing through the
 * base class's helpers once the lock is released. Picking one object rides on the base class's
 * point step: askObject keeps the prompt, input and pointerPressed recognise the step by it, and
 * pickAt finds the object and answers through onObjectAt. changeEach and eraseEach share one loop
 * that skips missing entities and counts those on locked layers.
 */
#include "modifycommand.h"

#include "document.h"
#include "selectionquery.h"

namespace {

// A layer name the document does not know counts as unlocked.
bool lockedIn(const cad::Document &doc, const cad::Entity &entity) {
    const cad::Layer *layer = doc.layerByName(entity.props->layer);
    return layer && layer->locked;
}

} // namespace

bool ModifyCommand::onLockedLayer(const cad::Entity &entity) const {
    auto lock = context().drawingLock();
    const cad::Document *doc = context().document();
    return doc && lockedIn(*doc, entity);
}

// Compares the drawing's present generation with the one noted when the command was built, so a
// command that outlives its drawing gets nullptr and not the newcomer.
cad::Document *ModifyCommand::startedDocument() const {
    return context().drawingGeneration() == m_generation ? context().document() : nullptr;
}

// This pass only counts the locked pick-first objects; leaving them out is up to askSelection. The
// count is told before the prompt.
void ModifyCommand::askObjects(const QString &prompt, std::function<bool(const cad::Entity &)> wanted) {
    int locked = 0;
    {
        auto lock = context().drawingLock();
        const cad::Document *doc = context().document();
        for (cad::ObjectId id : context().pickFirst()) {
            const cad::Entity *e = doc ? doc->entity(id) : nullptr;
            if (e && lockedIn(*doc, *e))
                ++locked;
        }
    }
    reportLocked(locked);
    askSelection(prompt, std::move(wanted));
}

void ModifyCommand::reportLocked(int count) {
    if (count > 0)
        message(QStringLiteral("%1 个对象位于锁定的图层上。").arg(count));
}

// The prompt doubles as the mark of the object step, so it must not be empty, and a plain point
// step asked while it is set needs a different text.
void ModifyCommand::askObject(const QString &prompt, std::function<bool(const cad::Entity &)> wanted) {
    m_objectPrompt = prompt;
    m_objectWanted = std::move(wanted);
    askPoint(prompt);
}

// The object step is the point step asked with its prompt (another step asked since has another one).
bool ModifyCommand::pickingObject() const {
    return asking() == Ask::Point && !m_objectPrompt.isEmpty() && prompt() == m_objectPrompt;
}

void ModifyCommand::pickAt(const QPointF &point, Qt::KeyboardModifiers modifiers) {
    cad::ObjectId id = cad::kNoObject;
    bool lockedThere = false;
    {
        auto lock = context().drawingLock();
        if (const cad::Document *doc = context().document()) {
            // The aperture is in pixels and pixelSize turns it into drawing units: a radius of 5
            // at 0.2 units per pixel searches 1 unit around the point.
            const double tolerance = context().apertureRadius() * context().pixelSize();
            id = selectionquery::pickPreferring(*doc, context().currentSpace(), point, tolerance, m_objectWanted);
            // A pick that finds only objects it may not take says why.
            for (cad::ObjectId near : doc->entitiesNear(context().currentSpace(), point, tolerance)) {
                // Entities are looked up only when nothing was picked. Locked layers that are off
                // or frozen do not count, since the user cannot see what is on them.
                const cad::Entity *e = id ? nullptr : doc->entity(near);
                const cad::Layer *layer = e ? doc->layerByName(e->props->layer) : nullptr;
                if (layer && layer->locked && layer->on && !layer->frozen)
                    lockedThere = true;
            }
        }
    }
    if (lockedThere)
        fail(QStringLiteral("对象位于锁定的图层上。"));
    // Cleared before the answer goes out: the handler may call askObject again, and clearing
    // afterwards would wipe the new prompt.
    m_objectPrompt.clear();
    onObjectAt(id, point, modifiers);
}

bool ModifyCommand::input(const QString &text) {
    if (pickingObject()) {
        const ParsedInput in = parseInput(text, promptKeywords(prompt()));
        if (in.kind == ParsedInput::Point || in.kind == ParsedInput::RelativePoint) {
            // A relative entry counts from the last point: after (10,5), an offset of (2,0) picks
            // at (12,5). Input that is not a point goes on to the base class.
            const QPointF point = in.kind == ParsedInput::Point ? in.point : context().lastPoint() + in.point;
            context().setLastPoint(point);
            pickAt(point, Qt::NoModifier);
            return true;
        }
    }
    return InteractiveCommand::input(text);
}

void ModifyCommand::pointerPressed(const QPointF &world, Qt::MouseButton button,
                                   Qt::KeyboardModifiers modifiers) {
    if (pickingObject() && button == Qt::LeftButton)
        return pickAt(world, modifiers);
    InteractiveCommand::pointerPressed(world, button, modifiers);
}

// Ids with no live entity are dropped, so the result can be shorter than `ids` and positions need
// not match.
QVector<cad::Entity> ModifyCommand::values(const QVector<cad::ObjectId> &ids) const {
    QVector<cad::Entity> out;
    auto lock = context().drawingLock();
    const cad::Document *doc = context().document();
    if (!doc)
        return out;
    for (cad::ObjectId id : ids) {
        if (const cad::Entity *e = doc->entity(id))
            out.append(*e);
    }
    return out;
}

// `out` is left untouched when the result is false.
bool ModifyCommand::value(cad::ObjectId id, cad::Entity *out) const {
    auto lock = context().drawingLock();
    const cad::Document *doc = context().document();
    const cad::Entity *e = doc ? doc->entity(id) : nullptr;
    if (e)
        *out = *e;
    return e != nullptr;
}

int ModifyCommand::eachUnlocked(const QVector<cad::ObjectId> &ids,
                                const std::function<bool(cad::ObjectId, cad::Entity &)> &act) {
    int done = 0;
    int locked = 0;
    for (cad::ObjectId id : ids) {
        cad::Entity e;
        {
            // Each id is looked up afresh, because the act on an earlier one may have changed the
            // drawing.
            auto lock = context().drawingLock();
            const cad::Document *doc = context().document();
            const cad::Entity *current = doc ? doc->entity(id) : nullptr;
            if (!current)
                continue;
            if (lockedIn(*doc, *current)) {
                ++locked;
                continue;
            }
            e = *current;
        }
        // The lock is released: the act changes the drawing through the undo-step helpers.
        if (act(id, e))
            ++done;
    }
    reportLocked(locked);
    return done;
}

// `change` edits a copy, so a refusal leaves the drawing's entity as it was, and the remaining ids
// are still tried.
int ModifyCommand::changeEach(const QVector<cad::ObjectId> &ids,
                              const std::function<cad::Status(cad::Entity &)> &change) {
    return eachUnlocked(ids, [&](cad::ObjectId id, cad::Entity &e) {
        const cad::Status status = change(e);
        if (!status) {
            fail(status.message);
            return false;
        }
        return replaceEntity(id, e);
    });
}

int ModifyCommand::eraseEach(const QVector<cad::ObjectId> &ids) {
    return eachUnlocked(ids, [&](cad::ObjectId id, cad::Entity &) { return eraseEntity(id); });
}
