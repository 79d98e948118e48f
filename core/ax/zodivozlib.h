#pragma once

#include "qaxobject.h"
#include "qaxwidget.h"

#include <QColor>
#include <QString>

// Typed proxies of the CAD control's classes and interfaces over the container's dispatch.
// Every member is one call through QAxBase, so it shows in the call observer like any other.
//
// Lifetime: an object a member returns is a child of the object that returned it and goes with
// it. A proxy of an object that was erased, or of a drawing that has since been replaced,
// answers false, 0, -1 or null; it never crashes.
namespace ZoDivoZLib {

class IVxDrawDatabase;
class IVxDrawEntity;
class IVxDrawLayerTable;
class IVxDrawLayerTableIterator;
class IVxDrawLayerTableRecord;
class IVxDrawResbuf;
class IVxDrawVcCmColor;

// Common base of the non-visual proxies.
class VxObject : public QAxObject {
  public:
    using QAxObject::QAxObject;

    // A typed proxy of the same engine object as `object` (a child of it), e.g. the entity that
    // querySubObject("Item(const qint64&)", i) returned. Null for null.
    template <class T> static T *cast(QAxObject *object) {
        if (!object || !axEngineObject(object))
            return nullptr;
        auto *typed = new T(object);
        typed->adopt(axEngineObject(object));
        return typed;
    }

  protected:
    // Calls a member that yields an object and wraps it as T, a child of this proxy.
    template <class T> T *subObject(const char *function, QList<QVariant> args = {}) {
        QObject *engine = callForObject(function, args);
        if (!engine)
            return nullptr;
        auto *typed = new T(this);
        typed->adopt(engine);
        return typed;
    }
};

// The control, seen through the widget that hosts it (a drawing view's `axWidget`). This proxy
// does not own the widget; it is cheap to make one per use: ZoDivoZ(view->GetAxWidget()).
class ZoDivoZ {
  public:
    static QString classId();
    explicit ZoDivoZ(QAxWidget *control) : m_control(control) {}
    QAxWidget *widget() const { return m_control; }

    bool SendStringToExecute(const QString &command);
    bool GetSysVarLong(const QString &name, int &value);
    bool SetSysVarLong(const QString &name, int value);
    bool GetSysVarString(const QString &name, QString &value);
    bool SetSysVarString(const QString &name, const QString &value);
    bool Regen();
    bool OpenDwgFile(const QString &path);
    void ZoomAll();
    bool SaveDwgFile(const QString &path);
    bool SaveDwgFileAs(const QString &path);
    bool SaveDwgCopy(const QString &path);
    bool SaveDwgCopy(const QString &path, const QString &permissionsOf);
    bool SaveDwgCopyRevision(const QString &path, QString &revision);
    bool IsModifyed();
    bool MarkSaved(const QString &revision);
    // Why the last open or save failed, or what an open could not keep ("" when clean).
    QString LastFileMessage();
    bool IsRuningCommand(QString &name);
    // The running command asks for a line of text: a blank typed is part of it.
    bool IsAskingText();
    void StopAllCommand();
    void UpdateDisplay();
    void MakeCurrentOcx();
    void SetCursorCrossLong(int size);
    void SetCursorPickRect(int size);
    bool SetCurrentLayout(const QString &name);
    void SetShowPropertyWindow(bool show);
    // Named functions of the control ("Vx_SetCmdString", "Vx_ShowWeight", ...).
    bool Call(const QString &function, const QString &text);
    bool Cal(const QString &function);
    bool CallLongParam1(const QString &function, int value);
    bool CallDoubleParam1(const QString &function, double value);
    // Result buffers; children of the control widget.
    IVxDrawResbuf *GetAllLayoutName();
    IVxDrawResbuf *CustomEventParam();

    QString Iniset() const;
    void SetIniset(const QString &settings);
    bool ShowPropertyWindow() const;
    QColor ViewColor() const;
    void SetViewColor(const QColor &color);
    QColor DrawColor() const;
    void SetDrawColor(const QColor &color);
    QString LayerName() const;
    void SetLayerName(const QString &name);

  private:
    template <class T> T *subObject(const char *function);
    QAxWidget *m_control;
};

class IVxDrawResbuf : public VxObject {
  public:
    using VxObject::VxObject;
    int Count();
    int AtLong(int index);
    double AtDouble(int index);
    QString AtString(int index);
    // Appends a text item with its group code (8 = a layer name, as in DXF).
    bool AddStringEx(const QString &text, int typeCode);
    bool AddLong(int value, int typeCode);
};

class VxDrawResbuf : public IVxDrawResbuf {
  public:
    static QString classId();
    explicit VxDrawResbuf(QObject *parent = nullptr);
};

class IVxDrawVcCmColor : public VxObject {
  public:
    using VxObject::VxObject;
    // -1 each for an index colour (ByLayer, ByBlock or 1-255).
    int GetRed();
    int GetGreen();
    int GetBlue();
    int colorIndex();
    void SetcolorIndex(int index);
    void SetRGB(int red, int green, int blue);
};

class VxDrawVcCmColor : public IVxDrawVcCmColor {
  public:
    static QString classId();
    explicit VxDrawVcCmColor(QObject *parent = nullptr);
};

class IVxDrawEntity : public VxObject {
  public:
    using VxObject::VxObject;
    qlonglong ObjectID();
    int Lineweight();
    void SetLineweight(int lineweight);
    QString LineType();
    void SetLineType(const QString &name);
    int colorIndex();
    void SetcolorIndex(int index);
    // The entity's colour; SetRGB on it gives the entity that true colour.
    IVxDrawVcCmColor *TrueColor();
    QString Layer();
    void SetLayer(const QString &name);
};

class IVxDrawSelectionSet : public VxObject {
  public:
    using VxObject::VxObject;
    // The current drawing's selected objects, filtered (an empty result buffer excludes nothing).
    bool CurrentSelect(IVxDrawResbuf *filter);
    bool AllSelect(IVxDrawResbuf *filter);
    int Count();
    IVxDrawEntity *Item(qint64 index);
};

class VxDrawSelectionSet : public IVxDrawSelectionSet {
  public:
    static QString classId();
    explicit VxDrawSelectionSet(QObject *parent = nullptr);
};

class IVxDrawLayerTableRecord : public VxObject {
  public:
    using VxObject::VxObject;
    qlonglong ObjectID();
    QString Name();
    bool IsOff();
    void SetIsOff(bool off);
    bool IsFrozen();
    void SetIsFrozen(bool frozen);
    bool IsLocked();
    void SetIsLocked(bool locked);
    IVxDrawVcCmColor *Color();
    void SetColor(IVxDrawVcCmColor *color);
    bool Erase();
};

class IVxDrawLayerTableIterator : public VxObject {
  public:
    using VxObject::VxObject;
    bool Done();
    IVxDrawLayerTableRecord *GetRecord();
    void Step(bool forward, bool skipDeleted);
};

class IVxDrawLayerTable : public VxObject {
  public:
    using VxObject::VxObject;
    IVxDrawLayerTableRecord *GetAt(const QString &name, bool includeErased);
    IVxDrawLayerTableIterator *NewIterator();
};

class IVxDrawDatabase : public VxObject {
  public:
    using VxObject::VxObject;
    IVxDrawLayerTable *GetLayerTable();
    // The object with that id (a layer record or an entity); a plain proxy to cast as needed.
    QAxObject *ObjectIdToObject(qlonglong id);
    bool SetCurrentlyLayerName(const QString &name);
};

class IVxDrawApplication : public VxObject {
  public:
    using VxObject::VxObject;
    // Applies a settings list "Name=Y,Other=N" to the current control and to controls made later.
    bool IniSet(const QString &settings);
    // The drawing of the current control (ZoDivoZ::MakeCurrentOcx); null without one.
    IVxDrawDatabase *WorkingDatabase();
};

class VxDrawApplication : public IVxDrawApplication {
  public:
    static QString classId();
    explicit VxDrawApplication(QObject *parent = nullptr);
};

} // namespace ZoDivoZLib
