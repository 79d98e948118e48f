/*
 * Maps an edge code to a cursor by searching a fixed table from the top and stopping at the first
 * match. Several codes share a shape, such as 33 with 1 and 31 with 3.
 */
#include "cursorshapeforregion.h"

#include <QWidget>

namespace {
struct RegionCursor {
    int code;
    Qt::CursorShape shape;
};

constexpr RegionCursor kRegionCursors[] = {
    {1, Qt::SizeFDiagCursor}, {33, Qt::SizeFDiagCursor}, {2, Qt::SizeVerCursor},
    {32, Qt::SizeVerCursor},  {3, Qt::SizeBDiagCursor},  {31, Qt::SizeBDiagCursor},
    {4, Qt::SizeHorCursor},   {5, Qt::SizeHorCursor},    {22, Qt::ArrowCursor},
};
} // namespace

void CursorShapeForRegion(QWidget *widget, int curPos) {
    if (!widget)
        return;
    for (const RegionCursor &entry : kRegionCursors) {
        if (entry.code == curPos) {
            widget->setCursor(entry.shape);
            return;
        }
    }
}
