#pragma once

#include "document.h"

#include <QRecursiveMutex>
#include <QVector>
#include <memory>
#include <mutex>

// The drawing a control holds, shared with the objects it hands out (layer records, entities,
// selection sets). The control replaces the document when a file opens; objects made for the
// old one then find it gone and answer "invalid" instead of touching the new drawing.
//
// Every access goes through the mutex: opening and saving run on a pool worker.
struct ControlDrawing {
    QRecursiveMutex mutex;
    std::shared_ptr<cad::Document> document;
    quint64 generation = 0;           // bumped whenever the document is replaced
    QVector<cad::ObjectId> selection; // the pick-first selection, in the order it was made
    bool writeGroupOpen = false;      // object-model writes of this turn share an undo group
    quint64 writeGroupGeneration = 0; // the document generation that group was opened on
};

// Locked access to one generation of a control's drawing; empty when it is gone.
class DrawingAccess {
  public:
    DrawingAccess() = default;
    DrawingAccess(std::shared_ptr<ControlDrawing> drawing, quint64 generation);
    explicit operator bool() const { return m_document != nullptr; }
    cad::Document *operator->() const { return m_document; }
    cad::Document &document() const { return *m_document; }
    ControlDrawing &state() const { return *m_drawing; }

  private:
    std::shared_ptr<ControlDrawing> m_drawing;
    std::unique_lock<QRecursiveMutex> m_lock;
    cad::Document *m_document = nullptr;
};

// What an object of the control keeps: its drawing, weakly, and the generation it was made for.
class DrawingRef {
  public:
    DrawingRef() = default;
    explicit DrawingRef(const std::shared_ptr<ControlDrawing> &drawing);
    DrawingAccess access() const;
    std::shared_ptr<ControlDrawing> shared() const { return m_drawing.lock(); }

  private:
    std::weak_ptr<ControlDrawing> m_drawing;
    quint64 m_generation = 0;
};
