/*
 * Turns typed C++ calls into calls by signature text and turns the returned variants back into
 * plain types. ZoDivoZ works through m_control and answers false, empty or null when there is
 * none; the other classes call through the engine object they are bound to themselves. Members
 * that yield an object hand it to subObject(), which wraps it in the matching proxy class, while
 * the classes with a classId() and a constructor here create their own object. Failures turn into
 * default values, so 0, false or an empty string can also mean that a call did not go through.
 */
#include "zodivozlib.h"

#include "controlregistry.h"

namespace ZoDivoZLib {

namespace {
// A null object becomes a valid variant holding a null pointer. An invalid variant would end the
// argument list, and a one-parameter member such as CurrentSelect(QVariant) would be called with
// none.
QVariant objectArgument(QAxBase *object) {
    return object ? object->asVariant() : QVariant::fromValue<QObject *>(nullptr);
}
} // namespace

// ---- ZoDivoZ: the control ----

QString ZoDivoZ::classId() {
    return QString::fromLatin1(ControlRegistry::kControlClassId);
}

template <class T> T *ZoDivoZ::subObject(const char *function) {
    if (!m_control)
        return nullptr;
    QList<QVariant> none;
    // callForObject() gives the engine's object unwrapped; dynamicCall() would already have put it
    // in a plain QAxObject.
    QObject *engine = m_control->callForObject(function, none);
    if (!engine)
        return nullptr;
    // m_control is the parent, so the proxy lives until the control wrapper goes unless the caller
    // deletes it sooner. Each call makes a new one.
    auto *typed = new T(m_control);
    typed->adopt(engine);
    return typed;
}

// With no control this yields an invalid variant, which toBool() reads as false and toString() as
// empty, so the one-line members below need no test of their own.
#define TW_CONTROL_CALL(...) (m_control ? m_control->dynamicCall(__VA_ARGS__) : QVariant())

bool ZoDivoZ::SendStringToExecute(const QString &command) {
    return TW_CONTROL_CALL("SendStringToExecute(const QString&)", command).toBool();
}

bool ZoDivoZ::GetSysVarLong(const QString &name, int &value) {
    if (!m_control)
        return false;
    // The list form is needed to get the int& result back. Entry 0 is the name and entry 1 the
    // value: {name, 0} comes back as {name, 3}, and value becomes 3. On failure value keeps what
    // the caller had in it.
    QList<QVariant> args{name, value};
    const bool ok = m_control->dynamicCall("GetSysVarLong(QString, int&)", args).toBool();
    if (ok)
        value = args.at(1).toInt();
    return ok;
}

bool ZoDivoZ::SetSysVarLong(const QString &name, int value) {
    return TW_CONTROL_CALL("SetSysVarLong(QString, int)", name, value).toBool();
}

bool ZoDivoZ::GetSysVarString(const QString &name, QString &value) {
    if (!m_control)
        return false;
    QList<QVariant> args{name, value};
    const bool ok = m_control->dynamicCall("GetSysVarString(QString, QString&)", args).toBool();
    if (ok)
        value = args.at(1).toString();
    return ok;
}

bool ZoDivoZ::SetSysVarString(const QString &name, const QString &value) {
    return TW_CONTROL_CALL("SetSysVarString(QString, QString)", name, value).toBool();
}

bool ZoDivoZ::Regen() {
    return TW_CONTROL_CALL("Regen()").toBool();
}
bool ZoDivoZ::OpenDwgFile(const QString &path) {
    return TW_CONTROL_CALL("OpenDwgFile(QString)", path).toBool();
}
void ZoDivoZ::ZoomAll() {
    TW_CONTROL_CALL("ZoomAll()");
}
bool ZoDivoZ::SaveDwgFile(const QString &path) {
    return TW_CONTROL_CALL("SaveDwgFile(QString)", path).toBool();
}
bool ZoDivoZ::SaveDwgFileAs(const QString &path) {
    return TW_CONTROL_CALL("SaveDwgFileAs(QString)", path).toBool();
}
bool ZoDivoZ::SaveDwgCopy(const QString &path) {
    return TW_CONTROL_CALL("SaveDwgCopy(QString)", path).toBool();
}
bool ZoDivoZ::SaveDwgCopy(const QString &path, const QString &permissionsOf) {
    // Shares its name with the one-parameter form; the two types in the signature text select this
    // member.
    return TW_CONTROL_CALL("SaveDwgCopy(QString, QString)", path, permissionsOf).toBool();
}
bool ZoDivoZ::SaveDwgCopyRevision(const QString &path, QString &revision) {
    // Cleared even before the test for a control, so on failure the caller sees an empty revision
    // and not an old one; GetSysVarString() leaves its value alone instead.
    revision.clear();
    if (!m_control)
        return false;
    QList<QVariant> args{path, revision};
    const bool ok = m_control->dynamicCall("SaveDwgCopyRevision(QString, QString&)", args).toBool();
    if (ok)
        revision = args.at(1).toString();
    return ok;
}
bool ZoDivoZ::IsModifyed() {
    return TW_CONTROL_CALL("IsModifyed()").toBool();
}
bool ZoDivoZ::MarkSaved(const QString &revision) {
    return TW_CONTROL_CALL("MarkSaved(QString)", revision).toBool();
}
QString ZoDivoZ::LastFileMessage() {
    return TW_CONTROL_CALL("LastFileMessage()").toString();
}

bool ZoDivoZ::IsRuningCommand(QString &name) {
    if (!m_control)
        return false;
    QList<QVariant> args{name};
    const bool running = m_control->dynamicCall("IsRuningCommand(QString&)", args).toBool();
    // Copied back whether or not the answer is true, unlike the getters above. With no control,
    // name is left as it was.
    name = args.at(0).toString();
    return running;
}

bool ZoDivoZ::IsAskingText() {
    return TW_CONTROL_CALL("IsAskingText()").toBool();
}

void ZoDivoZ::StopAllCommand() {
    TW_CONTROL_CALL("StopAllCommand()");
}
void ZoDivoZ::UpdateDisplay() {
    TW_CONTROL_CALL("UpdateDisplay()");
}
void ZoDivoZ::MakeCurrentOcx() {
    TW_CONTROL_CALL("MakeCurrentOcx()");
}
void ZoDivoZ::SetCursorCrossLong(int size) {
    TW_CONTROL_CALL("SetCursorCrossLong(int)", size);
}
void ZoDivoZ::SetCursorPickRect(int size) {
    TW_CONTROL_CALL("SetCursorPickRect(int)", size);
}
bool ZoDivoZ::SetCurrentLayout(const QString &name) {
    return TW_CONTROL_CALL("SetCurrentLayout(QString)", name).toBool();
}
void ZoDivoZ::SetShowPropertyWindow(bool show) {
    TW_CONTROL_CALL("SetShowPropertyWindow(bool)", show);
}

bool ZoDivoZ::Call(const QString &function, const QString &text) {
    // The dispatched member is Call itself; function is only its first argument, so an unknown
    // function name does not show up as an unknown member.
    return TW_CONTROL_CALL("Call(QString, QString)", function, text).toBool();
}
bool ZoDivoZ::Cal(const QString &function) {
    return TW_CONTROL_CALL("Cal(QString)", function).toBool();
}
bool ZoDivoZ::CallLongParam1(const QString &function, int value) {
    return TW_CONTROL_CALL("CallLongParam1(QString, int)", function, value).toBool();
}
bool ZoDivoZ::CallDoubleParam1(const QString &function, double value) {
    return TW_CONTROL_CALL("CallDoubleParam1(QString, double)", function, value).toBool();
}

IVxDrawResbuf *ZoDivoZ::GetAllLayoutName() {
    return subObject<IVxDrawResbuf>("GetAllLayoutName()");
}
IVxDrawResbuf *ZoDivoZ::CustomEventParam() {
    // A bare name lets the dispatcher fall back to reading a property when no method of that name
    // takes zero arguments.
    return subObject<IVxDrawResbuf>("CustomEventParam");
}

QString ZoDivoZ::Iniset() const {
    return m_control ? m_control->property("Iniset").toString() : QString();
}
void ZoDivoZ::SetIniset(const QString &settings) {
    // The result of setProperty() is dropped; a refused write shows only as the logged warning.
    // The same holds for the setters below.
    if (m_control)
        m_control->setProperty("Iniset", settings);
}
bool ZoDivoZ::ShowPropertyWindow() const {
    return m_control && m_control->property("ShowPropertyWindow").toBool();
}
QColor ZoDivoZ::ViewColor() const {
    // Gives an invalid QColor when there is no control or no readable property; isValid() tells
    // that from a real colour.
    return m_control ? m_control->property("ViewColor").value<QColor>() : QColor();
}
void ZoDivoZ::SetViewColor(const QColor &color) {
    if (m_control)
        m_control->setProperty("ViewColor", color);
}
QColor ZoDivoZ::DrawColor() const {
    return m_control ? m_control->property("DrawColor").value<QColor>() : QColor();
}
void ZoDivoZ::SetDrawColor(const QColor &color) {
    if (m_control)
        m_control->setProperty("DrawColor", color);
}
QString ZoDivoZ::LayerName() const {
    return m_control ? m_control->property("LayerName").toString() : QString();
}
void ZoDivoZ::SetLayerName(const QString &name) {
    if (m_control)
        m_control->setProperty("LayerName", name);
}

#undef TW_CONTROL_CALL

// ---- Result buffer ----

int IVxDrawResbuf::Count() {
    // From here on the proxies call through their own binding and not through m_control. A failed
    // call gives 0, so a loop bounded by Count() does not start.
    return dynamicCall("Count()").toInt();
}
int IVxDrawResbuf::AtLong(int index) {
    return dynamicCall("AtLong(int)", index).toInt();
}
double IVxDrawResbuf::AtDouble(int index) {
    return dynamicCall("AtDouble(int)", index).toDouble();
}
QString IVxDrawResbuf::AtString(int index) {
    return dynamicCall("AtString(int)", index).toString();
}
bool IVxDrawResbuf::AddStringEx(const QString &text, int typeCode) {
    return dynamicCall("AddStringEx(QString, int)", text, typeCode).toBool();
}
bool IVxDrawResbuf::AddLong(int value, int typeCode) {
    return dynamicCall("AddLong(int, int)", value, typeCode).toBool();
}

QString VxDrawResbuf::classId() {
    return QStringLiteral("{8D3F6B21-7A4C-4F52-B0E9-61C2D5A8F7B3}");
}
VxDrawResbuf::VxDrawResbuf(QObject *parent) : IVxDrawResbuf(parent) {
    // Creates a new engine object, while a proxy from subObject() is bound to an existing one. If
    // creation fails, isNull() is true and later calls log warnings and return defaults.
    setControl(classId());
}

// ---- Colour ----

int IVxDrawVcCmColor::GetRed() {
    return dynamicCall("GetRed()").toInt();
}
int IVxDrawVcCmColor::GetGreen() {
    return dynamicCall("GetGreen()").toInt();
}
int IVxDrawVcCmColor::GetBlue() {
    return dynamicCall("GetBlue()").toInt();
}
int IVxDrawVcCmColor::colorIndex() {
    return property("colorIndex").toInt();
}
void IVxDrawVcCmColor::SetcolorIndex(int index) {
    setProperty("colorIndex", index);
}
void IVxDrawVcCmColor::SetRGB(int red, int green, int blue) {
    dynamicCall("SetRGB(int, int, int)", red, green, blue);
}

QString VxDrawVcCmColor::classId() {
    return QStringLiteral("{2B9E4C70-1F6A-4D83-8C25-9E0A7B3D6F41}");
}
VxDrawVcCmColor::VxDrawVcCmColor(QObject *parent) : IVxDrawVcCmColor(parent) {
    setControl(classId());
}

// ---- Entity ----

qlonglong IVxDrawEntity::ObjectID() {
    // Read at full 64 bits, the width ObjectIdToObject() takes; an int could not hold larger ids.
    // An unreadable property gives 0.
    return property("ObjectID").toLongLong();
}
int IVxDrawEntity::Lineweight() {
    return property("Lineweight").toInt();
}
void IVxDrawEntity::SetLineweight(int lineweight) {
    setProperty("Lineweight", lineweight);
}
QString IVxDrawEntity::LineType() {
    return property("LineType").toString();
}
void IVxDrawEntity::SetLineType(const QString &name) {
    setProperty("LineType", name);
}
int IVxDrawEntity::colorIndex() {
    return property("colorIndex").toInt();
}
void IVxDrawEntity::SetcolorIndex(int index) {
    setProperty("colorIndex", index);
}
IVxDrawVcCmColor *IVxDrawEntity::TrueColor() {
    return subObject<IVxDrawVcCmColor>("TrueColor");
}
QString IVxDrawEntity::Layer() {
    return property("Layer").toString();
}
void IVxDrawEntity::SetLayer(const QString &name) {
    setProperty("Layer", name);
}

// ---- Selection set ----

bool IVxDrawSelectionSet::CurrentSelect(IVxDrawResbuf *filter) {
    // A null filter still goes as one argument, so the member is called with the parameter count
    // its signature names.
    return dynamicCall("CurrentSelect(QVariant)", objectArgument(filter)).toBool();
}
bool IVxDrawSelectionSet::AllSelect(IVxDrawResbuf *filter) {
    return dynamicCall("AllSelect(QVariant)", objectArgument(filter)).toBool();
}
int IVxDrawSelectionSet::Count() {
    return dynamicCall("Count()").toInt();
}
IVxDrawEntity *IVxDrawSelectionSet::Item(qint64 index) {
    // The explicit qint64 keeps the variant's type equal to the type in the signature text.
    return subObject<IVxDrawEntity>("Item(const qint64&)", {QVariant::fromValue<qint64>(index)});
}

QString VxDrawSelectionSet::classId() {
    return QStringLiteral("{5C1E2A47-3B0D-4E8F-9A61-2F7D8C4B9E10}");
}
VxDrawSelectionSet::VxDrawSelectionSet(QObject *parent) : IVxDrawSelectionSet(parent) {
    setControl(classId());
}

// ---- Layer table ----

qlonglong IVxDrawLayerTableRecord::ObjectID() {
    return property("ObjectID").toLongLong();
}
QString IVxDrawLayerTableRecord::Name() {
    return property("Name").toString();
}
bool IVxDrawLayerTableRecord::IsOff() {
    return property("IsOff").toBool();
}
void IVxDrawLayerTableRecord::SetIsOff(bool off) {
    setProperty("IsOff", off);
}
bool IVxDrawLayerTableRecord::IsFrozen() {
    return property("IsFrozen").toBool();
}
void IVxDrawLayerTableRecord::SetIsFrozen(bool frozen) {
    setProperty("IsFrozen", frozen);
}
bool IVxDrawLayerTableRecord::IsLocked() {
    return property("IsLocked").toBool();
}
void IVxDrawLayerTableRecord::SetIsLocked(bool locked) {
    setProperty("IsLocked", locked);
}
IVxDrawVcCmColor *IVxDrawLayerTableRecord::Color() {
    return subObject<IVxDrawVcCmColor>("Color");
}
void IVxDrawLayerTableRecord::SetColor(IVxDrawVcCmColor *color) {
    // objectArgument() passes the wrapper, and setControlProperty() replaces it with the colour's
    // engine object. A null color writes a null object pointer.
    setProperty("Color", objectArgument(color));
}
bool IVxDrawLayerTableRecord::Erase() {
    return dynamicCall("Erase()").toBool();
}

bool IVxDrawLayerTableIterator::Done() {
    // A failed call also gives false, so a loop that waits for true needs its own check with
    // isNull().
    return dynamicCall("Done()").toBool();
}
IVxDrawLayerTableRecord *IVxDrawLayerTableIterator::GetRecord() {
    return subObject<IVxDrawLayerTableRecord>("GetRecord()");
}
void IVxDrawLayerTableIterator::Step(bool forward, bool skipDeleted) {
    // Both arguments are bool, so swapping them would still match the signature; the order is
    // forward, then skipDeleted.
    dynamicCall("Step(bool, bool)", forward, skipDeleted);
}

IVxDrawLayerTableRecord *IVxDrawLayerTable::GetAt(const QString &name, bool includeErased) {
    return subObject<IVxDrawLayerTableRecord>("GetAt(QString, bool)", {name, includeErased});
}
IVxDrawLayerTableIterator *IVxDrawLayerTable::NewIterator() {
    return subObject<IVxDrawLayerTableIterator>("NewIterator()");
}

IVxDrawLayerTable *IVxDrawDatabase::GetLayerTable() {
    return subObject<IVxDrawLayerTable>("GetLayerTable()");
}
QAxObject *IVxDrawDatabase::ObjectIdToObject(qlonglong id) {
    // The type of the object is not known here, so a plain QAxObject is returned, or null when the
    // member yields no object. It is a child of this database proxy.
    return querySubObject("ObjectIdToObject(qlonglong)", QVariant::fromValue(id));
}
bool IVxDrawDatabase::SetCurrentlyLayerName(const QString &name) {
    return dynamicCall("SetCurrentlyLayerName(QString)", name).toBool();
}

bool IVxDrawApplication::IniSet(const QString &settings) {
    return dynamicCall("IniSet(const QString&)", settings).toBool();
}
IVxDrawDatabase *IVxDrawApplication::WorkingDatabase() {
    return subObject<IVxDrawDatabase>("WorkingDatabase");
}

QString VxDrawApplication::classId() {
    return QString::fromLatin1(ControlRegistry::kApplicationClassId);
}
VxDrawApplication::VxDrawApplication(QObject *parent) : IVxDrawApplication(parent) {
    // The proxies reached from here, such as WorkingDatabase(), depend on this creation; without
    // it they come back null.
    setControl(classId());
}

} // namespace ZoDivoZLib
