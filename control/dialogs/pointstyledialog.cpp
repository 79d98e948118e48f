/*
 * Shows the point figures as a grid of exclusive buttons and the point size as a number with a
 * choice of unit. The button group uses the PDMODE values as its ids, so pointMode() reads the
 * checked id directly. The sign of PDSIZE is split into a radio button and a positive number on
 * the way in, and pointSize() joins them again on the way out.
 */
#include "pointstyledialog.h"

#include "ui_pointstyledialog.h"

#include <QButtonGroup>
#include <QToolButton>
#include <cmath>

// Each row of five adds 32 to the row above: index 7 is row 1, column 2, and holds 32 + 2 = 34.
const int PointStyleDialog::kModes[20] = {0, 1, 2, 3, 4, 32, 33, 34, 35, 36, 64, 65, 66, 67, 68, 96, 97, 98, 99, 100};

namespace {
constexpr double kDefaultPercent = 5; // what PDSIZE 0 shows
} // namespace

PointStyleDialog::PointStyleDialog(int pdmode, double pdsize, const std::function<QIcon(int)> &iconOf,
                                   QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::PointStyleDialog>()) {
    ui->setupUi(this);
    m_modes = new QButtonGroup(this);
    m_modes->setExclusive(true);
    bool known = false;
    for (int i = 0; i < 20; ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("toolButton_pdmode_%1").arg(kModes[i]));
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setIconSize(QSize(40, 40));
        button->setFixedSize(52, 52);
        if (iconOf)
            button->setIcon(iconOf(kModes[i]));
        button->setToolTip(QStringLiteral("PDMODE = %1").arg(kModes[i]));
        button->setStyleSheet(QStringLiteral("QToolButton { background-color: #ffffff; border: 1px solid #c8c8c8; }"
                                             "QToolButton:checked { border: 2px solid #2d8dfa; }"));
        m_modes->addButton(button, kModes[i]);
        ui->gridLayout_styles->addWidget(button, i / 5, i % 5);
        if (kModes[i] == pdmode) {
            button->setChecked(true);
            known = true;
        }
    }
    // A mode outside the table selects figure 0, so one button is checked from the start.
    if (!known)
        m_modes->button(0)->setChecked(true);

    // -3 shows as 3 %, 0 as the default 5 % and 2.5 as 2.5 drawing units. Written as "not greater
    // than zero" so that zero counts as relative.
    const bool relative = !(pdsize > 0);
    ui->radioButton_relative->setChecked(relative);
    ui->radioButton_absolute->setChecked(!relative);
    ui->doubleSpinBox_size->setValue(relative ? (pdsize < 0 ? -pdsize : kDefaultPercent) : pdsize);
    const auto showUnit = [this] {
        ui->label_unit->setText(ui->radioButton_relative->isChecked() ? QStringLiteral("%") : QStringLiteral("单位"));
    };
    showUnit();
    connect(ui->radioButton_relative, &QRadioButton::toggled, this, showUnit);
}

PointStyleDialog::~PointStyleDialog() = default;

int PointStyleDialog::pointMode() const {
    return m_modes->checkedId() < 0 ? 0 : m_modes->checkedId();
}

// A dialog opened with 0 and left alone returns -5, the explicit form of the default.
double PointStyleDialog::pointSize() const {
    const double size = ui->doubleSpinBox_size->value();
    return ui->radioButton_relative->isChecked() ? -size : size;
}
