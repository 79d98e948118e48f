#include "commandtable.h"

namespace {
constexpr bool C = false; // a command string
constexpr bool T = true;  // a system variable to toggle

// Indexed by code. The spellings are the control's own ("_DrawModle", "Vx_CircleTowTangentPoint").
constexpr CommandCode kCommands[] = {
    {"Vx_New", C},                    {"OpenDwg", C},                 {"Vx_Import", C},
    {"SaveDwg", C},                   {"SaveAsDwg", C},               {"ExportPdf", C},
    {"_ExportJpg", C},                {"Vx_Export", C},               {"Plot", C},
    {"Re", C},                        {"ZoomR", C},                   {"ZoomP", C},                    // 9-11
    {"WindowZoom", C},                {"ZoomE", C},                   {"P", C},                        // 12-14
    {"Vx_Plan", C},                   {"DsViewer", C},                {"MagnifyingGlass", C},          // 15-17
    {"_ViewColor", C},                {"_ShowLineWeight", C},         {"_DrawModle", C},               // 18-20
    {"VxFullScreen", C},              {"Vx_Ucs", C},                  {"Redo", C},                     // 21-23
    {"U", C},                         {"Vx_CutClip", C},              {"Vx_CopyClip", C},              // 24-26
    {"Vx_CopyBaseClip", C},           {"Vx_PasteClip", C},            {"Pasteori", C},                 // 27-29
    {"_Erase", C},                    {"_VxMeasurementDistance", C},  {"Vx_DrawOrderTopmost", C},      // 30-32
    {"Vx_DrawOrderButtomost", C},     {"Vx_DrawOrderTop", C},         {"Vx_DrawOrderButtom", C},       // 33-35
    {"VxLayerManager", C},            {"_OpenAllLayer", C},           {"_SelOffLayer", C},             // 36-38
    {"Vx_Color", C},                  {"Vx_Linetype", C},             {"Vx_LWeight", C},               // 39-41
    {"Vx_Style", C},                  {"Vx_Dimstyle", C},             {"Vx_ddptype", C},               // 42-44
    {"Vx_SetAppDialog", C},           {"Vx_FeatureMatch", C},         {"Vx_Line", C},                  // 45-47
    {"Vx_Pline", C},                  {"Vx_Polygon", C},              {"Vx_Rectang", C},               // 48-50
    {"Vx_Arc", C},                    {"Vx_Circle", C},               {"_DrawEllipse", C},             // 51-53
    {"_DrawEllipseArc", C},           {"_DrawSpline", C},             {"_DrawPoint", C},               // 54-56
    {"divide", C},                    {"measure", C},                 {"Vx_Block", C},                 // 57-59
    {"Vx_Insert", C},                 {"Vx_InsertBlockFromDWG", C},   {"_DrawText", C},                // 60-62
    {"VxPE_DrawMText", C},            {"Vx_Hatch", C},                {"_InsertImage", C},             // 63-65
    {"_DrawRotatedDimension", C},     {"_DrawAlignedDimension", C},   {"_DrawRadialDimension", C},     // 66-68
    {"_DrawDiametricDimension", C},   {"_Draw2LineAngularDimension", C}, {"_ObliqueDimension", C},     // 69-71
    {"VxET_DrawComment", C},          {"VxET_DrawStamp", C},          {"Vx_CircleCenterDiam", C},      // 72-74
    {"Vx_CircleTwoPoint", C},         {"Vx_CircleThreePoint", C},     {"Vx_CircleTowTangentPoint", C}, // 75-77
    {"Vx_ArcStartCenterPt", C},       {"Vx_ArcStartCenterAngle", C},  {"Vx_ArcStartCenterLength", C},  // 78-80
    {"Vx_StartPointAngle", C},        {"Vx_StartPointDirection", C},  {"Vx_StartPointRadius", C},      // 81-83
    {"Vx_ArcCenterStartPt", C},       {"Vx_ArcCenterStartAngle", C},  {"Vx_ArcCenterStartLength", C},  // 84-86
    {"Vx_Properties", C},             {"Vx_QuickSelect", C},          {"_Copy", C},                    // 87-89
    {"_Mirror", C},                   {"Vx_Offset", C},               {"Vx_Array", C},                 // 90-92
    {"_Move", C},                     {"_Rotation", C},               {"_Scale", C},                   // 93-95
    {"Vx_Trim", C},                   {"Vx_Extend", C},               {"Vx_Chamfer", C},               // 96-98
    {"Vx_Fillet", C},                 {"_SampleCurve", C},            {"Vx_Explode", C},               // 99-101
    {"Vx_Break", C},                  {"Vx_Join", C},                 {"Vx_AddReviewMark", C},         // 102-104
    {"Vx_DrawLeadMark", C},           {"Vx_PolygonalMark", C},        {"Vx_CurveRangeMark", C},        // 105-107
    {"Vx_FreeDraw", C},               {"Vx_EditReviewMark", C},       {"Vx_InquireReviewMark", C},     // 108-110
    {"Vx_PutMark", C},                {"Vx_DeleteMark", C},           {"Vx_ZoomInMark", C},            // 111-113
    {"Vx_ZoomOutMark", C},            {"Vx_BlackAndwhiteDisplay", C}, {"Vx_ColorDisplay", C},          // 114-116
    {"GRIDMODE", T},                  {"ORTHOMODE", T},               {"Vx_SetPoloarTracee", T},       // 117-119
    {"OSMODE", T},                    {"DYNTRACE", T},                {"DYNINPUT", T},                 // 120-122
    {"LWDISPLAY", T},                 {"VxLayerManager", T},          {"_Revcloud", C},                // 123-125
    {"ET_Pencil", C},                 {"ET_Arrow", C},                {"ET_CoorDinate", C},            // 126-128
    {"ET_CircleMark", C},             {"ET_MatrixMark", C},           {"OpenOrCloseLayer", C},         // 129-131
};
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == kLastCommandCode + 1, "one entry per code");
} // namespace

const CommandCode *commandForCode(int code) {
    if (code < kFirstCommandCode || code > kLastCommandCode)
        return nullptr;
    return &kCommands[code];
}
