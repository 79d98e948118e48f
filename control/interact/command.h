#pragma once

#include "entity.h"

#include <QPointF>
#include <QRectF>
#include <QRecursiveMutex>
#include <QString>
#include <QVector>
#include <mutex>

namespace cad {
class Document;
}

// What a running command may ask of the control that runs it (the drawing, the view, the
// command line). Commands are written against this interface, never against the control class.
// The defaults stand for a control without a drawing or view.
class CommandContext {
  public:
    virtual ~CommandContext() = default;

    // The drawing. Read and write it only while holding the lock (a save may read it on a worker).
    virtual std::unique_lock<QRecursiveMutex> drawingLock() { return {}; }
    virtual cad::Document *document() { return nullptr; }
    // Changes whenever another drawing replaces the current one.
    virtual quint64 drawingGeneration() const { return 0; }
    // The layout that new entities go to and that picking looks at.
    virtual cad::ObjectId currentSpace() const { return cad::kNoObject; }

    // The pick-first selection (what was selected before a command started).
    virtual QVector<cad::ObjectId> pickFirst() const { return {}; }
    virtual void setPickFirst(const QVector<cad::ObjectId> &ids) { Q_UNUSED(ids); }

    // A system variable of the control (OSMODE, ORTHOMODE, ...), or `fallback` when it has none.
    virtual int systemVariable(const QString &name, int fallback) const {
        Q_UNUSED(name);
        return fallback;
    }
    // The size of one screen pixel in drawing units, and the half side of the pick box in pixels.
    virtual double pixelSize() const { return 1; }
    virtual int apertureRadius() const { return 5; }
    // Where the cursor is, in drawing units.
    virtual QPointF cursorWorld() const { return {}; }
    // The last point given to any command ("@" input is relative to it).
    virtual QPointF lastPoint() const { return {}; }
    virtual void setLastPoint(const QPointF &point) { Q_UNUSED(point); }
    // The line, arc or polyline a drawing command drew last in this drawing and the point it was
    // drawn to (an arc's Enter goes on from there); id kNoObject when none. Whether it is still
    // there, and where it lies now, is for the caller to see.
    struct DrawnCurve {
        cad::ObjectId id = cad::kNoObject;
        QPointF end;
    };
    virtual DrawnCurve lastDrawnCurve() const { return {}; }
    virtual void setLastDrawnCurve(cad::ObjectId id, const QPointF &end) {
        Q_UNUSED(id);
        Q_UNUSED(end);
    }

    // A line for the command-line history.
    virtual void message(const QString &line) { Q_UNUSED(line); }
    // A history line saying the command could not do what it was asked: input it refuses, an object
    // it cannot change, a change the drawing refused. Shown like any message; a script runner counts it.
    virtual void failure(const QString &line) { message(line); }
    // View changes commands ask for.
    virtual void zoomWindow(const QRectF &world) { Q_UNUSED(world); }
    // The whole drawing in the view; the view before the last zoom or pan (false: none left); the
    // view scaled by `factor` about its centre (2 shows everything twice as large).
    virtual void zoomExtents() {}
    virtual bool zoomPrevious() { return false; }
    virtual void zoomBy(double factor) { Q_UNUSED(factor); }
    virtual void panBy(const QPointF &worldDelta) { Q_UNUSED(worldDelta); }
};

// A command running in the control: a small state machine fed with what the user types.
// start() sets the first prompt, or does all the work of a command that needs no input.
class Command {
  public:
    explicit Command(const QString &name) : m_name(name) {}
    virtual ~Command() = default;
    QString name() const { return m_name; }

    virtual void start() = 0;
    // Text typed while the command runs ("" stands for Enter). False when the command has no use
    // for it: a command name then starts that command instead.
    virtual bool input(const QString &text) {
        Q_UNUSED(text);
        return false;
    }
    // Esc or a new command: the command ends without finishing its work.
    virtual void cancel() { finish(); }
    // The current step asks for a line of text (a text's content, an attribute value): blanks
    // typed are part of it and only Enter ends it.
    virtual bool asksText() const { return false; }
    // Called once when the command has ended (finished or cancelled), before the host hears of it.
    virtual void ended() {}

    bool isFinished() const { return m_finished; }
    QString prompt() const { return m_prompt; }

  protected:
    void finish() { m_finished = true; }
    void setPrompt(const QString &prompt) { m_prompt = prompt; }

  private:
    QString m_name;
    QString m_prompt;
    bool m_finished = false;
};
