#pragma once

#include "controldrawing.h"
#include "controlvariables.h"

#include <memory>

namespace cad {
class DrawingView;
}

// The system variables a host reads and writes by name: the drawing aids the control keeps for
// itself, and the few that live in the drawing file. Unknown names and values out of range fail.
class HostVariables {
  public:
    HostVariables(std::shared_ptr<ControlDrawing> drawing, cad::DrawingView *view);

    bool getLong(const QString &name, int &value) const;
    bool setLong(const QString &name, int value);
    bool getString(const QString &name, QString &value) const;
    bool setString(const QString &name, const QString &value);
    // One of the control's own variables, or `fallback` when it has none of that name.
    int controlVariable(const QString &name, int fallback) const;

  private:
    void showLineweightsIfNamed(const QString &name, bool on);

    std::shared_ptr<ControlDrawing> m_drawing;
    cad::DrawingView *m_view;
    ControlVariables m_variables;
};
