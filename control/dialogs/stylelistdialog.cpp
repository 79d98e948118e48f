/*
 * Runs the list side of a style editor, while the subclass stores the settings and moves them to
 * and from the fields. m_shown is the row whose settings are in the fields; before another row is
 * shown, a style is added or the dialog is accepted, keepStyle saves them. Subclasses must keep
 * their styles in the same order as the list rows, since the row is the only link between the two.
 */
#include "stylelistdialog.h"

#include "layer.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

void StyleListDialog::setUpList(const Widgets &widgets, const QStringList &names, const QString &current) {
    m_widgets = widgets;
    m_current = current;
    m_widgets.list->addItems(names);
    connect(m_widgets.list, &QListWidget::currentRowChanged, this, &StyleListDialog::picked);
    connect(m_widgets.newButton, &QPushButton::clicked, this, &StyleListDialog::newStyle);
    connect(m_widgets.newName, &QLineEdit::returnPressed, this, &StyleListDialog::newStyle);
    connect(m_widgets.setCurrent, &QPushButton::clicked, this, &StyleListDialog::makeCurrent);
    connect(m_widgets.buttons, &QDialogButtonBox::accepted, this, &StyleListDialog::finishEditing);
    const int row = std::max(0, names.indexOf(current));
    // Comes after the connections, because the row change is what makes picked show the first
    // style. A current name not in the list gives indexOf -1 and so row 0.
    m_widgets.list->setCurrentRow(row);
    showCurrent();
}

double StyleListDialog::edited(const QDoubleSpinBox *field, double shown) {
    // Rounds the stored value as the field would show it. With two decimals, 0.3333 becomes 0.33;
    // if the field still holds 0.33, the stored 0.3333 is returned, and after an edit to 0.5, 0.5
    // is.
    const double asShown =
        qBound(field->minimum(), field->valueFromText(field->textFromValue(shown)), field->maximum());
    return field->value() == asShown ? shown : field->value();
}

void StyleListDialog::picked(int row) {
    // Must run before m_shown changes and showStyle overwrites the fields; -1 means nothing has
    // been shown yet.
    if (m_shown >= 0)
        keepStyle(m_shown);
    m_shown = row;
    if (row >= 0) {
        showStyle(row);
        m_widgets.name->setText(tr("样式：%1").arg(m_widgets.list->item(row)->text()));
    }
}

void StyleListDialog::newStyle() {
    const QString name = m_widgets.newName->text().trimmed();
    if (!cad::isValidTableName(name)) {
        m_widgets.message->setText(tr("样式名称无效：%1").arg(name));
        return;
    }
    for (int i = 0; i < m_widgets.list->count(); ++i) {
        if (m_widgets.list->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            m_widgets.message->setText(tr("样式“%1”已存在。").arg(name));
            return;
        }
    }
    m_widgets.message->clear();
    // Saves pending edits first, so that the copy made by addStyle includes them.
    if (m_shown >= 0)
        keepStyle(m_shown);
    addStyle(name, m_shown);
    m_widgets.list->addItem(name);
    m_widgets.newName->clear();
    // Selecting the new row runs picked, which calls showStyle for it; the subclass must already
    // have the style at that index.
    m_widgets.list->setCurrentRow(m_widgets.list->count() - 1);
}

void StyleListDialog::makeCurrent() {
    if (QListWidgetItem *item = m_widgets.list->currentItem())
        m_current = item->text();
    showCurrent();
}

void StyleListDialog::showCurrent() {
    m_widgets.current->setText(tr("当前样式：%1").arg(m_current));
}

void StyleListDialog::finishEditing() {
    if (m_shown >= 0)
        keepStyle(m_shown);
    accept();
}
