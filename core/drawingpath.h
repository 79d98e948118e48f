#pragma once

#include "fileparam.h"

#include <QString>

// Where a drawing view's local saves go. A view is bound to the drawing file (.dwg or .dxf) it
// was opened from or last saved to, by that file's real absolute path; a save writes exactly
// that file. New and cloud drawings, pictures and files that failed to open are not bound: their
// save asks for a path.

// True for a .dwg or .dxf name, in any case.
bool isDrawingFile(const QString &path);

// The file a local save writes without asking, or "" when it must ask.
QString boundDrawingPath(const FileParam &record);

// A chosen save path made whole: absolute, and a name without a drawing suffix gets the suffix of
// the chosen filter ("DXF 图纸(*.dxf)" gives .dxf; DWG when the filter names none). "" stays "".
QString completeSavePath(const QString &chosen, const QString &selectedFilter);

// Binds the record to a drawing file: its name up to the first dot, its absolute folder, its
// suffix, and the path itself, which later saves write. Source, ids and cloud fields stay.
void bindRecordToFile(FileParam &record, const QString &path);

// The record of a local file as it is opened: source 1, bound when it is a drawing file.
FileParam localDrawingRecord(const QString &path);

// The file dialogs' filters. Opening starts on every drawing, so a DXF just saved is listed;
// saving starts on DXF, the content the engine writes under either suffix.
QString drawingOpenFilter();
QString drawingSaveFilter();

// Where the save dialog starts for the record: its folder and name when it has them.
QString saveDialogStart(const FileParam &record);
