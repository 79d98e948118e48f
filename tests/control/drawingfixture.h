#pragma once

#include <QString>

// Drawings for the control's tests, written with ezdxf (Debian's python3) at test time.
namespace DrawingFixture {

// Layers in this table order: "0"; "Defpoints" (ezdxf adds it); "Walls" true colour (10, 20, 30); "Hidden"
// index 3, off; "Frozen" index 4, frozen; "Locked" index 5, locked; "VxDimLayer" index 2; "图层一" index 6.
// Model space: a LINE on Walls, a CIRCLE (colour 1) on 0, a TEXT "标注" on VxDimLayer.
// Layouts: Model, Layout1. Returns "" on success, else the error.
QString writeLayered(const QString &path);
// A small valid drawing with one line on layer "Other" (to tell it from the layered one).
QString writeOther(const QString &path);

} // namespace DrawingFixture
