#pragma once

#include "interactivecommand.h"

#include <functional>

class CommandDispatcher;

// The base of the commands that change existing objects: a selection step that tells which
// pick-first objects it left out, a step that picks one object by a click or a typed point, and
// changes applied object by object in the command's one undo step.
class ModifyCommand : public InteractiveCommand {
  public:
    ModifyCommand(const QString &name, CommandContext &context)
        : InteractiveCommand(name, context), m_generation(context.drawingGeneration()) {}

    bool input(const QString &text) override;
    void pointerPressed(const QPointF &world, Qt::MouseButton button,
                        Qt::KeyboardModifiers modifiers) override;

  protected:
    // "选择对象:" (the pick-first set when there is one); pick-first objects on locked layers are
    // reported by count, as they are left out. A pick prefers `wanted` objects (askSelection).
    void askObjects(const QString &prompt = QStringLiteral("选择对象:"),
                    std::function<bool(const cad::Entity &)> wanted = {});
    // One object: the topmost pickable one under a click or a typed point (no snap: the click picks),
    // the topmost `wanted` one when there is one. The answer is onObject, kNoObject when nothing is there.
    void askObject(const QString &prompt, std::function<bool(const cad::Entity &)> wanted = {});
    virtual void onObject(cad::ObjectId id) { Q_UNUSED(id); }
    // The same answer with where the object was picked and the keys held with the click (none for a
    // typed point); by default onObject.
    virtual void onObjectAt(cad::ObjectId id, const QPointF &at, Qt::KeyboardModifiers modifiers) {
        Q_UNUSED(at);
        Q_UNUSED(modifiers);
        onObject(id);
    }
    // A live entity's layer is locked.
    bool onLockedLayer(const cad::Entity &entity) const;

    // The live entities among `ids`, as they are now.
    QVector<cad::Entity> values(const QVector<cad::ObjectId> &ids) const;
    bool value(cad::ObjectId id, cad::Entity *out) const;
    // Replaces every entity of `ids` by `change` of its value; objects on locked layers are left
    // alone and reported by count, a change that fails (or that `change` refuses) reports its reason.
    // Returns how many were changed.
    int changeEach(const QVector<cad::ObjectId> &ids,
                   const std::function<cad::Status(cad::Entity &)> &change);
    int eraseEach(const QVector<cad::ObjectId> &ids);
    void reportLocked(int count);
    // The drawing the command started on, for changes the helpers above do not make (the caller
    // holds the lock); nullptr once another drawing has replaced it.
    cad::Document *startedDocument() const;
    // The objects this command changed: they leave the pick-first set, as in a desktop CAD.
    void clearPickFirst() { context().setPickFirst({}); }

  private:
    // `act` on a copy of each live entity of `ids` not on a locked layer (those are reported by
    // count); returns how many acts succeeded.
    int eachUnlocked(const QVector<cad::ObjectId> &ids,
                     const std::function<bool(cad::ObjectId, cad::Entity &)> &act);
    bool pickingObject() const;
    void pickAt(const QPointF &point, Qt::KeyboardModifiers modifiers);

    QString m_objectPrompt;
    std::function<bool(const cad::Entity &)> m_objectWanted;
    quint64 m_generation = 0;
};

// The parts of the modify commands, one per file.
void registerTransformCommands(CommandDispatcher &dispatcher);
void registerDrawOrderCommands(CommandDispatcher &dispatcher);
void registerClipboardCommands(CommandDispatcher &dispatcher);
