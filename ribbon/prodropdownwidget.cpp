/*
 * Fills a list with the texts of a map and follows its selection through a slot that copies the
 * list's current row into a member.
 */
#include "prodropdownwidget.h"

#include "ui_prodropdownwidget.h"

ProDropDownWidget::ProDropDownWidget(int value, QMap<int, QString> items, QWidget *parent)
    : QWidget(parent), ui(new Ui_ProDropDownWidget), m_value(value), m_items(items) {
    ui->setupUi(this);
    ui->listWidget->clear();
    // Connected before the list is filled, so the selection made at the end already reaches the
    // slot.
    connect(ui->listWidget, &QListWidget::itemSelectionChanged, this,
            &ProDropDownWidget::OnItemSelectionChanged);
    // A row is a position, not a key: keys 2 and 5 become rows 0 and 1.
    for (const QString &text : qAsConst(m_items))
        ui->listWidget->addItem(text);
    ui->listWidget->setCurrentRow(0);
}

ProDropDownWidget::~ProDropDownWidget() {
    delete ui;
}

// An invalid index leaves the stored row as it was.
void ProDropDownWidget::OnListWidgetItemClicked(QModelIndex &index) {
    if (index.isValid())
        m_currentRow = index.row();
}

void ProDropDownWidget::OnItemSelectionChanged() {
    m_currentRow = ui->listWidget->currentRow();
}
