/*
 * Edits hatch options in a form and paints a live sample of the chosen pattern. A change of
 * pattern or angle calls showSwatch(), which hands the pattern's line families to
 * paintHatchSwatch(); that function uses no dialog state and paints with whatever painter it is
 * given. Both buttons accept the dialog and differ only in the flag they set, which
 * selectObjects() reports beside options().
 */
#include "hatchdialog.h"

#include "ui_hatchdialog.h"

#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QtMath>
#include <cmath>

namespace {
constexpr int kMostLines = 400;  // lines of one family in a sample
constexpr int kMostDashes = 400; // dashes of one line in a sample
} // namespace

HatchDialog::HatchDialog(const cad::HatchOptions &options, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::HatchDialog>()) {
    ui->setupUi(this);
    for (const cad::HatchPattern &p : cad::predefinedHatchPatterns())
        ui->comboBox_pattern->addItem(p.name, p.description);
    // addItem() stored the description as user data; views take tooltips from ToolTipRole, so it
    // is copied there.
    for (int i = 0; i < ui->comboBox_pattern->count(); ++i)
        ui->comboBox_pattern->setItemData(i, ui->comboBox_pattern->itemData(i), Qt::ToolTipRole);
    // The match ignores case, and an unknown name falls back to the first pattern.
    const int index = ui->comboBox_pattern->findText(options.pattern, Qt::MatchFixedString);
    ui->comboBox_pattern->setCurrentIndex(index >= 0 ? index : 0);
    ui->doubleSpinBox_angle->setValue(options.angle);
    ui->doubleSpinBox_scale->setValue(options.scale);
    (options.islandStyle == 1   ? ui->radioButton_outer
     : options.islandStyle == 2 ? ui->radioButton_ignore
                                : ui->radioButton_normal)
        ->setChecked(true);
    // Connected after the boxes are filled, so the starting values cause no repaints and the call
    // at the end paints once. The scale is not connected because the sample does not read it.
    connect(ui->comboBox_pattern, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &HatchDialog::showSwatch);
    connect(ui->doubleSpinBox_angle, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &HatchDialog::showSwatch);
    connect(ui->pushButton_pickPoints, &QPushButton::clicked, this, [this] {
        // Set before accept(), whose signals may already lead to code that reads the flag.
        m_selectObjects = false;
        accept();
    });
    connect(ui->pushButton_selectObjects, &QPushButton::clicked, this, [this] {
        m_selectObjects = true;
        accept();
    });
    showSwatch();
}

HatchDialog::~HatchDialog() = default;

cad::HatchOptions HatchDialog::options() const {
    cad::HatchOptions o;
    o.pattern = ui->comboBox_pattern->currentText();
    o.angle = ui->doubleSpinBox_angle->value();
    o.scale = ui->doubleSpinBox_scale->value();
    // Island styles other than 1 and 2 were shown as normal, so they come back as 0.
    o.islandStyle = ui->radioButton_outer->isChecked() ? 1 : ui->radioButton_ignore->isChecked() ? 2 : 0;
    return o;
}

void HatchDialog::showSwatch() {
    const cad::HatchPattern *pattern = cad::findHatchPattern(ui->comboBox_pattern->currentText());
    QPixmap pixmap(ui->label_swatch->minimumSize());
    pixmap.fill(Qt::white);
    if (pattern) {
        // The painter lives in this block so that it has finished before the label gets the
        // pixmap.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inch patterns at 64 pixels to the inch: their lines a few pixels apart.
        paintHatchSwatch(painter, QRectF(QPointF(0, 0), pixmap.size()), *pattern,
                         cad::hatchPatternLines(*pattern, 1, ui->doubleSpinBox_angle->value(), false), 64);
    }
    ui->label_swatch->setPixmap(pixmap);
    ui->label_swatch->setToolTip(pattern ? pattern->description : QString());
}

void paintHatchSwatch(QPainter &painter, const QRectF &area, const cad::HatchPattern &pattern,
                      const QVector<cad::HatchPatternLine> &lines, double pixelsPerUnit) {
    painter.save();
    painter.setClipRect(area);
    if (pattern.solid) {
        painter.fillRect(area, QColor(60, 60, 60));
        painter.restore();
        return;
    }
    painter.setPen(QPen(QColor(30, 30, 30), 1));
    // Drawing units with y up, the area's middle at the origin.
    const QPointF middle = area.center();
    const auto screen = [&](const QPointF &p) { return QPointF(middle.x() + p.x() * pixelsPerUnit, middle.y() - p.y() * pixelsPerUnit); };
    // Half the area's diagonal in drawing units, enough to cover it at any line angle. For 96 by
    // 128 pixels at 64 to the unit: 160 / 64 / 2 = 1.25.
    const double reach = std::hypot(area.width(), area.height()) / pixelsPerUnit / 2;
    for (const cad::HatchPatternLine &line : lines) {
        const double a = qDegreesToRadians(line.angle);
        const QPointF u(std::cos(a), std::sin(a)), n(-u.y(), u.x());
        // The signed distance between neighbouring lines: the part of the offset across the line.
        // Near zero the lines coincide, and the divisions below would fail.
        const double spacing = line.offset.x() * n.x() + line.offset.y() * n.y();
        if (std::abs(spacing) < 1e-9)
            continue;
        const double baseAcross = line.base.x() * n.x() + line.base.y() * n.y();
        // The range of lines that can cross the view, with one to spare at each end. Reach 1.25,
        // spacing 0.125 and a base at the origin give -11 to 11.
        const int first = int(std::floor((-reach - baseAcross) / std::abs(spacing))) - 1;
        const int last = int(std::ceil((reach - baseAcross) / std::abs(spacing))) + 1;
        double cycle = 0;
        for (double d : line.dashes)
            cycle += std::abs(d);
        for (int k = std::max(first, -kMostLines); k <= std::min(last, kMostLines); ++k) {
            // The range was counted with the absolute spacing, so a negative spacing steps the
            // other way to reach the same lines.
            const int step = spacing > 0 ? k : -k;
            const QPointF origin = line.base + line.offset * step;
            // Where along the line the view begins, counted from the line's own origin.
            const double start = -reach - (origin.x() * u.x() + origin.y() * u.y());
            const QPointF from = origin + u * start;
            if (line.dashes.isEmpty() || cycle <= 0) {
                painter.drawLine(screen(from), screen(from + u * (2 * reach)));
                continue;
            }
            // Goes back to a whole cycle before the view, so that dashes stay in phase with the
            // line's origin. Start -1.3 and cycle 0.5: -1.3 + 0.3 - 0.5 = -1.5.
            double t = start - std::fmod(start, cycle) - (start < 0 ? cycle : 0);
            for (int dash = 0; t < start + 2 * reach && dash < kMostDashes * line.dashes.size(); ++dash) {
                const double d = line.dashes[dash % line.dashes.size()];
                const QPointF p = origin + u * t;
                // A positive length is a dash, zero a dot and a negative one a gap. A dot does not
                // advance t, but the cycle is above zero here, so a full pass through the list
                // does.
                if (d > 0)
                    painter.drawLine(screen(p), screen(p + u * d));
                else if (d == 0)
                    painter.drawPoint(screen(p));
                t += std::abs(d);
            }
        }
    }
    painter.restore();
}
