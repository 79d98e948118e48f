#pragma once

// The CAD control's events, in the control's own signatures. The engine's control raises them,
// and the host's widget raises them again as its own signals: the host connects them by their
// signature text, so both declare them from this one list (`signals:` followed by the macro).
// A header only, for the engine module and the program alike.
//
// VxKeyText carries the characters a key typed in the view, after its VxKeyDown.
#define TW_ENGINE_EVENT_SIGNALS                                                                   \
    void InitComplete();                                                                          \
    void CustomEvent(QString name);                                                               \
    void ObjectModifyed(qlonglong id, bool erased);                                               \
    void VxKeyDown(int key, int &result);                                                         \
    void VxKeyText(QString text);                                                                 \
    void OpenFileComplete();                                                                      \
    void CommandEnded(QString name);                                                              \
    void SetTipCoord(QString text, double x, double y, double z);
