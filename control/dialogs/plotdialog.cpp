/*
 * Moves the print form's state between its widgets and a PlotSettings value. setSettings() fills
 * the widgets and settings() reads them afresh on each call; the preview and the checks behind OK
 * both start from settings(), so they judge what is on screen. The picked window has no input
 * widget: it lives in m_window and enters through setSettings(). updateControls() derives the
 * enabled states and the two info labels, and runs after each change that affects them.
 */
#include "plotdialog.h"

#include "modalrun.h"
#include "ui_plotdialog.h"
#include "ui_plotpreviewdialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace {

// The papers offered, as desktop CAD's plotters offer them.
const QPageSize::PageSizeId kPapers[] = {QPageSize::A4, QPageSize::A3,     QPageSize::A2,    QPageSize::A1,
                                         QPageSize::A0, QPageSize::B5,     QPageSize::B4,    QPageSize::Letter,
                                         QPageSize::Legal, QPageSize::Tabloid};

// The "what to print" choices, in the order of the list.
const PlotSettings::Area kAreas[] = {PlotSettings::Area::Display, PlotSettings::Area::Extents,
                                     PlotSettings::Area::Window};

} // namespace

// The lists are filled before the signals are connected. Adding the first item to an empty combo
// box already changes its index, which would otherwise run updateControls() while later lists are
// still empty. The single call at the end then sets the starting state.
PlotDialog::PlotDialog(const QStringList &printers, Preview preview, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::PlotDialog>()), m_preview(std::move(preview)) {
    ui->setupUi(this);
    for (const QString &printer : printers)
        ui->comboBox_printer->addItem(printer, printer);
    // The PDF entry comes last and carries an empty name as its data, which is what
    // PlotSettings::toPdf() tests. With no printers in the system it is the sole entry and so the
    // selected one.
    ui->comboBox_printer->addItem(tr("打印到 PDF 文件"), QString());
    for (QPageSize::PageSizeId id : kPapers)
        ui->comboBox_paper->addItem(QPageSize::name(id), int(id));
    // These texts must stay in the order of kAreas, because settings() uses the list index to look
    // up the area and updateControls() takes index 2 for the window.
    ui->comboBox_area->addItems({tr("显示"), tr("范围"), tr("窗口")});
    ui->comboBox_area->setCurrentIndex(1);
    connect(ui->comboBox_printer, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { updateControls(); });
    connect(ui->comboBox_paper, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { updateControls(); });
    connect(ui->comboBox_area, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { updateControls(); });
    connect(ui->checkBox_fit, &QCheckBox::toggled, this, [this] { updateControls(); });
    // done() goes round accept(), so picking a window needs neither a file name nor an existing
    // window. The code 2 differs from QDialog's Rejected (0) and Accepted (1).
    connect(ui->pushButton_window, &QPushButton::clicked, this, [this] { done(PickWindow); });
    connect(ui->pushButton_browse, &QPushButton::clicked, this, [this] { browse(); });
    connect(ui->pushButton_preview, &QPushButton::clicked, this, [this] { showPreview(); });
    updateControls();
}

// Defined here, where the generated Ui class is complete; the unique_ptr in the header could not
// delete a type that is only declared.
PlotDialog::~PlotDialog() = default;

PlotSettings PlotDialog::settings() const {
    PlotSettings s;
    s.printer = ui->comboBox_printer->currentData().toString();
    s.pdfFile = ui->lineEdit_pdfFile->text().trimmed();
    s.paper = QPageSize::PageSizeId(ui->comboBox_paper->currentData().toInt());
    s.landscape = ui->radioButton_landscape->isChecked();
    // A combo box without a selection reports -1; the bound turns that into 0, the display, and
    // keeps the lookup inside the three entries.
    s.area = kAreas[qBound(0, ui->comboBox_area->currentIndex(), 2)];
    s.window = m_window;
    s.fit = ui->checkBox_fit->isChecked();
    s.unitsPerMm = ui->doubleSpinBox_scale->value();
    s.center = ui->checkBox_center->isChecked();
    s.monochrome = ui->checkBox_monochrome->isChecked();
    s.lineweights = ui->checkBox_lineweights->isChecked();
    return s;
}

void PlotDialog::setSettings(const PlotSettings &s) {
    const int printer = ui->comboBox_printer->findData(s.printer);
    // A printer that is no longer installed falls back to the last entry, which is the PDF file.
    ui->comboBox_printer->setCurrentIndex(printer >= 0 ? printer : ui->comboBox_printer->count() - 1);
    ui->lineEdit_pdfFile->setText(s.pdfFile);
    const int paper = ui->comboBox_paper->findData(int(s.paper));
    ui->comboBox_paper->setCurrentIndex(paper >= 0 ? paper : 0);
    (s.landscape ? ui->radioButton_landscape : ui->radioButton_portrait)->setChecked(true);
    // Set before the area, since changing the index runs updateControls() at once and that reads
    // m_window.
    m_window = s.window;
    for (int i = 0; i < 3; ++i)
        if (kAreas[i] == s.area)
            ui->comboBox_area->setCurrentIndex(i);
    ui->checkBox_fit->setChecked(s.fit);
    ui->doubleSpinBox_scale->setValue(s.unitsPerMm);
    ui->checkBox_center->setChecked(s.center);
    ui->checkBox_monochrome->setChecked(s.monochrome);
    ui->checkBox_lineweights->setChecked(s.lineweights);
    // Needed even though the signals are connected: a widget set to the value it already has emits
    // nothing, so a new window under an unchanged area would leave the old coordinates in the
    // label.
    updateControls();
}

void PlotDialog::updateControls() {
    const bool pdf = ui->comboBox_printer->currentData().toString().isEmpty();
    ui->lineEdit_pdfFile->setEnabled(pdf);
    ui->pushButton_browse->setEnabled(pdf);
    // The size is that of the upright sheet whatever the orientation chosen: A4 reads 210 × 297
    // for landscape too.
    const QSizeF mm = QPageSize::size(QPageSize::PageSizeId(ui->comboBox_paper->currentData().toInt()),
                                      QPageSize::Millimeter);
    ui->label_paperSize->setText(tr("%1 × %2 毫米").arg(mm.width()).arg(mm.height()));
    const bool window = ui->comboBox_area->currentIndex() == 2;
    ui->pushButton_window->setEnabled(window);
    ui->label_window->setText(window && !m_window.isNull()
                                  ? tr("(%1, %2) - (%3, %4)")
                                        .arg(m_window.left(), 0, 'f', 2)
                                        .arg(m_window.top(), 0, 'f', 2)
                                        .arg(m_window.right(), 0, 'f', 2)
                                        .arg(m_window.bottom(), 0, 'f', 2)
                                  : QString());
    ui->doubleSpinBox_scale->setEnabled(!ui->checkBox_fit->isChecked());
}

void PlotDialog::browse() {
    auto *files = new QFileDialog(this, tr("打印到 PDF 文件"), ui->lineEdit_pdfFile->text(), tr("PDF 文件 (*.pdf)"));
    files->setObjectName(QStringLiteral("plotFileDialog"));
    files->setOption(QFileDialog::DontUseNativeDialog);
    files->setAcceptMode(QFileDialog::AcceptSave);
    files->setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets this one, so "plan" comes back as "plan.pdf".
    files->setDefaultSuffix(QStringLiteral("pdf"));
    runModal<QFileDialog>(files, [this](QFileDialog &d) {
        if (!d.selectedFiles().isEmpty())
            ui->lineEdit_pdfFile->setText(d.selectedFiles().first());
    });
}

void PlotDialog::showPreview() {
    // Only the window is checked here, not the PDF file name, so a page can be previewed before
    // the user has decided where to save it.
    if (const QString why = windowProblem(); !why.isEmpty()) {
        ui->label_message->setText(why);
        return;
    }
    const QImage page = m_preview ? m_preview(settings()) : QImage();
    if (page.isNull()) {
        ui->label_message->setText(tr("没有可以预览的内容。"));
        return;
    }
    // Removes the message of an earlier failed attempt, which would otherwise stay beside a
    // preview that worked.
    ui->label_message->clear();
    runModal<PlotPreviewDialog>(new PlotPreviewDialog(page, this), nullptr);
}

// Both sides must be greater than zero, so a window never picked (0 by 0), one collapsed to a line
// (100 by 0) and one with a negative side are all refused. An empty string means there is no
// problem.
QString PlotDialog::windowProblem() const {
    const PlotSettings s = settings();
    if (s.area == PlotSettings::Area::Window && (s.window.width() <= 0 || s.window.height() <= 0))
        return tr("请先按“窗口<”在图形中指定要打印的窗口。");
    return QString();
}

QString PlotDialog::problem() const {
    const PlotSettings s = settings();
    if (s.toPdf() && s.pdfFile.isEmpty())
        return tr("请指定 PDF 文件名。");
    return windowProblem();
}

// Returning without calling the base class keeps the dialog open, with the reason shown in it.
void PlotDialog::accept() {
    if (const QString why = problem(); !why.isEmpty()) {
        ui->label_message->setText(why);
        return;
    }
    QDialog::accept();
}

PlotPreviewDialog::PlotPreviewDialog(const QImage &page, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::PlotPreviewDialog>()) {
    ui->setupUi(this);
    ui->label_page->setPixmap(QPixmap::fromImage(page));
}

PlotPreviewDialog::~PlotPreviewDialog() = default;
