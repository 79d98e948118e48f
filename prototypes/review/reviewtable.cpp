/*
 * Gives the prototype's tables one read-only look and builds cells that keep a check box in the
 * middle; the two functions share no state.
 */
#include "reviewtable.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>

void styleReviewTable(QTableWidget *table) {
    table->verticalHeader()->hide();
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignHCenter);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section{background:rgb(230,230,250);color: black;}"));
}

QWidget *centredCheckBoxCell() {
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout makes the cell the box's parent, so deleting the cell deletes the box too.
    layout->addWidget(new QCheckBox);
    layout->setAlignment(Qt::AlignCenter);
    return cell;
}
