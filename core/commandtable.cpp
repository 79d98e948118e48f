/*
 * Maps a numeric command code to the text the control expects and to a flag telling whether that
 * text is run or toggled. The code is the row's position in a constant array, so a lookup is a
 * range check and one index, with no search. Callers outside reach the array through
 * commandForCode. They have to test the result for null and then read togglesVariable before using
 * name, because the spelling alone does not tell the two kinds apart.
 */
#include "commandtable.h"

namespace {
// The unnamed namespace keeps a name this short out of other source files. It has to be constexpr
// because the constexpr table below is initialised from it.
constexpr bool C = false; // a command string
// The flag decides, not the spelling: code 119, "Vx_SetPoloarTracee", is a toggle although many
// command strings share its prefix. "VxLayerManager" stands in the table twice, as a command at
// code 36 and as a toggle at code 124, so a name cannot be turned back into a single code.
constexpr bool T = true;  // a system variable to toggle

// Indexed by code. The spellings are the control's own ("_DrawModle", "Vx_CircleTowTangentPoint").
constexpr CommandCode kCommands[] = {
    {"Vx_New", C},                     // 0
    {"OpenDwg", C},                    // 1
    {"Vx_Import", C},                  // 2
    {"SaveDwg", C},                    // 3
    {"SaveAsDwg", C},                  // 4
    {"ExportPdf", C},                  // 5
    {"_ExportJpg", C},                 // 6
    {"Vx_Export", C},                  // 7
    {"Plot", C},                       // 8
    {"Re", C},                         // 9
    {"ZoomR", C},                      // 10
    {"ZoomP", C},                      // 11
    {"WindowZoom", C},                 // 12
    {"ZoomE", C},                      // 13
    {"P", C},                          // 14
    {"Vx_Plan", C},                    // 15
    {"DsViewer", C},                   // 16
    {"MagnifyingGlass", C},            // 17
    {"_ViewColor", C},                 // 18
    {"_ShowLineWeight", C},            // 19
    {"_DrawModle", C},                 // 20
    {"VxFullScreen", C},               // 21
    {"Vx_Ucs", C},                     // 22
    {"Redo", C},                       // 23
    {"U", C},                          // 24
    {"Vx_CutClip", C},                 // 25
    {"Vx_CopyClip", C},                // 26
    {"Vx_CopyBaseClip", C},            // 27
    {"Vx_PasteClip", C},               // 28
    {"Pasteori", C},                   // 29
    {"_Erase", C},                     // 30
    {"_VxMeasurementDistance", C},     // 31
    {"Vx_DrawOrderTopmost", C},        // 32
    {"Vx_DrawOrderButtomost", C},      // 33
    {"Vx_DrawOrderTop", C},            // 34
    {"Vx_DrawOrderButtom", C},         // 35
    {"VxLayerManager", C},             // 36
    {"_OpenAllLayer", C},              // 37
    {"_SelOffLayer", C},               // 38
    {"Vx_Color", C},                   // 39
    {"Vx_Linetype", C},                // 40
    {"Vx_LWeight", C},                 // 41
    {"Vx_Style", C},                   // 42
    {"Vx_Dimstyle", C},                // 43
    {"Vx_ddptype", C},                 // 44
    {"Vx_SetAppDialog", C},            // 45
    {"Vx_FeatureMatch", C},            // 46
    {"Vx_Line", C},                    // 47
    {"Vx_Pline", C},                   // 48
    {"Vx_Polygon", C},                 // 49
    {"Vx_Rectang", C},                 // 50
    {"Vx_Arc", C},                     // 51
    {"Vx_Circle", C},                  // 52
    {"_DrawEllipse", C},               // 53
    {"_DrawEllipseArc", C},            // 54
    {"_DrawSpline", C},                // 55
    {"_DrawPoint", C},                 // 56
    {"divide", C},                     // 57
    {"measure", C},                    // 58
    {"Vx_Block", C},                   // 59
    {"Vx_Insert", C},                  // 60
    {"Vx_InsertBlockFromDWG", C},      // 61
    {"_DrawText", C},                  // 62
    {"VxPE_DrawMText", C},             // 63
    {"Vx_Hatch", C},                   // 64
    {"_InsertImage", C},               // 65
    {"_DrawRotatedDimension", C},      // 66
    {"_DrawAlignedDimension", C},      // 67
    {"_DrawRadialDimension", C},       // 68
    {"_DrawDiametricDimension", C},    // 69
    {"_Draw2LineAngularDimension", C}, // 70
    {"_ObliqueDimension", C},          // 71
    {"VxET_DrawComment", C},           // 72
    {"VxET_DrawStamp", C},             // 73
    {"Vx_CircleCenterDiam", C},        // 74
    {"Vx_CircleTwoPoint", C},          // 75
    {"Vx_CircleThreePoint", C},        // 76
    {"Vx_CircleTowTangentPoint", C},   // 77
    {"Vx_ArcStartCenterPt", C},        // 78
    {"Vx_ArcStartCenterAngle", C},     // 79
    {"Vx_ArcStartCenterLength", C},    // 80
    {"Vx_StartPointAngle", C},         // 81
    {"Vx_StartPointDirection", C},     // 82
    {"Vx_StartPointRadius", C},        // 83
    {"Vx_ArcCenterStartPt", C},        // 84
    {"Vx_ArcCenterStartAngle", C},     // 85
    {"Vx_ArcCenterStartLength", C},    // 86
    {"Vx_Properties", C},              // 87
    {"Vx_QuickSelect", C},             // 88
    {"_Copy", C},                      // 89
    {"_Mirror", C},                    // 90
    {"Vx_Offset", C},                  // 91
    {"Vx_Array", C},                   // 92
    {"_Move", C},                      // 93
    {"_Rotation", C},                  // 94
    {"_Scale", C},                     // 95
    {"Vx_Trim", C},                    // 96
    {"Vx_Extend", C},                  // 97
    {"Vx_Chamfer", C},                 // 98
    {"Vx_Fillet", C},                  // 99
    {"_SampleCurve", C},               // 100
    {"Vx_Explode", C},                 // 101
    {"Vx_Break", C},                   // 102
    {"Vx_Join", C},                    // 103
    {"Vx_AddReviewMark", C},           // 104
    {"Vx_DrawLeadMark", C},            // 105
    {"Vx_PolygonalMark", C},           // 106
    {"Vx_CurveRangeMark", C},          // 107
    {"Vx_FreeDraw", C},                // 108
    {"Vx_EditReviewMark", C},          // 109
    {"Vx_InquireReviewMark", C},       // 110
    {"Vx_PutMark", C},                 // 111
    {"Vx_DeleteMark", C},              // 112
    {"Vx_ZoomInMark", C},              // 113
    {"Vx_ZoomOutMark", C},             // 114
    {"Vx_BlackAndwhiteDisplay", C},    // 115
    {"Vx_ColorDisplay", C},            // 116
    {"GRIDMODE", T},                   // 117
    {"ORTHOMODE", T},                  // 118
    {"Vx_SetPoloarTracee", T},         // 119
    {"OSMODE", T},                     // 120
    {"DYNTRACE", T},                   // 121
    {"DYNINPUT", T},                   // 122
    {"LWDISPLAY", T},                  // 123
    {"VxLayerManager", T},             // 124
    {"_Revcloud", C},                  // 125
    {"ET_Pencil", C},                  // 126
    {"ET_Arrow", C},                   // 127
    {"ET_CoorDinate", C},              // 128
    {"ET_CircleMark", C},              // 129
    {"ET_MatrixMark", C},              // 130
    {"OpenOrCloseLayer", C},           // 131
};
// The array takes its size from its rows, so a missing or surplus row stops the build here: codes
// 0 to 131 need 131 + 1 = 132 rows. Only the number is checked, not the order or the codes noted
// beside the rows. A row inserted at 20, with kLastCommandCode raised to 132, would still compile
// but move "GRIDMODE" from 117 to 118, so a new command belongs at the end.
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == kLastCommandCode + 1, "one entry per code");
} // namespace

// The result points into the constant array, which lives as long as the program, so a caller may
// keep it and must not delete it.
const CommandCode *commandForCode(int code) {
    // Both bounds are valid codes: 0 gives "Vx_New" and 131 gives "OpenOrCloseLayer", while -1 and
    // 132 give null instead of reading outside the array.
    if (code < kFirstCommandCode || code > kLastCommandCode)
        return nullptr;
    // The code serves as the index without an offset because kFirstCommandCode is 0; another first
    // code would have to be subtracted here and in the row count check.
    return &kCommands[code];
}
