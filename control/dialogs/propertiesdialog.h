#pragma once

#include "propertysheet.h"

#include <QDialog>
#include <QPair>
#include <QStringList>
#include <memory>

namespace Ui {
class PropertiesDialog;
}

// The properties palette: a row per property of the sheet, each with an editor
// ("editor_<key>": a line for texts and numbers, a list for layers, linetypes and lineweights, a
// button that opens the colour chooser, a box for a flag). A value the objects do not share shows
// "*多种*" and stays as it is unless the user changes it.
class PropertiesDialog : public QDialog {
    Q_OBJECT
  public:
    PropertiesDialog(const cad::PropertySheet &sheet, const QStringList &layers, const QStringList &linetypes,
                     QWidget *parent = nullptr);
    ~PropertiesDialog() override;

    // The rows the user changed, with their new values, in the sheet's order.
    QVector<QPair<QString, QVariant>> edits() const;

  private:
    QWidget *editorFor(const cad::PropertyRow &row, const QStringList &layers, const QStringList &linetypes);
    void changed(const QString &key, const QVariant &value);

    std::unique_ptr<Ui::PropertiesDialog> ui;
    QStringList m_order;
    QMap<QString, QVariant> m_edits;
};
