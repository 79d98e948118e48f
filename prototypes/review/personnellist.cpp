/*
 * Shows a fixed-size table of sample reviewers, each row a centred name beside a tick box; the
 * ticks are not read back here.
 */
#include "personnellist.h"

#include "reviewtable.h"
#include "ui_personnellist.h"

namespace {
constexpr int kRows = 3;
} // namespace

PersonnelList::PersonnelList(QWidget *parent) : QDialog(parent), ui(new Ui_PersonnelList) {
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(size());

    QTableWidget *table = ui->tableWidget_select;
    table->setRowCount(kRows);
    table->setColumnCount(2);
    styleReviewTable(table);
    table->setHorizontalHeaderLabels({tr("人员"), tr("选择")});
    for (int row = 0; row < kRows; ++row) {
        auto *person = new QTableWidgetItem(placeholderName());
        person->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        table->setItem(row, 0, person);
        table->setCellWidget(row, 1, centredCheckBoxCell());
    }
    const int width = table->width();
    // Three quarters go to the name and a quarter, less one pixel, to the tick box: a width of 400
    // gives 300 and 99.
    table->setColumnWidth(0, width * 3 / 4);
    table->setColumnWidth(1, width / 4 - 1);
}

PersonnelList::~PersonnelList() {
    delete ui;
}

QString PersonnelList::placeholderName() {
    return tr("审核人");
}
