#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The drawing aids a control keeps for itself (not in the drawing file): integer system variables
// with their defaults and allowed ranges, in one table. Names compare without regard to case.
class ControlVariables {
  public:
    ControlVariables(); // every variable at its default

    static bool isControlVariable(const QString &name);
    static QStringList names();
    bool get(const QString &name, int *value) const;
    // False (and nothing changes) for an unknown name or a value outside the variable's range.
    bool set(const QString &name, int value);

  private:
    QHash<QString, int> m_values; // upper-case name -> value
};
