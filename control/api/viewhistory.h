#pragma once

#include "viewtransform.h"

#include <QElapsedTimer>
#include <QObject>
#include <QVector>

namespace cad {
class DrawingView;
}

// The views a drawing view showed before, for "zoom previous". Changes in quick succession (a pan,
// turns of the wheel) make one step; a zoom command starts a step of its own.
class ViewHistory : public QObject {
    Q_OBJECT
  public:
    ViewHistory(cad::DrawingView *view, QObject *parent);

    // The next change of the view is a step of its own.
    void startStep();
    // Shows the view before the last step; false when there is none.
    bool back();
    // Forgets the steps (another drawing is shown).
    void clear();

  private:
    void viewChanged();

    cad::DrawingView *m_view;
    cad::ViewTransform m_shown;
    QVector<cad::ViewTransform> m_steps;
    QElapsedTimer m_lastChange;
    bool m_newStep = true;
    bool m_restoring = false;
};
