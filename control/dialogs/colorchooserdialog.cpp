/*
 * Builds a grid of index colour buttons and keeps one chosen colour, which starts from the
 * caller's. Swatches, the ByLayer and ByBlock buttons and the true colour dialog all end in
 * setColor(), which updates the stored colour together with its preview and text, so these cannot
 * drift apart. The caller reads the result from color().
 */
#include "colorchooserdialog.h"

#include "modalrun.h"
#include "propertytexts.h"
#include "ui_colorchooserdialog.h"

#include <QColorDialog>
#include <QToolButton>

namespace {
const int kSwatchSize = 14;
// The index table laid out as desktop CAD shows it: 10..249 in 24 hue columns of ten shades,
// then the nine fixed colours, then the six greys.
const int kHueColumns = 24;
const int kShades = 10;
} // namespace

ColorChooserDialog::ColorChooserDialog(const cad::CadColor &initial, bool allowByLayerByBlock,
                                       QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::ColorChooserDialog>()) {
    ui->setupUi(this);
    // The last digit gives the row and the tens give the column: 10 lands in row 0, column 0, and
    // 249 in row 9, column 23.
    for (int index = 10; index <= 249; ++index)
        addSwatch(index, (index % kShades), index / kShades - 1);
    // The fixed colours take columns 0 to 8 of the row below the shades.
    for (int index = 1; index <= 9; ++index)
        addSwatch(index, kShades, index - 1);
    // The greys share that row at its right end: 250 goes to column 18 and 255 to column 23.
    for (int index = 250; index <= 255; ++index)
        addSwatch(index, kShades, kHueColumns - 6 + (index - 250));

    ui->pushButton_byLayer->setVisible(allowByLayerByBlock);
    ui->pushButton_byBlock->setVisible(allowByLayerByBlock);
    connect(ui->pushButton_byLayer, &QPushButton::clicked, this,
            [this] { setColor(cad::CadColor::byLayer()); });
    connect(ui->pushButton_byBlock, &QPushButton::clicked, this,
            [this] { setColor(cad::CadColor::byBlock()); });
    connect(ui->pushButton_trueColor, &QPushButton::clicked, this, &ColorChooserDialog::chooseTrueColor);

    // ByLayer or ByBlock as the initial colour is refused when those buttons are hidden; index
    // colour 7 is shown instead.
    const bool usable =
        initial.isValid() && (allowByLayerByBlock || initial.isIndex() || initial.isTrueColor());
    setColor(usable ? initial : cad::CadColor::fromIndex(7));
}

ColorChooserDialog::~ColorChooserDialog() = default;

void ColorChooserDialog::addSwatch(int index, int row, int column) {
    auto *button = new QToolButton(ui->groupBox_index);
    button->setObjectName(QStringLiteral("toolButton_aci_%1").arg(index));
    button->setFixedSize(kSwatchSize, kSwatchSize);
    button->setAutoRaise(false);
    const cad::CadColor color = cad::CadColor::fromIndex(index);
    button->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: 1px solid #606060; }")
                              .arg(QColor(color.rgb()).name()));
    button->setToolTip(QStringLiteral("%1 (%2)").arg(cad::colorText(color)).arg(index));
    // The colour is captured by value, since the local is gone when the click arrives.
    connect(button, &QToolButton::clicked, this, [this, color] { setColor(color); });
    ui->gridLayout_index->addWidget(button, row, column);
}

void ColorChooserDialog::setColor(const cad::CadColor &color) {
    // An invalid colour changes nothing, so the previous choice stands.
    if (!color.isValid())
        return;
    m_color = color;
    ui->label_swatch->setPixmap(cad::colorSwatch(color, 20).pixmap(20, 20));
    ui->label_chosen->setText(cad::colorText(color));
}

void ColorChooserDialog::chooseTrueColor() {
    // ByLayer and ByBlock are neither index nor true colours, so the dialog opens on white for
    // them.
    const QRgb start = m_color.isTrueColor() || m_color.isIndex() ? m_color.rgb() : qRgb(255, 255, 255);
    auto *dialog = new QColorDialog(QColor(start), this);
    // Qt's own dialog: the platform's would not be drivable (nor look the same everywhere).
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    dialog->setWindowTitle(QStringLiteral("真彩色"));
    runModal<QColorDialog>(dialog, [this](QColorDialog &chosen) {
        // The result is stored as a true colour, even if it equals one of the index colours.
        setColor(cad::CadColor::fromRgb(chosen.currentColor().rgb()));
    });
}
