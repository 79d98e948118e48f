/*
 * Dresses up a page of attribute tools: it gives icons to four buttons that come from the form and
 * adds one split button filled from a table. It derives from plain QWidget and holds no getter, so
 * it has no route to a drawing. The form must be set up first, because the icon loop uses the
 * buttons it creates.
 */
#include "piecetoolform.h"

#include "horizontalmenubutton.h"
#include "panelparts.h"
#include "ui_piecetoolform.h"

namespace {
const char kContext[] = "PieceToolForm";

// The first entry matches the key and icon the split button is created with, so keep it first.
// With kNoCommand throughout, no entry is bound to a command.
const RibbonVariant kAttributeDisplayVariants[] = {
    {"saveAttributeDisplayBtn", QT_TRANSLATE_NOOP("PieceToolForm", "保持属性显示"),
     "Retain attribute display.svg",
     QT_TRANSLATE_NOOP("PieceToolForm", "保持属性显示\n按各属性自身的设置显示或隐藏"), kNoCommand},
    {"ShowAllAttribute", QT_TRANSLATE_NOOP("PieceToolForm", "显示所有属性"), "Show all attributes.svg",
     QT_TRANSLATE_NOOP("PieceToolForm", "显示所有属性\n显示图形中的所有属性"), kNoCommand},
    {"hideAllAttribute", QT_TRANSLATE_NOOP("PieceToolForm", "隐藏所有属性"), "Hide all attributes.svg",
     QT_TRANSLATE_NOOP("PieceToolForm", "隐藏所有属性\n隐藏图形中的所有属性"), kNoCommand},
};
} // namespace

PieceToolForm::PieceToolForm(QWidget *parent) : QWidget(parent), ui(new Ui_PieceToolForm) {
    ui->setupUi(this);
    const QString icons = PanelParts::iconFolder("Piece");
    const QSize iconSize(31, 31);
    // Pairs each form button with its icon file, so another button needs just one more row. It is
    // built after setupUi because it copies the button pointers, which are not set before that.
    const struct {
        QToolButton *button;
        const char *icon;
    } iconButtons[] = {
        {ui->toolButton_attributeDefine, "Define attributes.svg"},
        {ui->toolButton_attributeManager, "Block Property Manager.svg"},
        {ui->toolButton_AttSync, "Sync attributes.svg"},
        {ui->toolButton_Base, "Set base point.svg"},
    };
    for (const auto &entry : iconButtons) {
        entry.button->setIcon(QIcon(icons + QString::fromUtf8(entry.icon)));
        entry.button->setIconSize(iconSize);
    }

    // Created in code and placed by hand: 84 wide from x 136, it ends at 220. Its click signal is
    // left unconnected.
    m_attributeDisplayBtn =
        new HorizontalMenuButton(QString(), QStringLiteral("saveAttributeDisplayBtn"),
                                 icons + QStringLiteral("Retain attribute display.svg"), this);
    addVariants(m_attributeDisplayBtn, kContext, icons, kAttributeDisplayVariants);
    m_attributeDisplayBtn->move(136, 2);
    m_attributeDisplayBtn->SetButtonSize(84, 31, true);
}

PieceToolForm::~PieceToolForm() {
    delete ui;
}

// Connection by name looks only at methods known to the meta-object system, so plain private
// methods like these are passed over despite their names.
void PieceToolForm::on_toolButton_AttDef_clicked() {}

void PieceToolForm::on_toolButton_BattMan_clicked() {}

void PieceToolForm::on_toolButton_AttSync_clicked() {}

void PieceToolForm::on_toolButton_AttDisp_clicked() {}

void PieceToolForm::on_toolButton_Base_clicked() {}
