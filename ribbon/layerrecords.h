#pragma once

#include "layerproperty.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ZoDivoZLib {
class IVxDrawLayerTableRecord;
}

// The layer table of the current control's drawing. Every call reads the control afresh.

// The record of the layer `name` (erased layers are not found), reached through the drawing's
// database so that writes to it take effect; null when the drawing has no such layer. The caller
// owns the record.
std::unique_ptr<ZoDivoZLib::IVxDrawLayerTableRecord> GetLayerRecordByName(const QString &name);

// Calls `visit` for each record in table order until it answers true; a record may come as null.
void forEachLayerRecord(std::function<bool(ZoDivoZLib::IVxDrawLayerTableRecord *)> visit);

// The record as the panels show it; nothing for a null record.
std::optional<LayerProperty> layerPropertyOf(ZoDivoZLib::IVxDrawLayerTableRecord *record);
