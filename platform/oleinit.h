#pragma once

// The GUI thread's OLE initialisation before the control's objects are created. The control
// here is loaded straight from its module (ModuleLoader), which needs no such set-up, so this
// does nothing; it keeps start-up's order visible.
inline void initialiseOle() {}
