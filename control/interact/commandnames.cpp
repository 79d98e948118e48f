/*
 * Holds the fixed list of command names and maps a name in any case to the list's own spelling.
 * Both functions work on one list, built once and shared by reference, so the order and spelling
 * seen by the lookup here and by the resolver's table are the same.
 */
#include "commandnames.h"

const QStringList &engineCommandNames() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Order matters: where two names shorten to one key, the resolver keeps the earlier.
    static const QStringList names = {
        "Vx_New", "OpenDwg", "Vx_Import", "SaveDwg", "SaveAsDwg", "ExportPdf", "_ExportJpg", "Vx_Export",
        "Plot", "Re", "ZoomR", "ZoomP", "WindowZoom", "ZoomE", "P", "Vx_Plan", "DsViewer", "MagnifyingGlass",
        "_ViewColor", "_ShowLineWeight", "_DrawModle", "VxFullScreen", "Vx_Ucs", "Redo", "U", "Vx_CutClip",
        "Vx_CopyClip", "Vx_CopyBaseClip", "Vx_PasteClip", "Pasteori", "_Erase", "_VxMeasurementDistance",
        "Vx_DrawOrderTopmost", "Vx_DrawOrderButtomost", "Vx_DrawOrderTop", "Vx_DrawOrderButtom",
        "VxLayerManager", "_OpenAllLayer", "_SelOffLayer", "Vx_Color", "Vx_Linetype", "Vx_LWeight", "Vx_Style",
        "Vx_Dimstyle", "Vx_ddptype", "Vx_SetAppDialog", "Vx_FeatureMatch", "Vx_Line", "Vx_Pline", "Vx_Polygon",
        "Vx_Rectang", "Vx_Arc", "Vx_Circle", "_DrawEllipse", "_DrawEllipseArc", "_DrawSpline", "_DrawPoint",
        "divide", "measure", "Vx_Block", "Vx_Insert", "Vx_InsertBlockFromDWG", "_DrawText", "VxPE_DrawMText",
        "Vx_Hatch", "_InsertImage", "_DrawRotatedDimension", "_DrawAlignedDimension", "_DrawRadialDimension",
        "_DrawDiametricDimension", "_Draw2LineAngularDimension", "_ObliqueDimension", "VxET_DrawComment",
        "VxET_DrawStamp", "Vx_CircleCenterDiam", "Vx_CircleTwoPoint", "Vx_CircleThreePoint",
        "Vx_CircleTowTangentPoint", "Vx_ArcStartCenterPt", "Vx_ArcStartCenterAngle", "Vx_ArcStartCenterLength",
        "Vx_StartPointAngle", "Vx_StartPointDirection", "Vx_StartPointRadius", "Vx_ArcCenterStartPt",
        "Vx_ArcCenterStartAngle", "Vx_ArcCenterStartLength", "Vx_Properties", "Vx_QuickSelect", "_Copy",
        "_Mirror", "Vx_Offset", "Vx_Array", "_Move", "_Rotation", "_Scale", "Vx_Trim", "Vx_Extend",
        "Vx_Chamfer", "Vx_Fillet", "_SampleCurve", "Vx_Explode", "Vx_Break", "Vx_Join", "Vx_AddReviewMark",
        "Vx_DrawLeadMark", "Vx_PolygonalMark", "Vx_CurveRangeMark", "Vx_FreeDraw", "Vx_EditReviewMark",
        "Vx_InquireReviewMark", "Vx_PutMark", "Vx_DeleteMark", "Vx_ZoomInMark", "Vx_ZoomOutMark",
        "Vx_BlackAndwhiteDisplay", "Vx_ColorDisplay", "_Revcloud", "ET_Pencil", "ET_Arrow", "ET_CoorDinate",
        "ET_CircleMark", "ET_MatrixMark", "OpenOrCloseLayer",
    };
    return names;
}

QString canonicalCommandName(const QString &name) {
    // Only outer blanks and case are forgiven; prefixes count. " vx_line " gives "Vx_Line", while
    // "line" matches nothing here and is left to resolveCommandName().
    const QString wanted = name.trimmed();
    for (const QString &known : engineCommandNames()) {
        if (known.compare(wanted, Qt::CaseInsensitive) == 0)
            return known;
    }
    // Empty input ends here too, as the list has no empty name; callers test isEmpty() for
    // "unknown".
    return QString();
}
