/*
 * Turns an event's positional items into a typed struct. Each reader checks the count before it
 * reads an item, so a short buffer gives nullopt, not a half-filled result; surplus items are
 * ignored.
 */
#include "controlevents.h"

namespace {
constexpr int kCommandLineItems = 3;
constexpr int kPropertyItems = 8;

// Colour kinds with a fixed index; kind 4 carries its own index in item 1.
struct ColourKind {
    int kind;
    int index;
};
const ColourKind kFixedIndexKinds[] = {
    {1, 256}, // by layer
    {2, 0},   // by block
};
constexpr int kIndexColourKind = 4;
} // namespace

std::optional<CommandLineInfo> readCommandLineInfo(const EventItems &items) {
    if (items.count < kCommandLineItems)
        return std::nullopt;
    CommandLineInfo info;
    info.line = items.atString(0);
    // Replaces each occurrence, not just a leading one: "Vx_Line" becomes "_Line" wherever it
    // stands in the history.
    info.history = items.atString(1).replace(QStringLiteral("Vx_"), QStringLiteral("_"));
    info.prompt = items.atString(2);
    return info;
}

std::optional<PropertyReport> readPropertyReport(const EventItems &items) {
    if (items.count < kPropertyItems)
        return std::nullopt;
    PropertyReport report;
    const int kind = items.atLong(0);
    for (const ColourKind &fixed : kFixedIndexKinds) {
        if (fixed.kind == kind) {
            report.isIndex = true;
            report.indexValue = fixed.index;
        }
    }
    // Item 1 is read for this kind only; the others take their index from the table or keep -1.
    if (kind == kIndexColourKind) {
        report.isIndex = true;
        report.indexValue = items.atLong(1);
    }
    // Read whatever the kind, so an index colour's report carries these three values too.
    report.red = items.atLong(2);
    report.green = items.atLong(3);
    report.blue = items.atLong(4);
    report.layer = items.atString(5);
    report.lineType = items.atString(6);
    report.lineWidth = items.atString(7);
    return report;
}
