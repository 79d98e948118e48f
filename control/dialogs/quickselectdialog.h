#pragma once

#include "quickselect.h"

#include <QDialog>
#include <memory>

namespace Ui {
class QuickSelectDialog;
}

// Quick select over a snapshot of the drawing's selectable objects: apply to ("comboBox_applyTo":
// 整个图形, or 当前选择 when something is selected), object type ("comboBox_type": 所有图元 and
// the types present), property ("listWidget_property"), operator ("comboBox_operator"), value
// ("comboBox_value": the values present), include or exclude, append. "label_count" tells how many
// objects the choice takes.
class QuickSelectDialog : public QDialog {
    Q_OBJECT
  public:
    QuickSelectDialog(QVector<quickselect::Item> items, QVector<cad::ObjectId> current, QWidget *parent = nullptr);
    ~QuickSelectDialog() override;

    quickselect::Criteria criteria() const;
    // The selection the choice makes.
    QVector<cad::ObjectId> selection() const;

  private:
    QVector<quickselect::Item> scope() const;
    void fillTypes();
    void fillValues();
    void showCount();

    std::unique_ptr<Ui::QuickSelectDialog> ui;
    QVector<quickselect::Item> m_items;
    QVector<cad::ObjectId> m_current;
};
