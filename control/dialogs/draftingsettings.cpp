/*
 * Pairs object snap bits with check box names in one table, built on the first call.
 */
#include "draftingsettings.h"

const QVector<SnapModeBit> &snapModeBits() {
    static const QVector<SnapModeBit> bits = {
        {1, "checkBox_endpoint"}, {2, "checkBox_midpoint"},  {4, "checkBox_center"},
        {8, "checkBox_node"},     {16, "checkBox_quadrant"}, {32, "checkBox_intersection"},
    };
    return bits;
}
