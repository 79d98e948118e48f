#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>

class QObject;

// Calls a member of an engine object through its meta-object, the way a dispatch interface is
// called: by signature text ("Regen ()", "GetSysVarLong(QString, int&)", "ObjectIdToObject(qlonglong
// lId)") or by bare name, with the arguments as variants converted to the parameter types.
// Arguments of non-const reference parameters are written back into the list.
namespace AxDispatch {

struct Signature {
    QByteArray name;
    QList<QByteArray> parameters; // normalised types, parameter names dropped
    bool hasParentheses = false;
    QByteArray normalised() const; // "Name(type,type)", or the bare name
};

// Parses a signature as a caller writes it; blanks and parameter names do not matter.
Signature parseSignature(const QByteArray &text);

struct Outcome {
    enum Kind { NotFound, BadArguments, Invoked, PropertyRead, PropertyWritten };
    Kind kind = NotFound;
    QVariant value;        // the return value or the property read
    QByteArray resolvedAs; // the member that served the call, e.g. "GetSysVarLong(QString,int&)"
    bool ok() const { return kind == Invoked || kind == PropertyRead || kind == PropertyWritten; }
};

// Resolves and runs `function` on `target`: an exact signature first, then a public method of
// that name taking as many arguments, then (for a bare name or "()") a property read or write.
Outcome invoke(QObject *target, const QByteArray &function, QVariantList &args);

Outcome readProperty(QObject *target, const QByteArray &name);
Outcome writeProperty(QObject *target, const QByteArray &name, const QVariant &value);

} // namespace AxDispatch
