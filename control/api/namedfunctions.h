#pragma once

#include <QString>
#include <QVariant>

class DrawControl;

// The functions a host calls by name through the control's Call, Cal, CallLongParam1 and
// CallDoubleParam1, in one table. `argument` is invalid for Cal. False for an unknown name or an
// argument the function cannot use.
bool runNamedFunction(DrawControl &control, const QString &name, const QVariant &argument);
