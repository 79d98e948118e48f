#pragma once

class CommandDispatcher;
class ControlCommandLine;
class ControlSettings;
class DocumentDisplay;
class HostVariables;
class QPainter;
struct InputState;
namespace cad {
class DrawingView;
class ViewTransform;
} // namespace cad

// What the view paints over the drawing for input: the running command's preview, the selection
// window, the snap marker, and the tips (the cursor's coordinates, dynamic input).
class InputOverlay {
  public:
    struct Parts {
        cad::DrawingView *view;
        const DocumentDisplay &display;
        const CommandDispatcher &commands;
        const InputState &state;
        const ControlCommandLine &commandLine;
        const ControlSettings &settings;
        const HostVariables &variables;
    };
    explicit InputOverlay(const Parts &parts) : m_parts(parts) {}

    void paint(QPainter &painter, const cad::ViewTransform &view) const;

  private:
    Parts m_parts;
};
