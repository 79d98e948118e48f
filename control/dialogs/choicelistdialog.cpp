/*
 * Shows texts in a list, stores each one's value on its item and returns the value of the current
 * item.
 */
#include "choicelistdialog.h"

#include "ui_choicelistdialog.h"

#include <QPushButton>

ChoiceListDialog::ChoiceListDialog(const QString &title, const QVector<Choice> &choices,
                                   const QVariant &current, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::ChoiceListDialog>()) {
    ui->setupUi(this);
    setWindowTitle(title);
    for (const Choice &choice : choices) {
        auto *item = new QListWidgetItem(choice.text, ui->listWidget_choices);
        item->setData(Qt::UserRole, choice.value);
        // If several choices equal the current value, the last of them ends up selected.
        if (choice.value == current)
            ui->listWidget_choices->setCurrentItem(item);
    }
    QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    // Set here once because the connection below is made after the initial selection and does not
    // see it. With no match for the current value, OK starts disabled.
    ok->setEnabled(ui->listWidget_choices->currentItem() != nullptr);
    connect(ui->listWidget_choices, &QListWidget::currentItemChanged, this,
            [ok](QListWidgetItem *item) { ok->setEnabled(item != nullptr); });
    connect(ui->listWidget_choices, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

ChoiceListDialog::~ChoiceListDialog() = default;

QVariant ChoiceListDialog::value() const {
    const QListWidgetItem *item = ui->listWidget_choices->currentItem();
    return item ? item->data(Qt::UserRole) : QVariant();
}
