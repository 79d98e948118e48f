#pragma once

#include <QString>

#include <functional>
#include <optional>

// What the drawing view reads from the control's custom events. The parameters come as a result
// buffer whose items are read by position, as integers or as texts.

struct EventItems {
    int count = 0;
    std::function<int(int)> atLong;
    std::function<QString(int)> atString;
};

// "Vx_CommandLineInformation": the command line's text, the history and the prompt. The history
// shows the control's "Vx_" command prefix as a lone "_". None with fewer than 3 items.
struct CommandLineInfo {
    QString line;
    QString history;
    QString prompt;
};
std::optional<CommandLineInfo> readCommandLineInfo(const EventItems &items);

// "UserEvent_PropertyDatas": the properties of the selected objects. The colour kind gives the
// colour index as the properties panel shows it: by layer 256, by block 0, an index colour its
// index; any other kind is a true colour (no index, -1). None with fewer than 8 items.
struct PropertyReport {
    bool isIndex = false;
    int indexValue = -1;
    int red = 0;
    int green = 0;
    int blue = 0;
    QString layer;
    QString lineType;
    QString lineWidth;
};
std::optional<PropertyReport> readPropertyReport(const EventItems &items);
