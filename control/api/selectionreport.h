#pragma once

#include "controldrawing.h"

#include <QObject>
#include <memory>

class HostEvents;

// Reports the properties of the selection to the host ("UserEvent_PropertyDatas"): at once when
// the selection changes, and once per turn of the event loop when a selected object changes.
class SelectionReport : public QObject {
  public:
    SelectionReport(std::shared_ptr<ControlDrawing> drawing, HostEvents &events);

    void report();
    // A change to the drawing (GUI thread): reported after the turn when it touched the selection.
    void noteChange(const cad::ObjectChange &change);

  private:
    std::shared_ptr<ControlDrawing> m_drawing;
    HostEvents &m_events;
    bool m_pending = false;
};
