#pragma once

#include "command.h"
#include "inputparser.h"
#include "objectsnap.h"
#include "selectiongesture.h"

#include <QPointF>
#include <QVector>
#include <functional>
#include <optional>

// What a command shows over the drawing with the cursor where it is.
struct CommandPreview {
    QVector<cad::Entity> entities; // rubber band: the entities the step would make now
    bool hasSnap = false;          // an object snap point is under the cursor
    objectsnap::Candidate snap;
    bool hasBand = false; // a selection window is open
    QRectF band;
    bool crossing = false;
};

// The base of the interactive commands: each is a small state machine whose state asks for one
// kind of input (ask...), and whose answers arrive in the on... handlers. Typed text, mouse clicks
// and Enter (typed "", right click) all end up there, after the drafting aids (object snap,
// grid, ortho, polar) have acted on every point.
//
// A modify command, for example:
//   void start() override { askSelection(); }            // uses the pick-first set when there is one
//   void onSelection(const QVector<cad::ObjectId> &ids) override {
//       if (ids.isEmpty()) return finish();
//       m_ids = ids;
//       askPoint(QStringLiteral("指定基点:"));
//   }
//   void onPoint(const QPointF &p) override { ... askPoint(QStringLiteral("指定第二个点:"), p); ... }
//   QVector<cad::Entity> previewAt(const QPointF &p) const override { return moved(m_ids, p); }
// Every change goes through addEntity / replaceEntity / eraseEntity: one undo step per command.
class InteractiveCommand : public Command {
  public:
    InteractiveCommand(const QString &name, CommandContext &context);
    ~InteractiveCommand() override;

    // ---- from the control
    bool input(const QString &text) override;
    void ended() override;
    // Pointer input in drawing units: a left press gives a point or picks, a right press is Enter.
    virtual void pointerPressed(const QPointF &world, Qt::MouseButton button,
                                Qt::KeyboardModifiers modifiers);
    virtual void pointerMoved(const QPointF &world, Qt::MouseButtons buttons);
    virtual void pointerReleased(const QPointF &world, Qt::MouseButton button,
                                 Qt::KeyboardModifiers modifiers);
    // What to paint with the cursor at `world` (snap marker, rubber band, selection window).
    CommandPreview preview(const QPointF &world) const;
    bool asksText() const override { return m_ask == Ask::Text; }
    // The step asks for a point (also a distance or angle given by a point).
    bool wantsPoint() const { return m_ask == Ask::Point || m_ask == Ask::Distance || m_ask == Ask::Angle; }
    // The objects a "选择对象:" step has gathered so far (shown highlighted).
    QVector<cad::ObjectId> pendingSelection() const {
        return m_ask == Ask::Selection ? m_selected : QVector<cad::ObjectId>();
    }

  protected:
    enum class Ask { Nothing, Point, Distance, Angle, Number, Keyword, Selection, Text, Pick };

    // ---- steps: each sets the prompt; options in the prompt's "[label(K)/...]" are accepted.
    // A point; `base` is where the rubber band, ortho, polar and a bare distance start from.
    void askPoint(const QString &prompt, std::optional<QPointF> base = std::nullopt);
    // A point exactly where the cursor is: no snaps, grid, ortho or polar (a point inside a region).
    void askPlainPoint(const QString &prompt);
    // A distance: a number, or a point whose distance from `base` counts.
    void askDistance(const QString &prompt, const QPointF &base);
    // An angle in degrees: a number, or a point whose direction from `base` counts, measured from
    // the direction `zeroDegrees`.
    void askAngle(const QString &prompt, const QPointF &base, double zeroDegrees = 0);
    // A number (an Enter is onEnter, for a default).
    void askNumber(const QString &prompt);
    // Only the prompt's options (an Enter is onEnter, for a default).
    void askKeyword(const QString &prompt);
    // Objects: the pick-first set when there is one (answered at once, so call this last), else
    // picks and windows until Enter. Objects on locked, off or frozen layers are not taken. A pick
    // takes the topmost `wanted` object under the cursor when there is one (windows take all).
    void askSelection(const QString &prompt = QStringLiteral("选择对象:"),
                      std::function<bool(const cad::Entity &)> wanted = {});
    // A line of text, as typed.
    void askText(const QString &prompt);
    // One object picked with a click (no object snap): onPick with the object and where it was
    // picked. Of the objects under the cursor the topmost `wanted` one is taken (a circle beneath a
    // hatch's edge), else the topmost of all. A click that hits nothing says so and asks again.
    void askPick(const QString &prompt, std::function<bool(const cad::Entity &)> wanted = {});
    // Two opposite corners of a box, the second with the box as the rubber band; the pair is
    // onCorners. From there askOppositeCorner asks again for the second (a box refused).
    void askCorners(const QString &firstPrompt, const QString &oppositePrompt);
    void askOppositeCorner();

    // ---- answers
    virtual void onPoint(const QPointF &point) { Q_UNUSED(point); }
    virtual void onValue(double value) { Q_UNUSED(value); }
    virtual void onKeyword(const QString &key) { Q_UNUSED(key); }
    virtual void onEnter() { finish(); }
    virtual void onSelection(const QVector<cad::ObjectId> &ids) {
        Q_UNUSED(ids);
        finish();
    }
    virtual void onText(const QString &text) { Q_UNUSED(text); }
    virtual void onPick(cad::ObjectId id, const QPointF &picked) {
        Q_UNUSED(id);
        Q_UNUSED(picked);
    }
    virtual void onCorners(const QPointF &first, const QPointF &opposite) {
        Q_UNUSED(first);
        Q_UNUSED(opposite);
    }
    // The entities the current step would make with its point at `point` (the same code as the
    // result, so the rubber band shows exactly what a click gives).
    virtual QVector<cad::Entity> previewAt(const QPointF &point) const {
        Q_UNUSED(point);
        return {};
    }

    // ---- helpers
    CommandContext &context() const { return m_context; }
    Ask asking() const { return m_ask; }
    // An entity with the current layer, colour, linetype and lineweight.
    cad::Entity makeEntity(const cad::EntityGeom &geom) const;
    // Changes in this command's undo step; on failure the message goes to the command line.
    cad::ObjectId addEntity(const cad::Entity &entity);
    cad::ObjectId addEntity(const cad::EntityGeom &geom) { return addEntity(makeEntity(geom)); }
    bool replaceEntity(cad::ObjectId id, const cad::Entity &value);
    bool eraseEntity(cad::ObjectId id);
    // Any other change of the drawing in this command's undo step (tables, several objects at once,
    // an object and the block it shows), under the drawing's lock; a refused change reports its message.
    // False when the drawing the command started on is gone or `work` failed.
    bool changeDrawing(const std::function<cad::Status(cad::Document &)> &work);
    // A pointer position after the drafting aids (object snap, else grid; ortho and polar from the
    // step's base), as a click would give it.
    QPointF aided(const QPointF &raw) const { return adjusted(raw, nullptr, nullptr); }
    void message(const QString &line) { m_context.message(line); }
    // What the command could not do (see CommandContext::failure).
    void fail(const QString &line) { m_context.failure(line); }

  private:
    void ask(Ask kind, const QString &prompt, std::optional<QPointF> base);
    // The drafting aids on a pointer position: object snap, else grid; then ortho or polar.
    QPointF adjusted(const QPointF &raw, objectsnap::Candidate *snap, bool *snapped) const;
    void answerPoint(const QPointF &point);
    void answerCorner(const QPointF &point);
    void answerEnter();
    void applySelection(const SelectionGesture::Result &result);
    bool hitsPickable(const QPointF &point) const;
    bool rejected(const QString &text, const QString &why);
    cad::Document *changing();
    void closeGroup();

    CommandContext &m_context;
    Ask m_ask = Ask::Nothing;
    std::optional<QPointF> m_base;
    double m_angleZero = 0; // an angle step's direction of 0 degrees
    bool m_plain = false;   // the point step takes the cursor as it is
    std::function<bool(const cad::Entity &)> m_pickWanted; // what a pick or a selection's pick prefers
    // Set while a corners step is asked (any other step clears it).
    struct CornerStep {
        QString oppositePrompt;
        std::optional<QPointF> first;
    };
    std::optional<CornerStep> m_corners;
    QVector<PromptKeyword> m_keywords;
    QVector<cad::ObjectId> m_selected;
    SelectionGesture m_gesture;
    bool m_groupOpen = false;
    quint64 m_startGeneration = 0;
};
