#pragma once

#include <QDialog>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

namespace Ui {
class ChoiceListDialog;
}

// Picks one item of a list ("listWidget_choices"); a double click or OK takes it. The linetype and
// lineweight choosers are this dialog with their own items.
class ChoiceListDialog : public QDialog {
    Q_OBJECT
  public:
    struct Choice {
        QString text;
        QVariant value;
    };

    ChoiceListDialog(const QString &title, const QVector<Choice> &choices, const QVariant &current,
                     QWidget *parent = nullptr);
    ~ChoiceListDialog() override;

    // The chosen item's value; invalid when nothing is chosen.
    QVariant value() const;

  private:
    std::unique_ptr<Ui::ChoiceListDialog> ui;
};
