/*
 * Links a wrapper to an engine object and carries calls, property access and events between them.
 * setControl() obtains an object by class id and adopt() binds it; after that, calls and property
 * access go through AxDispatch on m_engine, are reported as an AxCall, and come back as plain
 * values or as new wrappers. Wrappers given as arguments are swapped for their engine objects on
 * the way in. m_engine is a guarded pointer that turns null when the object is destroyed
 * elsewhere, and m_owns decides whether clear() deletes it.
 */
#include "qaxbase.h"

#include "axcallobserver.h"
#include "axdispatch.h"
#include "qaxobject.h"

#include <QDebug>
#include <QMetaClassInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QThread>
#include <QWidget>

#include "moduleloader.h"

namespace {

// Stops at the first invalid variant, so a call with a name and the number 5 yields two entries
// out of eight, and anything after a gap is dropped. A variant holding a null object pointer is
// valid and does count.
QList<QVariant> argumentList(std::initializer_list<const QVariant *> vars) {
    QList<QVariant> list;
    for (const QVariant *var : vars) {
        if (!var->isValid())
            break;
        list.append(*var);
    }
    return list;
}

QObject *objectIn(const QVariant &value) {
    if (!(QMetaType::typeFlags(value.userType()) & QMetaType::PointerToQObject))
        return nullptr;
    return qvariant_cast<QObject *>(value);
}

QAxBase *wrapperOf(const QVariant &value) {
    QObject *object = objectIn(value);
    // QAxBase is not a QObject, so qobject_cast cannot reach it; dynamic_cast crosses over from
    // the QObject side and gives null for a bare engine object.
    return object ? dynamic_cast<QAxBase *>(object) : nullptr;
}

// The engine's own part of a meta-object: what lies below the first Qt class it derives from.
const QMetaObject *ownPart(const QMetaObject *meta) {
    // For a chain Engine, Base, QWidget, QObject this stops at Base, whose offsets are the first
    // indexes after Qt's own members. A non-Qt base class with a name starting with Q would end
    // the climb early.
    while (meta->superClass() && !QByteArray(meta->superClass()->className()).startsWith('Q'))
        meta = meta->superClass();
    return meta;
}

// Wrappers handed in as arguments stand for the engine objects they wrap.
QList<QVariant> unwrapped(const QList<QVariant> &vars) {
    QList<QVariant> args = vars;
    for (QVariant &arg : args) {
        // A wrapper without an engine object becomes a null object pointer, which keeps the number
        // and order of arguments.
        if (QAxBase *wrapper = wrapperOf(arg))
            arg = QVariant::fromValue(axEngineObject(wrapper));
    }
    return args;
}

} // namespace

QObject *axEngineObject(const QAxBase *wrapper) {
    return wrapper ? wrapper->m_engine.data() : nullptr;
}

QAxBase::QAxBase() = default;

// Releases nothing: QAxObject and QAxWidget call clear() in their own destructors, while virtual
// calls still reach the derived class.
QAxBase::~QAxBase() = default;

bool QAxBase::setControl(const QString &classId) {
    // The old object goes first, so a failed creation leaves the wrapper empty but with the new
    // class id, which interfaceName() then reports.
    clear();
    m_classId = classId;
    QString error;
    QObject *object = ModuleLoader::createObject(classId, hostWidget(), &error);
    AxCall created;
    created.kind = AxCall::Create;
    created.object = classId;
    created.resolved = object != nullptr;
    reportAxCall(created);
    if (!object) {
        qWarning().noquote() << "QAxBase: cannot create the control" << classId << ":" << error;
        return false;
    }
    adopt(object);
    // Must follow adopt(), which resets the flag and leaves it false for widgets and parented
    // objects; an object created here is deleted by clear() in either case.
    m_owns = true;
    return true;
}

void QAxBase::clear() {
    QObject *engine = m_engine.data();
    const bool owned = m_owns;
    // Both members are reset before the delete, so code that runs during destruction, and
    // controlChanged() after it, finds no engine object.
    m_engine.clear();
    m_owns = false;
    if (engine) {
        if (owned)
            delete engine;
        controlChanged();
    }
}

// Overwrites the current binding without releasing it, so callers use a fresh wrapper or call
// clear() first.
void QAxBase::adopt(QObject *engineObject) {
    m_engine = engineObject;
    m_owns = false;
    if (!engineObject)
        return;
    QObject *self = qObject();
    // A parentless object is ours: it lives as long as this wrapper. Objects the engine keeps
    // (they have a parent there) stay the engine's.
    if (!engineObject->parent() && engineObject->thread() == self->thread() &&
        !engineObject->isWidgetType()) {
        engineObject->setParent(self);
        m_owns = true;
    }
    // The control's events become this wrapper's signals of the same signature.
    const QMetaObject *from = engineObject->metaObject();
    const QMetaObject *to = self->metaObject();
    for (int i = 0; i < from->methodCount(); ++i) {
        const QMetaMethod signal = from->method(i);
        // The offset test leaves out QObject's own signals; without it, destroyed() of the engine
        // object would be sent on as this wrapper's destroyed().
        if (signal.methodType() != QMetaMethod::Signal || i < ownPart(from)->methodOffset())
            continue;
        const int target = to->indexOfSignal(signal.methodSignature().constData());
        // The wrapper's signal is emitted inside the engine's own emit, so directly connected
        // handlers finish before the engine goes on.
        if (target >= 0)
            QMetaObject::connect(engineObject, i, self, target, Qt::DirectConnection);
    }
    controlChanged();
}

QString QAxBase::interfaceName() const {
    QObject *engine = m_engine.data();
    if (!engine)
        return m_classId;
    const QMetaObject *meta = engine->metaObject();
    const int info = meta->indexOfClassInfo("Interface");
    return info >= 0 ? QString::fromLatin1(meta->classInfo(info).value())
                     : QString::fromLatin1(meta->className());
}

QVariant QAxBase::dynamicCall(const char *function, const QVariant &var1, const QVariant &var2,
                              const QVariant &var3, const QVariant &var4, const QVariant &var5,
                              const QVariant &var6, const QVariant &var7, const QVariant &var8) {
    // The list is local, so what a member writes to by-reference parameters is lost here; the list
    // overload keeps it.
    QList<QVariant> vars = argumentList({&var1, &var2, &var3, &var4, &var5, &var6, &var7, &var8});
    return call(function, vars, true);
}

QVariant QAxBase::dynamicCall(const char *function, QList<QVariant> &vars) {
    return call(function, vars, true);
}

QVariant QAxBase::call(const char *function, QList<QVariant> &vars, bool wrapObjects) {
    QList<QVariant> args = unwrapped(vars);
    const AxDispatch::Outcome outcome = AxDispatch::invoke(m_engine.data(), QByteArray(function), args);
    for (int i = 0; i < vars.size() && i < args.size(); ++i) {
        // An entry that holds a wrapper is kept, or the caller would get the raw engine pointer in
        // its place. Other entries take the written value: {name, 0} can come back as {name, 7}.
        if (!wrapperOf(vars.at(i)))
            vars[i] = args.at(i);
    }
    AxCall record;
    record.kind = outcome.kind == AxDispatch::Outcome::PropertyRead      ? AxCall::PropertyGet
                  : outcome.kind == AxDispatch::Outcome::PropertyWritten ? AxCall::PropertySet
                                                                         : AxCall::Call;
    record.object = interfaceName();
    record.member = AxDispatch::parseSignature(function).normalised();
    record.args = vars;
    record.result = outcome.value;
    record.resolved = outcome.ok();
    record.resolvedAs = outcome.resolvedAs;
    reportAxCall(record);
    if (!outcome.ok()) {
        // A missing engine object is tested first, so the message gives that cause whatever kind
        // invoke() returned.
        qWarning().noquote() << "QAxBase::dynamicCall:" << function
                             << (m_engine.isNull() ? "called on an object that was not created"
                                 : outcome.kind == AxDispatch::Outcome::BadArguments ? "arguments do not fit"
                                                                                     : "no such member")
                             << "of" << interfaceName();
        return QVariant();
    }
    QObject *object = objectIn(outcome.value);
    if (object && wrapObjects) {
        // Hand out a wrapper, never the engine's object itself.
        auto *wrapper = new QAxObject(qObject());
        // adopt() also settles lifetime: a parentless non-widget of the same thread becomes a
        // child of the wrapper, and the wrapper is a child of this object. Each call makes a new
        // wrapper, even for the same engine object, and it stays until it or this object is
        // deleted.
        wrapper->adopt(object);
        return QVariant::fromValue(static_cast<QObject *>(wrapper));
    }
    return outcome.value;
}

// Returns the engine object itself, so the caller must adopt it at once; a parentless one has no
// Qt owner until then.
QObject *QAxBase::callForObject(const char *function, QList<QVariant> &vars) {
    return objectIn(call(function, vars, false));
}

QAxObject *QAxBase::querySubObject(const char *name, const QVariant &var1, const QVariant &var2,
                                   const QVariant &var3, const QVariant &var4, const QVariant &var5,
                                   const QVariant &var6, const QVariant &var7, const QVariant &var8) {
    QList<QVariant> vars = argumentList({&var1, &var2, &var3, &var4, &var5, &var6, &var7, &var8});
    return querySubObject(name, vars);
}

QAxObject *QAxBase::querySubObject(const char *name, QList<QVariant> &vars) {
    const QVariant result = call(name, vars, true);
    // An invalid variant, a number or a null object all end as null here.
    return qobject_cast<QAxObject *>(qvariant_cast<QObject *>(result));
}

QVariant QAxBase::asVariant() const {
    return QVariant::fromValue(static_cast<QObject *>(qObject()));
}

QVariant QAxBase::controlProperty(const char *name) const {
    auto *self = const_cast<QAxBase *>(this);
    const AxDispatch::Outcome outcome = AxDispatch::readProperty(m_engine.data(), name);
    AxCall record;
    record.kind = AxCall::PropertyGet;
    record.object = interfaceName();
    record.member = name;
    record.result = outcome.value;
    record.resolved = outcome.ok();
    reportAxCall(record);
    if (!outcome.ok()) {
        qWarning().noquote() << "QAxBase: no readable property" << name << "of" << interfaceName();
        return QVariant();
    }
    QObject *object = objectIn(outcome.value);
    if (object) {
        auto *wrapper = new QAxObject(self->qObject());
        wrapper->adopt(object);
        return QVariant::fromValue(static_cast<QObject *>(wrapper));
    }
    return outcome.value;
}

bool QAxBase::setControlProperty(const char *name, const QVariant &value) {
    QVariant engineValue = value;
    if (QAxBase *wrapper = wrapperOf(value))
        engineValue = QVariant::fromValue(axEngineObject(wrapper));
    const AxDispatch::Outcome outcome = AxDispatch::writeProperty(m_engine.data(), name, engineValue);
    AxCall record;
    record.kind = AxCall::PropertySet;
    record.object = interfaceName();
    record.member = name;
    record.args = {value};
    record.resolved = outcome.ok();
    reportAxCall(record);
    if (!outcome.ok())
        qWarning().noquote() << "QAxBase: cannot write property" << name << "of" << interfaceName();
    return outcome.ok();
}

void QAxBase::forwardDynamicProperty(const QByteArray &name) {
    // Qt keeps its own bookkeeping in "_q_" properties (style sheets set one on every widget
    // they style); those belong to the wrapper, not to the control.
    if (name.startsWith("_q_"))
        return;
    const QVariant value = qObject()->QObject::property(name.constData());
    // Removing a dynamic property raises the same event with no value left; nothing is then sent
    // to the control.
    if (value.isValid())
        setControlProperty(name.constData(), value);
}

QString QAxBase::generateDocumentation() {
    QObject *engine = m_engine.data();
    QString html = QStringLiteral("<h1>%1</h1>\n").arg(interfaceName().toHtmlEscaped());
    if (!m_classId.isEmpty())
        html += QStringLiteral("<p>Class id: %1</p>\n").arg(m_classId);
    if (!engine)
        return html + QStringLiteral("<p>No object.</p>\n");
    const QMetaObject *meta = engine->metaObject();
    QStringList methods, events, properties;
    for (int i = ownPart(meta)->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        // Qt reports signals as public, so events pass this test and are sorted out below.
        if (m.access() != QMetaMethod::Public)
            continue;
        const QString line = QStringLiteral("<li>%1 %2</li>")
                                 .arg(QString::fromLatin1(m.typeName()).toHtmlEscaped(),
                                      QString::fromLatin1(m.methodSignature()).toHtmlEscaped());
        (m.methodType() == QMetaMethod::Signal ? events : methods).append(line);
    }
    for (int i = ownPart(meta)->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        properties.append(QStringLiteral("<li>%1 %2%3</li>")
                              .arg(QString::fromLatin1(p.typeName()).toHtmlEscaped(),
                                   QString::fromLatin1(p.name()),
                                   p.isWritable() ? QString() : QStringLiteral(" (read only)")));
    }
    html += QStringLiteral("<h2>Methods</h2>\n<ul>\n%1\n</ul>\n").arg(methods.join('\n'));
    html += QStringLiteral("<h2>Properties</h2>\n<ul>\n%1\n</ul>\n").arg(properties.join('\n'));
    html += QStringLiteral("<h2>Events</h2>\n<ul>\n%1\n</ul>\n").arg(events.join('\n'));
    return html;
}
