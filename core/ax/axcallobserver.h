#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// A test seam: every call that goes through the container (creating an object, calling a member,
// reading or writing a property, asking for a sub-object) is reported here, so a test can see
// exactly what the control received, in order.
struct AxCall {
    enum Kind { Create, Call, PropertyGet, PropertySet, SubObject };
    Kind kind = Call;
    QString object;    // the class id of a created object, else the interface name
    QByteArray member; // normalised: "Regen()", "GetSysVarLong(QString,int&)", "Iniset"
    QVariantList args; // after the call: by-reference arguments hold what came back
    QVariant result;
    bool resolved = false; // false when the control has no such member
    QByteArray resolvedAs; // the control's member that served it, e.g. "GetSysVarLong(QString,int&)"
};

// Called by the container for each call; cheap when nobody records.
void reportAxCall(const AxCall &call);

// Records every call while it lives (several recorders may overlap; each sees all calls).
// Thread-safe: calls made on a pool worker are recorded too.
class AxCallRecorder {
  public:
    AxCallRecorder();
    ~AxCallRecorder();
    AxCallRecorder(const AxCallRecorder &) = delete;
    AxCallRecorder &operator=(const AxCallRecorder &) = delete;

    QList<AxCall> calls() const;
    // The members called, in order, e.g. {"SetSysVarLong(QString,int)", "Regen()"}.
    QList<QByteArray> members() const;
    void clear();

  private:
    friend void reportAxCall(const AxCall &call);
    mutable QList<AxCall> m_calls;
};
