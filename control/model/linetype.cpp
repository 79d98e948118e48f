/*
 * Defines the built-in linetypes and finds them by name, and measures how long a dash pattern runs
 * before it repeats.
 */
#include "linetype.h"

#include <cmath>

namespace cad {

// Gaps are stored negative, so a plain sum would cancel dashes against them: CENTER gives 1.25 +
// 0.25 + 0.25 + 0.25 = 2. A continuous line gives 0, and so would a pattern of zeros, so check
// before dividing by it.
double Linetype::patternLength() const {
    double total = 0;
    for (double d : dashes)
        total += std::abs(d);
    return total;
}

// The table is built once and handed out by reference, so pointers from standardLinetype stay
// valid. Entries hold dashes only and leave elements null: HOT_WATER is a 0.5 dash and a 0.4 gap,
// its letters appearing just in the description. Dots in the ISO entries are short 0.5 dashes,
// while DOT and DASHDOT use a true 0.
const QVector<Linetype> &standardLinetypes() {
    // Imperial patterns in drawing units; the ISO set in millimetres at pen width 1.00.
    static const QVector<Linetype> table = {
        {"Continuous", "Solid line", {}},
        {"ACAD_ISO02W100", "ISO dash __ __ __", {12, -3}},
        {"ACAD_ISO03W100", "ISO dash space __    __", {12, -18}},
        {"ACAD_ISO04W100", "ISO long-dash dot ____ .", {24, -3, 0.5, -3}},
        {"ACAD_ISO05W100", "ISO long-dash double-dot ____ ..", {24, -3, 0.5, -3, 0.5, -3}},
        {"ACAD_ISO06W100", "ISO long-dash triple-dot ____ ...", {24, -3, 0.5, -3, 0.5, -3, 0.5, -3}},
        {"ACAD_ISO07W100", "ISO dot . . . .", {0.5, -3}},
        {"ACAD_ISO08W100", "ISO long-dash short-dash ____ __", {24, -3, 6, -3}},
        {"ACAD_ISO09W100", "ISO long-dash double-short-dash ____ __ __", {24, -3, 6, -3, 6, -3}},
        {"ACAD_ISO10W100", "ISO dash dot __ . __ .", {12, -3, 0.5, -3}},
        {"ACAD_ISO11W100", "ISO double-dash dot __ __ .", {12, -3, 12, -3, 0.5, -3}},
        {"ACAD_ISO12W100", "ISO dash double-dot __ . .", {12, -3, 0.5, -3, 0.5, -3}},
        {"ACAD_ISO13W100", "ISO double-dash double-dot __ __ . .", {12, -3, 12, -3, 0.5, -3, 0.5, -3}},
        {"ACAD_ISO14W100", "ISO dash triple-dot __ . . .", {12, -3, 0.5, -3, 0.5, -3, 0.5, -3}},
        {"ACAD_ISO15W100", "ISO double-dash triple-dot __ __ . . .", {12, -3, 12, -3, 0.5, -3, 0.5, -3, 0.5, -3}},
        {"BORDER", "Border __ __ . __ __ .", {0.5, -0.25, 0.5, -0.25, 0, -0.25}},
        {"CENTER", "Center ____ _ ____ _", {1.25, -0.25, 0.25, -0.25}},
        {"DASHDOT", "Dash dot __ . __ .", {0.5, -0.25, 0, -0.25}},
        {"DASHED", "Dashed __ __ __", {0.5, -0.25}},
        {"DIVIDE", "Divide ____ . . ____", {0.5, -0.25, 0, -0.25, 0, -0.25}},
        {"DOT", "Dot . . . .", {0, -0.25}},
        {"FENCELIN1", "Fenceline ----0-----0----", {1, -0.25, 0, -0.25}},
        {"HIDDEN", "Hidden __ __ __", {0.25, -0.125}},
        {"HOT_WATER", "Hot water supply ---- HW ----", {0.5, -0.4}},
        {"PHANTOM", "Phantom ______  __  __", {1.25, -0.25, 0.25, -0.25, 0.25, -0.25}},
    };
    return table;
}

// The name must match in full apart from case; blanks around it are not trimmed. ByLayer and
// ByBlock are not in the table and give null.
const Linetype *standardLinetype(const QString &name) {
    for (const Linetype &lt : standardLinetypes()) {
        if (lt.name.compare(name, Qt::CaseInsensitive) == 0)
            return &lt;
    }
    return nullptr;
}

bool isByLayerOrByBlock(const QString &linetypeName) {
    return linetypeName.compare(QLatin1String("ByLayer"), Qt::CaseInsensitive) == 0 ||
           linetypeName.compare(QLatin1String("ByBlock"), Qt::CaseInsensitive) == 0;
}

} // namespace cad
