/*
 * Opens an undo group at the first write of an event loop turn and queues a zero-delay timer that
 * closes it; later writes of the turn find it open.
 */
#include "writegroup.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

void joinWriteGroup(const DrawingRef &drawing, const DrawingAccess &access) {
    if (!access || !QCoreApplication::instance() || QThread::currentThread() != qApp->thread())
        return;
    ControlDrawing &state = access.state();
    if (state.writeGroupOpen && state.writeGroupGeneration == state.generation)
        return;
    // A group left open on a document that was replaced since went with that document.
    access->beginGroup();
    state.writeGroupOpen = true;
    state.writeGroupGeneration = state.generation;
    // Held weakly, so the queued close does not keep a released drawing alive.
    std::weak_ptr<ControlDrawing> weak = drawing.shared();
    QTimer::singleShot(0, qApp, [weak] {
        if (const std::shared_ptr<ControlDrawing> shared = weak.lock())
            closeWriteGroup(*shared);
    });
}

void closeWriteGroup(ControlDrawing &drawing) {
    std::lock_guard<QRecursiveMutex> lock(drawing.mutex);
    if (!drawing.writeGroupOpen)
        return;
    drawing.writeGroupOpen = false;
    // A group opened at generation 4 is not ended at generation 5, whose document never began it.
    if (drawing.generation == drawing.writeGroupGeneration && drawing.document)
        drawing.document->endGroup();
}
