#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

class QAxObject;
class QObject;
class QWidget;
namespace ZoDivoZLib {
class VxObject;
class ZoDivoZ;
} // namespace ZoDivoZLib

// The container side of the CAD control: the program reaches every object of the control
// through this interface, never directly. Objects are created by class id (registered in the
// control registry, served by the control's module), members are called by signature text,
// properties are read and written by name, and sub-objects come back wrapped as QAxObject.
//
// Failures never crash: an unknown member, arguments that do not fit, or a call on an object
// that was never created each log one warning and give an invalid QVariant (or null).
class QAxBase {
  public:
    virtual ~QAxBase();

    // Creates the control object of this class id; false (with a warning) when it cannot be made.
    bool setControl(const QString &classId);
    QString control() const { return m_classId; }
    void clear();
    bool isNull() const { return m_engine.isNull(); }

    // Calls a member: "Regen ()", "SetSysVarLong(QString, int)", or a bare name (a property when
    // there is no such method). Up to eight arguments; an invalid variant ends the list.
    QVariant dynamicCall(const char *function, const QVariant &var1 = QVariant(),
                         const QVariant &var2 = QVariant(), const QVariant &var3 = QVariant(),
                         const QVariant &var4 = QVariant(), const QVariant &var5 = QVariant(),
                         const QVariant &var6 = QVariant(), const QVariant &var7 = QVariant(),
                         const QVariant &var8 = QVariant());
    // The same with a list: what the control writes to by-reference parameters comes back in it.
    QVariant dynamicCall(const char *function, QList<QVariant> &vars);

    // Calls a member (or reads a property) that yields an object and wraps it; the wrapper is a
    // child of this object (deleted with it). Null when the member yields no object.
    QAxObject *querySubObject(const char *name, const QVariant &var1 = QVariant(),
                              const QVariant &var2 = QVariant(), const QVariant &var3 = QVariant(),
                              const QVariant &var4 = QVariant(), const QVariant &var5 = QVariant(),
                              const QVariant &var6 = QVariant(), const QVariant &var7 = QVariant(),
                              const QVariant &var8 = QVariant());
    QAxObject *querySubObject(const char *name, QList<QVariant> &vars);

    // This object as an argument for another call (e.g. a colour object given to a property).
    QVariant asVariant() const;

    // An HTML page listing the object's interface: methods, properties and events.
    QString generateDocumentation();

    // Reads or writes a property of the control object by name.
    QVariant controlProperty(const char *name) const;
    bool setControlProperty(const char *name, const QVariant &value);

  protected:
    QAxBase();
    virtual QObject *qObject() const = 0;
    // Widgets host the control's widget; other wrappers create parentless objects.
    virtual QWidget *hostWidget() { return nullptr; }
    virtual void controlChanged() {}
    // Binds this wrapper to an engine object (a sub-object or a newly created control).
    void adopt(QObject *engineObject);
    QObject *engineObject() const { return m_engine.data(); }
    // For QObject::setProperty on a wrapper: forward dynamic properties to the control.
    void forwardDynamicProperty(const QByteArray &name);

  private:
    QVariant call(const char *function, QList<QVariant> &vars, bool wrapObjects);
    // For the typed proxies: the engine object a member yields, for them to wrap in their type.
    QObject *callForObject(const char *function, QList<QVariant> &vars);
    QString interfaceName() const;

    QPointer<QObject> m_engine;
    QString m_classId;
    bool m_owns = false;

    friend QObject *axEngineObject(const QAxBase *wrapper);
    friend class ZoDivoZLib::VxObject;
    friend class ZoDivoZLib::ZoDivoZ;
};

// The engine object behind a wrapper (tests and the container's own plumbing only).
QObject *axEngineObject(const QAxBase *wrapper);
