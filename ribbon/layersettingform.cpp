/*
 * Shows one layer as a row of buttons and works on its own copy of the layer's properties. A click
 * on a state button flips the flag in that copy, redraws the icons and then emits the change with
 * the layer's name; the row itself writes nothing to the drawing. Colour takes a separate path,
 * through a dialog and slot_getColor.
 */
#include "layersettingform.h"

#include "toolbarsbase.h"
#include "ui_layersettingform.h"

#include <QColorDialog>
#include <QDebug>

namespace {
// Relies on the joining of adjacent string literals, so the argument must be a literal and not a
// variable.
#define TW_LAYER_ICON(name) ":/ZuRuz_resources/resources/vedUduSvg/Layer/layerProperty/" name

// The icon of each state button for its state true and false.
struct StateIcons {
    // Pointers to members let one constant table serve every row: showStates applies them to its
    // own ui and m_layer.
    QToolButton *Ui_LayerSettingForm::*button;
    bool LayerProperty::*state;
    const char *whenTrue;
    const char *whenFalse;
};
const StateIcons kStateIcons[] = {
    {&Ui_LayerSettingForm::toolButton_OnorOff, &LayerProperty::isOff, TW_LAYER_ICON("isoff.svg"),
     TW_LAYER_ICON("isonlayer.svg")},
    {&Ui_LayerSettingForm::toolButton_Frz_unFrz, &LayerProperty::isFrozen, TW_LAYER_ICON("isFrz.svg"),
     TW_LAYER_ICON("isUnFrz.svg")},
    {&Ui_LayerSettingForm::toolButton_Lck_Unlck, &LayerProperty::isLocked, TW_LAYER_ICON("islck.svg"),
     TW_LAYER_ICON("isUnlck.svg")},
};
} // namespace

LayerSettingForm::LayerSettingForm(DrawWidgetGetter getter, LayerProperty layerProperty, QWidget *parent)
    : ToolBaseWidget(parent, std::move(getter)), ui(new Ui_LayerSettingForm),
      m_layerName(layerProperty.qsName), m_layer(layerProperty) {
    ui->setupUi(this);
    setFixedSize(336, 32);
    ui->label_name->setText(m_layerName);
    showStates();
    // Index colour needs all three components negative. Otherwise they are written out as they
    // are, so 255, 0, 0 gives "background-color:rgb(255,0,0)".
    if (m_layer.hasIndexColor()) {
        ui->toolButton_color->setStyleSheet(
            tr("background-color:%1").arg(ToolBarsBase::instance()->GetColorByIndex(m_layer.colorIndex)));
    } else {
        ui->toolButton_color->setStyleSheet(
            tr("background-color:rgb(%1,%2,%3)").arg(m_layer.red).arg(m_layer.green).arg(m_layer.blue));
    }
}

LayerSettingForm::~LayerSettingForm() {
    delete ui;
}

void LayerSettingForm::showStates() {
    for (const StateIcons &icons : kStateIcons) {
        // True means that the flag is set, not that the layer is on: for isOff it selects the
        // "off" icon.
        const bool on = m_layer.*icons.state;
        (ui->*icons.button)->setIcon(QIcon(QString::fromLatin1(on ? icons.whenTrue : icons.whenFalse)));
    }
}

// setupUi connects this slot by its name, as it does the other on_..._clicked slots. Renaming the
// slot or the widget still compiles but breaks the connection.
void LayerSettingForm::on_toolButton_OnorOff_clicked() {
    m_layer.isOff = !m_layer.isOff;
    showStates();
    // The signal carries "is on", the opposite of the stored flag: a visible layer goes from isOff
    // false to true, and false is sent. The frozen and locked signals send their flags unchanged.
    // Emitting comes last because a receiver may rebuild the layer list and hide this row before
    // the call returns.
    emit IsOnOffChangedSig(m_layerName, !m_layer.isOff);
}

void LayerSettingForm::on_toolButton_Frz_unFrz_clicked() {
    m_layer.isFrozen = !m_layer.isFrozen;
    showStates();
    emit IsFrzUnFrzChangedSig(m_layerName, m_layer.isFrozen);
}

void LayerSettingForm::on_toolButton_Lck_Unlck_clicked() {
    m_layer.isLocked = !m_layer.isLocked;
    showStates();
    emit IsLckUnLCKChangedSig(m_layerName, m_layer.isLocked);
}

// Only an accepted colour reaches slot_getColor; a cancelled dialog changes nothing.
void LayerSettingForm::on_toolButton_color_clicked() {
    // Made on the first click, not with the row: a colour dialog costs more than the rest of the
    // row, and a drawing of many layers builds a row for each when it opens.
    if (!m_colorDialog) {
        m_colorDialog = new QColorDialog(this);
        // Connected once, together with the dialog's creation. Connecting on every click would
        // make one accepted colour run the slot several times.
        connect(m_colorDialog, &QColorDialog::colorSelected, this, &LayerSettingForm::slot_getColor);
        m_colorDialog->setWindowTitle(tr("选择颜色 "));
    }
    m_colorDialog->exec();
}

// The components come from QColor as 0 to 255, so a picked colour is always reported as a true
// colour, never as an index.
void LayerSettingForm::slot_getColor(QColor color) {
    qDebug() << "slot_getColor ";
    ui->toolButton_color->setStyleSheet(QStringLiteral("background-color:rgb(%1,%2,%3);")
                                            .arg(color.red())
                                            .arg(color.green())
                                            .arg(color.blue()));
    emit ColorChangedSig(m_layerName, color.red(), color.green(), color.blue());
}
