/*
 * Calls a method, or reads or writes a property, of a QObject from a textual name or signature and
 * a list of variants, through Qt's meta-object system. invoke parses the text, tries the exact
 * signature, then methods of that name and parameter count, and at last a property. Arguments are
 * converted to the parameter types before the call, and values returned through references are
 * written back into the caller's list. The Outcome tells which way was taken and which member
 * served it.
 */
#include "axdispatch.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QRegularExpression>
#include <QVarLengthArray>

namespace AxDispatch {

namespace {

// Keeps parameterType from taking the last word of a type such as "unsigned int" for a parameter
// name.
bool isTypeWord(const QByteArray &word) {
    static const QList<QByteArray> words = {"unsigned", "signed", "long",  "short", "int",
                                            "char",     "double", "float", "bool",  "void"};
    return words.contains(word);
}

// "const QString& name" -> "QString"; "qlonglong lId" -> "qlonglong"; "unsigned int" stays.
QByteArray parameterType(QByteArray text) {
    text = text.trimmed();
    // The first group must end in a space, & or *, so the second group is the last word, the
    // possible parameter name.
    static const QRegularExpression named(QStringLiteral("^(.*[\\s&*])([A-Za-z_]\\w*)$"));
    const auto match = named.match(QString::fromLatin1(text));
    if (match.hasMatch()) {
        const QByteArray prefix = match.captured(1).toLatin1();
        QByteArray core = prefix;
        core.replace("const", "").replace('&', "").replace('*', "");
        // The last word is dropped only if a type remains without it. In "const QString" nothing
        // but const would be left, so QString is kept as the type.
        if (!isTypeWord(match.captured(2).toLatin1()) && !core.trimmed().isEmpty())
            text = prefix.trimmed();
    }
    QByteArray type = QMetaObject::normalizedType(text.constData());
    // Built-in types under their one meta-type name, as the engine's signatures spell them
    // ("qint64" is "qlonglong").
    const bool reference = type.endsWith('&');
    // The meta-type look-up knows "int" but not "int&", so the & is taken off first and put back
    // afterwards.
    const QByteArray bare = reference ? type.left(type.size() - 1) : type;
    const int id = QMetaType::type(bare.constData());
    // Types that are unknown or registered by the program keep their own spelling.
    if (id != QMetaType::UnknownType && id < QMetaType::User)
        type = QByteArray(QMetaType::typeName(id)) + (reference ? "&" : "");
    return type;
}

// The type that holds the value of a parameter: "int&" -> "int", "QString" -> "QString".
QByteArray valueTypeName(QByteArray type) {
    if (type.endsWith('&'))
        type.chop(1);
    if (type.startsWith("const "))
        type = type.mid(6);
    return type;
}

// A non-const reference is how a method hands a value back, so call copies these arguments to the
// caller.
bool isOutParameter(const QByteArray &type) {
    return type.endsWith('&') && !type.startsWith("const ");
}

// Signals and non-public members cannot be reached through invoke.
bool isCallable(const QMetaMethod &m) {
    return m.access() == QMetaMethod::Public &&
           (m.methodType() == QMetaMethod::Method || m.methodType() == QMetaMethod::Slot);
}

// One argument converted to the parameter's type; `pointer` is what the meta-call receives.
struct Argument {
    QVariant holder;
    bool isVariant = false;
    // A QVariant parameter needs the address of the variant itself, any other type the address of
    // the value inside. The pointer is good only while this Argument stays in place.
    void *pointer() { return isVariant ? static_cast<void *>(&holder) : holder.data(); }
};

// Fills `out` with a value of exactly the parameter's type, since the meta-call reads raw memory
// and checks no types. Returns false for a type unknown to the meta-type system or a value that
// does not convert.
bool convertArgument(const QVariant &value, const QByteArray &type, Argument &out) {
    const QByteArray valueType = valueTypeName(type);
    if (valueType == "QVariant") {
        out.isVariant = true;
        out.holder = value;
        return true;
    }
    const int typeId = QMetaType::type(valueType.constData());
    if (typeId == QMetaType::UnknownType)
        return false;
    if (!value.isValid()) {
        // An invalid variant, also used for arguments the caller left out, becomes the type's
        // default value, such as 0 or an empty string.
        out.holder = QVariant(typeId, nullptr);
        return true;
    }
    if (QMetaType::typeFlags(typeId) & QMetaType::PointerToQObject) {
        QObject *object = qvariant_cast<QObject *>(value);
        const QMetaObject *wanted = QMetaType::metaObjectForType(typeId);
        // An object of an unrelated class is refused, as the method would otherwise receive a
        // pointer of the wrong type. A null object passes as a null pointer.
        if (object && wanted && !object->metaObject()->inherits(wanted))
            return false;
        // Stores the pointer itself under the parameter's type; the object is not copied and its
        // ownership does not change.
        out.holder = QVariant(typeId, &object);
        return true;
    }
    out.holder = value;
    // The string "12" for an int parameter becomes 12 here; a value already of the right type
    // skips the conversion.
    if (out.holder.userType() != typeId && !out.holder.convert(typeId))
        return false;
    return true;
}

// Runs one chosen method. Too many arguments are refused, missing ones get default values, and
// nothing is invoked unless every argument converts.
Outcome call(QObject *target, const QMetaMethod &method, QVariantList &args) {
    Outcome outcome;
    outcome.resolvedAs = method.methodSignature();
    const QList<QByteArray> types = method.parameterTypes();
    if (args.size() > types.size()) {
        outcome.kind = Outcome::BadArguments;
        return outcome;
    }
    // Sized once and not changed again, because the pointers gathered below lead into its
    // elements.
    QVector<Argument> arguments(types.size());
    for (int i = 0; i < types.size(); ++i) {
        if (!convertArgument(i < args.size() ? args.at(i) : QVariant(), types.at(i), arguments[i])) {
            outcome.kind = Outcome::BadArguments;
            return outcome;
        }
    }
    QVariant result;
    bool resultIsVariant = false;
    const QByteArray returnType = method.typeName();
    if (returnType == "QVariant") {
        resultIsVariant = true;
    } else if (method.returnType() != QMetaType::Void && method.returnType() != QMetaType::UnknownType) {
        // Gives the method a default value of its return type to write the result into; a void
        // method gets a null slot instead.
        result = QVariant(method.returnType(), nullptr);
    }
    // Slot 0 takes the result and the parameters follow from slot 1, which is the layout the
    // meta-call expects. Up to ten parameters fit without a heap allocation.
    QVarLengthArray<void *, 11> argv(types.size() + 1);
    argv[0] = resultIsVariant ? static_cast<void *>(&result) : (result.isValid() ? result.data() : nullptr);
    for (int i = 0; i < types.size(); ++i)
        argv[i + 1] = arguments[i].pointer();
    QMetaObject::metacall(target, QMetaObject::InvokeMetaMethod, method.methodIndex(), argv.data());
    // Only arguments the caller passed are written back; the list does not grow for parameters
    // that were filled in. Other arguments keep their original value and type.
    for (int i = 0; i < types.size() && i < args.size(); ++i) {
        if (isOutParameter(types.at(i)))
            args[i] = arguments[i].holder;
    }
    outcome.kind = Outcome::Invoked;
    outcome.value = result;
    return outcome;
}

// Tries the conversions on throw-away copies, so an overload that does not fit leaves the
// arguments as they were.
bool argumentsFit(const QMetaMethod &method, const QVariantList &args) {
    const QList<QByteArray> types = method.parameterTypes();
    for (int i = 0; i < args.size() && i < types.size(); ++i) {
        Argument probe;
        if (!convertArgument(args.at(i), types.at(i), probe))
            return false;
    }
    return true;
}

} // namespace

QByteArray Signature::normalised() const {
    if (!hasParentheses)
        return name;
    return name + '(' + parameters.join(',') + ')';
}

// Splits "Name(type name, ...)" into a name and normalised types. "Regen()" gives parentheses and
// no parameters, while "Iniset" gives no parentheses, which lets invoke take the parameter count
// from the arguments.
Signature parseSignature(const QByteArray &text) {
    Signature signature;
    const int open = text.indexOf('(');
    if (open < 0) {
        signature.name = text.trimmed();
        return signature;
    }
    signature.hasParentheses = true;
    signature.name = text.left(open).trimmed();
    int close = text.lastIndexOf(')');
    // Without a closing parenthesis the rest of the text counts as parameters, so "F(int" reads
    // like "F(int)".
    if (close < open)
        close = text.size();
    const QByteArray inner = text.mid(open + 1, close - open - 1).trimmed();
    if (!inner.isEmpty()) {
        // Template arguments hold commas too; split at the top level only.
        int depth = 0;
        QByteArray current;
        for (char c : inner) {
            if (c == '<')
                ++depth;
            else if (c == '>')
                --depth;
            // For "QMap<QString,int> m,int n" the first comma lies at depth 1 and stays in the
            // type; the second splits, giving two parameters.
            if (c == ',' && depth == 0) {
                signature.parameters.append(parameterType(current));
                current.clear();
            } else {
                current.append(c);
            }
        }
        signature.parameters.append(parameterType(current));
    }
    return signature;
}

Outcome invoke(QObject *target, const QByteArray &function, QVariantList &args) {
    if (!target)
        return {};
    const Signature signature = parseSignature(function);
    const QMetaObject *meta = target->metaObject();
    if (signature.hasParentheses) {
        const int exact = meta->indexOfMethod(signature.normalised().constData());
        if (exact >= 0 && isCallable(meta->method(exact)))
            return call(target, meta->method(exact), args);
    }
    // By name, as a dispatch interface resolves it: a method taking that many arguments whose
    // types the arguments convert to; failing that, any method of that name and arity.
    const int arity = signature.hasParentheses ? signature.parameters.size() : args.size();
    int fallback = -1;
    // Method indexes start with the base class, so going backwards tries the most derived class
    // first.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (!isCallable(method) || method.name() != signature.name || method.parameterCount() != arity)
            continue;
        if (argumentsFit(method, args))
            return call(target, method, args);
        // Remembered so that a method whose arguments do not convert is reported as BadArguments
        // and not as a missing member.
        fallback = i;
    }
    if (fallback >= 0)
        return call(target, meta->method(fallback), args);
    // Without arguments, both "Name" and "Name()" may read a property; a bare name with one
    // argument writes it below. Methods of that name have been tried before.
    if (arity == 0 && args.isEmpty())
        return readProperty(target, signature.name);
    if (!signature.hasParentheses && args.size() == 1)
        return writeProperty(target, signature.name, args.first());
    return {};
}

Outcome readProperty(QObject *target, const QByteArray &name) {
    Outcome outcome;
    if (!target)
        return outcome;
    const int index = target->metaObject()->indexOfProperty(name.constData());
    if (index < 0)
        return outcome;
    const QMetaProperty property = target->metaObject()->property(index);
    if (!property.isReadable())
        return outcome;
    // The kind is set only once the property is known to be readable; the earlier returns leave
    // the default outcome.
    outcome.kind = Outcome::PropertyRead;
    outcome.value = property.read(target);
    outcome.resolvedAs = name;
    return outcome;
}

Outcome writeProperty(QObject *target, const QByteArray &name, const QVariant &value) {
    Outcome outcome;
    if (!target)
        return outcome;
    const int index = target->metaObject()->indexOfProperty(name.constData());
    if (index < 0)
        return outcome;
    const QMetaProperty property = target->metaObject()->property(index);
    // Set before the check below, so a read-only property is reported as NotFound but still
    // carries its name.
    outcome.resolvedAs = name;
    if (!property.isWritable()) {
        outcome.kind = Outcome::NotFound;
        return outcome;
    }
    QVariant converted = value;
    // An object pointer is wrapped again under the property's own pointer type; a value that holds
    // no QObject becomes a null pointer.
    if (QMetaType::typeFlags(property.userType()) & QMetaType::PointerToQObject) {
        QObject *object = qvariant_cast<QObject *>(value);
        converted = QVariant(property.userType(), &object);
    }
    outcome.kind = property.write(target, converted) ? Outcome::PropertyWritten : Outcome::BadArguments;
    return outcome;
}

} // namespace AxDispatch
