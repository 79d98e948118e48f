#include "fileparam.h"

#include <QtGlobal>

// Out of line so that every user of FileParam links this file, and with it the registration
// below: the open-from-cloud dialog hands a record to the main window through a queued signal.
FileParam::FileParam() = default;

static void registerFileParamMetaType() { qRegisterMetaType<FileParam>("FileParam"); }
Q_CONSTRUCTOR_FUNCTION(registerFileParamMetaType)
