/*
 * Builds a fixed-size dialog around a table of sample drawings and wires its buttons. The
 * constructor fills the rows and connects each row's choose button to selectDrawingReviewerSlot,
 * which runs a PersonnelList modally and tints the button. No choice is read back from the table
 * or the chooser.
 */
#include "cdrawingreview.h"

#include "personnellist.h"
#include "reviewtable.h"
#include "ui_cdrawingreview.h"

#include <QHeaderView>
#include <QPushButton>

namespace {
constexpr int kRows = 4;
constexpr int kColumns = 4;
constexpr int kFirstYear = 2020;
} // namespace

CDrawingReview::CDrawingReview(QWidget *parent) : QDialog(parent), ui(new Ui_ID_DrawingReview) {
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(size());

    QTableWidget *table = ui->tableWidget_listdata;
    const int width = table->width();
    table->setRowCount(kRows);
    table->setColumnCount(kColumns);
    styleReviewTable(table);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->setHorizontalHeaderLabels({tr("选择"), tr("文件名"), tr("创建时间"), tr("审核人员")});

    for (int row = 0; row < kRows; ++row) {
        table->setCellWidget(row, 0, centredCheckBoxCell());
        table->setItem(row, 1, new QTableWidgetItem(QString::number(row) + QStringLiteral("_test1.dwg")));
        table->setItem(row, 2, new QTableWidgetItem(QString::number(row + kFirstYear)));
        auto *choose = new QPushButton(tr("请选择"));
        table->setCellWidget(row, 3, choose);
        // Only columns 1 and 2 hold items; 0 and 3 hold cell widgets, for which item() returns
        // null.
        for (int column : {1, 2})
            table->item(row, column)->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        connect(choose, &QPushButton::clicked, this, [this, choose] { selectDrawingReviewerSlot(choose); });
    }
    // The widths add up to just under the table's: for 500 pixels, 50 + 250 + 100 + 99 = 499.
    table->setColumnWidth(0, width / 10);
    table->setColumnWidth(1, width / 2);
    table->setColumnWidth(2, width / 5);
    table->setColumnWidth(3, width / 5 - 1);

    connect(ui->Button_OK, &QPushButton::clicked, this, &CDrawingReview::buttonOkSlot);
    connect(ui->Button_cancel, &QPushButton::clicked, this, &CDrawingReview::buttonRejectSlot);
}

CDrawingReview::~CDrawingReview() {
    delete ui;
}

void CDrawingReview::selectDrawingReviewerSlot(QPushButton *pBtn) {
    {
        // The result of exec is ignored: the button is tinted however the chooser ends.
        PersonnelList chooser;
        chooser.exec();
    }
    if (pBtn)
        pBtn->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(200, 200, 169);} "));
}

void CDrawingReview::buttonOkSlot() {
    accept();
}

void CDrawingReview::buttonRejectSlot() {
    reject();
}
