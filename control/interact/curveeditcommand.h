#pragma once

#include "curvepath.h"
#include "modifycommand.h"

// The base of the commands that cut, lengthen or join objects one pick at a time (trim, extend,
// break, join, fillet, chamfer): an object's value is replaced by the pieces it becomes, and each
// such change can be taken back by the command's own 放弃(U) while the command runs. All of a run's
// changes are one undo step of the drawing.
class CurveEditCommand : public ModifyCommand {
  public:
    using ModifyCommand::ModifyCommand;

  protected:
    // `id` becomes `pieces`: the first takes its place (same object), the others are added after it,
    // none erases it. False (nothing changed) when the object is on a locked layer or the drawing
    // refused the change; the reason is reported as a failure.
    bool replaceByPieces(cad::ObjectId id, const QVector<cad::Entity> &pieces);
    // Several replacements and additions as one step of 放弃(U).
    void beginStep();
    void endStep();
    cad::ObjectId addToStep(const cad::Entity &entity);
    // Takes back the last step; false when there is none.
    bool undoStep();
    bool hasSteps() const { return !m_steps.isEmpty(); }

    // The paths of `ids` (all visible objects of the layout when empty), leaving out `except`; with
    // `near`, only those whose extents meet it. Kept between calls while the drawing does not change
    // (the rubber band asks on every move of the mouse).
    QVector<cad::CurvePath> pathsOf(const QVector<cad::ObjectId> &ids, cad::ObjectId except,
                                    const cad::Extents *near = nullptr) const;
    cad::Extents extentsOf(cad::ObjectId id) const;
    // The object's value and its path; false (reported as a failure with `refusal`) for an object that
    // is not a curve with length or is on a locked layer.
    bool curveOf(cad::ObjectId id, const QString &refusal, cad::Entity *value, std::optional<cad::CurvePath> *path);
    // A light copy of an entity for the rubber band (what a pick would take away or add).
    cad::Entity ghost(cad::Entity entity) const;

  private:
    struct Change {
        cad::ObjectId id = cad::kNoObject; // kNoObject: only additions
        cad::Entity before;
        bool erased = false;
        QVector<cad::ObjectId> added;
    };
    struct Step {
        QVector<Change> changes;
    };
    QVector<Step> m_steps;
    bool m_stepOpen = false;

    struct KnownPath {
        cad::ObjectId id;
        cad::Extents box;
        cad::CurvePath path;
    };
    mutable QVector<KnownPath> m_known;
    mutable QVector<cad::ObjectId> m_knownFor;
    mutable quint64 m_knownRevision = 0;
    mutable bool m_knownValid = false;
};

// The parts, one per file.
void registerTrimExtendCommands(CommandDispatcher &dispatcher);
void registerCornerCommands(CommandDispatcher &dispatcher);
void registerBreakJoinCommands(CommandDispatcher &dispatcher);
void registerArrayCommand(CommandDispatcher &dispatcher);
