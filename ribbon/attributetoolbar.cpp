/*
 * Carries property values both ways between the panel's controls and the selected drawing objects.
 * A choice in a combo box or the colour menu arrives in a slot, which goes through callControl,
 * writes the value to the selected entities and then refreshes the display once. Reported values
 * come in through the display methods, which block a combo box's signals while moving it, so that
 * showing a value does not write it back. Both directions rely on the UserRole data that
 * setItemData puts on the combo items, so build fills it in before the panel is used.
 */
#include "attributetoolbar.h"

#include "attributetoolform.h"
#include "colorbutton.h"
#include "colorsettingform.h"
#include "drawwidget.h"
#include "execommand.h"
#include "panelparts.h"
#include "selectedentities.h"
#include "styledbackground.h"
#include "toolbarsbase.h"
#include "ui_attributetoolbar.h"
#include "zodivozlib.h"

#include <QDebug>
#include <QMenu>
#include <QSignalBlocker>
#include <QWidgetAction>

#include <iterator>
#include <memory>

using namespace ZoDivoZLib;

namespace {
constexpr int kFeatureMatchCommand = 46;
// The same value stands in the first row of kChosenColors and as kByLayer in the colour form; the
// three have to agree.
constexpr int kByLayerIndex = 256;

// What each lineweight item writes, in item order: hundredths of a millimetre, -1 ByLayer,
// -2 ByBlock, -3 the default lineweight.
const int kLineweights[] = {-1, -2, -3, 0,  5,  9,  13,  15,  18,  20,  25,  30,  35, 40,
                            50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

// What each linetype item writes, in item order; three items show a text of their own.
const char *const kLinetypes[] = {"ByLayer",
                                  "ByBlock",
                                  "Continuous",
                                  "ACAD_ISO02W100",
                                  "ACAD_ISO03W100",
                                  "ACAD_ISO04W100",
                                  "ACAD_ISO05W100",
                                  "ACAD_ISO06W100",
                                  "ACAD_ISO07W100",
                                  "ACAD_ISO08W100",
                                  "ACAD_ISO09W100",
                                  "ACAD_ISO10W100",
                                  "ACAD_ISO11W100",
                                  "ACAD_ISO12W100",
                                  "ACAD_ISO13W100",
                                  "ACAD_ISO14W100",
                                  "ACAD_ISO15W100",
                                  "BORDER",
                                  "CENTER",
                                  "DASHDOT",
                                  "DASHED",
                                  "DIVIDE",
                                  "DOT",
                                  "FENCELIN1",
                                  "HIDDEN",
                                  "HOT_WATER",
                                  "PHANTOM"};

// How the engine words the three special lineweights, and the items that show them.
const struct {
    const char *text;
    int item;
} kReportedLineweights[] = {{"随层", 0}, {"随块", 1}, {"缺省", 2}};

// What the colour button shows for a chosen index colour.
const struct {
    int index;
    // Goes unchanged into the swatch's style sheet, so it must be a colour that Qt style sheets
    // accept.
    const char *color;
    // Only marked for translation here; showChosenColor translates it with tr, so the context in
    // the macro has to stay the class name.
    const char *name;
} kChosenColors[] = {
    {256, "#FFFFFF", QT_TRANSLATE_NOOP("AttributeToolBar", "ByLayer")},
    {0, "#FFFFFF", QT_TRANSLATE_NOOP("AttributeToolBar", "ByBlock")},
    {1, "#FF0000", QT_TRANSLATE_NOOP("AttributeToolBar", "红色")},
    {2, "#FFFF00", QT_TRANSLATE_NOOP("AttributeToolBar", "黄")},
    {3, "#00FF00", QT_TRANSLATE_NOOP("AttributeToolBar", "绿")},
    {4, "#55ffff", QT_TRANSLATE_NOOP("AttributeToolBar", "青")},
    {5, "#0000FF", QT_TRANSLATE_NOOP("AttributeToolBar", "蓝")},
    {6, "#FF00FF", QT_TRANSLATE_NOOP("AttributeToolBar", "洋红")},
    {7, "#FFFFFF", QT_TRANSLATE_NOOP("AttributeToolBar", "白")},
};

// The colour button's labels are white on its dark face.
const char kColorButtonLabels[] = "ColorButton QLabel{color:#FFFFFF;}";
const char kColorIconStyle[] =
    "border-image: url(:/ZuRuz_resources/resources/vedUduSvg/Attribute/Object color.svg);";
const char kFeatureMatchIcon[] = ":/ZuRuz_resources/resources/vedUduSvg/Attribute/Feature matching_large.svg";
} // namespace

// The two constructors differ only in what the base class receives: a getter here, an executor in
// the other. The ui object must exist before build runs, because build starts by filling it.
AttributeToolBar::AttributeToolBar(DrawWidgetGetter getter, QWidget *parent)
    : ToolBaseWidget(parent, std::move(getter)), ui(new Ui_AttributeToolBar) {
    build();
}

AttributeToolBar::AttributeToolBar(ExeCommand *command, QWidget *parent)
    : ToolBaseWidget(parent, command), ui(new Ui_AttributeToolBar) {
    build();
}

void AttributeToolBar::build() {
    // The slots named on_..., such as on_toolButton_featurematch_clicked, have no connect call in
    // build. They depend on Qt's connection by name during setupUi, so a widget and its slot must
    // be renamed together.
    ui->setupUi(this);

    m_page = new AttributeToolForm(this);
    // A child made before its parent is shown would appear together with it, hence the explicit
    // hide.
    m_page->hide();

    ui->toolButton_featurematch->setIcon(QIcon(QString::fromUtf8(kFeatureMatchIcon)));
    ui->toolButton_featurematch->setIconSize(QSize(40, 40));
    ui->toolButton_featurematch->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ui->toolButton_featurematch->setToolTip(
        tr("特性匹配(MATCHPROPERTY)\n将选定的对象特性应用到其他对象\n\n"
           "可应用的特性类型包括颜色、图层、线型、线型比例、线宽、打印样式、透明度和其他指定特性。 "));

    setFixedSize(340, 112);

    // Starts white and named ByLayer, the same picture showChosenColor gives for index 256.
    m_colorButton = new ColorButton(255, 255, 255, tr("ByLayer"), this);
    m_colorButton->setGeometry(110, 10, 220, 24);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("colorMenu"));
    // Equal to kFormSize in the colour form, which fills this menu; change both together.
    menu->setFixedSize(184, 202);
    m_colorForm = new ColorSettingForm(this);
    auto *action = new QWidgetAction(menu);
    // The action takes ownership of the form here, and the action itself belongs to the menu, so
    // the panel must not delete the form on its own.
    action->setDefaultWidget(m_colorForm);
    menu->addAction(action);
    m_colorButton->setMenu(menu);
    m_colorButton->setContextMenuPolicy(Qt::NoContextMenu);
    // A press opens the menu at once, so the button has no click action of its own.
    m_colorButton->setPopupMode(QToolButton::InstantPopup);

    ui->toolButton_feature->setToolTip(tr("特性匹配\n将选定的对象特性应用到其他对象\n\n"
                                          "可应用的特性类型包括颜色、图层、线型、线型比例、线宽、打印样式、"
                                          "透明度和其他指定特性。"));
    ui->comboBox_linewidth->setToolTip(
        tr("线宽（LINEWIDTH）\n用于选择要设置为当前的线宽（如果未选定任何对象），或更改选定对象的线宽。"));
    ui->comboBox_linetype->setToolTip(
        tr("线型（LINETYPE）\n用于选择要置为当前的线型，或更改选定对象的线型。"));

    // Has to follow setupUi, since the data is attached to items that already exist in the lists.
    setItemData();

    ui->label_color->setStyleSheet(QString::fromUtf8(kColorIconStyle));
    setStyleSheet(PanelParts::styleSheet(PanelParts::FontOn::ToolButtons, PanelParts::Hover::Plain,
                                         QString::fromLatin1(kColorButtonLabels)));

    connect(m_colorForm, &ColorSettingForm::sendSelectedColor, this,
            &AttributeToolBar::sendSelectedColorSlot);
}

AttributeToolBar::~AttributeToolBar() {
    // The ui object is not a QObject and has no parent to free it. The widgets it points to are
    // children of the panel and go with the panel.
    delete ui;
}

// Pairs item i with table entry i, so the order of the items in the form must match the tables.
// Item 4 of the lineweights, for example, gets 5, which is 0.05 mm. Each loop ends at the shorter
// of table and list, so items past the table's end get no data here.
void AttributeToolBar::setItemData() {
    // Filling in data is not a choice by the user, so no signal from the lists may reach the
    // writing slots meanwhile.
    const QSignalBlocker blockTypes(ui->comboBox_linetype);
    const QSignalBlocker blockWidths(ui->comboBox_linewidth);
    for (int i = 0; i < int(std::size(kLinetypes)) && i < ui->comboBox_linetype->count(); ++i)
        ui->comboBox_linetype->setItemData(i, QString::fromLatin1(kLinetypes[i]), Qt::UserRole);
    for (int i = 0; i < int(std::size(kLineweights)) && i < ui->comboBox_linewidth->count(); ++i)
        ui->comboBox_linewidth->setItemData(i, kLineweights[i], Qt::UserRole);
}

// ---- writing what the user chose

void AttributeToolBar::on_comboBox_linewidth_currentIndexChanged(int index) {
    // A combo box reports -1 when it has no current item. Without the check the missing data would
    // convert to 0, which is a real lineweight in the table. Item 10 passes on 25, that is 0.25
    // mm.
    if (index >= 0)
        LineWeightChanged(ui->comboBox_linewidth->itemData(index, Qt::UserRole).toInt());
}

void AttributeToolBar::on_comboBox_linetype_currentIndexChanged(int index) {
    // With -1 the item data would be an empty name, and that would be written to the selection.
    if (index >= 0)
        LineTypeChanged(ui->comboBox_linetype->itemData(index, Qt::UserRole).toString());
}

// Every write runs only with a drawing open: without one the engine's current instance may be a
// closed drawing's, whose selection is not the user's.
void AttributeToolBar::sendSelectedColorSlot(bool isIndex, int indexValue, int R, int G, int B) {
    // Captures by reference, so the lambda must have run by the time callControl returns.
    callControl([&](QAxWidget *control, ExeCommand *) {
        ForEachSelectedEntity([&](IVxDrawEntity *entity) {
            if (!entity)
                return false;
            if (isIndex) {
                entity->SetcolorIndex(indexValue);
            } else if (std::unique_ptr<IVxDrawVcCmColor> color{entity->TrueColor()}) {
                // The colour object is owned by the unique_ptr and deleted after the call. If
                // TrueColor returns null, the entity keeps its colour.
                color->SetRGB(R, G, B);
            }
            return false;
        });
        // One refresh after the loop, not one for each entity.
        ZoDivoZ(control).UpdateDisplay();
    });
    // Stands outside callControl, so the button takes on the choice whether or not anything was
    // written.
    showChosenColor(isIndex, indexValue, R, G, B);
}

// Uses the fixed table, not the ToolBarsBase lookup that serves reported colours. Index 1 shows
// "#FF0000" with its translated name; a free colour 10, 20, 30 shows the text "10,20,30". An index
// outside the table leaves the button as it was.
void AttributeToolBar::showChosenColor(bool isIndex, int indexValue, int R, int G, int B) {
    if (!isIndex) {
        m_colorButton->SetRGB(R, G, B, tr("%1,%2,%3").arg(R).arg(G).arg(B));
        return;
    }
    for (const auto &chosen : kChosenColors) {
        if (chosen.index == indexValue) {
            m_colorButton->SetColorName(QString::fromLatin1(chosen.color), tr(chosen.name));
            return;
        }
    }
}

// Takes the value in the units of kLineweights and passes it on without checking it against the
// table.
void AttributeToolBar::LineWeightChanged(int lineweight) {
    callControl([lineweight](QAxWidget *control, ExeCommand *) {
        ForEachSelectedEntity([lineweight](IVxDrawEntity *entity) {
            // A null entry is passed over without a write and gets the same return value as a
            // written one.
            if (entity)
                entity->SetLineweight(lineweight);
            return false;
        });
        ZoDivoZ(control).UpdateDisplay();
    });
}

void AttributeToolBar::LineTypeChanged(QString qsLineTypename) {
    qDebug() << "qsLineTypename" << qsLineTypename;
    // The name is captured by reference and lives only as long as this call, so the write cannot
    // be deferred.
    callControl([&qsLineTypename](QAxWidget *control, ExeCommand *) {
        ForEachSelectedEntity([&qsLineTypename](IVxDrawEntity *entity) {
            if (entity)
                entity->SetLineType(qsLineTypename);
            return false;
        });
        ZoDivoZ(control).UpdateDisplay();
    });
}

void AttributeToolBar::on_toolButton_featurematch_clicked() {
    // Needs the executor, not the control: the panel loops over no entities here and leaves the
    // work to the command.
    callCommand([](ExeCommand *executor) { executor->ExecuteCommandById(kFeatureMatchCommand); });
}

// ---- showing what the engine reports

void AttributeToolBar::ResetToByLayer() {
    // Uses the display methods, so the drawing stays untouched. Lineweight -1 and the name
    // "ByLayer" both lead to item 0 of their lists.
    GetCurObjectColor(true, kByLayerIndex, 0, 0, 0);
    SetLineWeightValue(-1);
    GetCurObjLineType(QStringLiteral("ByLayer"));
}

void AttributeToolBar::GetCurObjectColor(bool isIndex, int indexValue, int R, int G, int B) {
    qDebug() << "GetCurObjectColor" << isIndex << indexValue << R << G << B;
    if (isIndex) {
        ToolBarsBase *kit = ToolBarsBase::instance();
        const QString color = kit->GetColorByIndex(indexValue);
        // The name is derived from the colour text, not from the index. If either text is empty,
        // ColorButton clears the name.
        const QString name = kit->GetNameByColor(color);
        qDebug() << "GetCurObjectColor" << name;
        m_colorButton->SetColorName(color, name);
        return;
    }
    // Three negative components mean that no colour was reported, so -1, -1, -1 keeps the button's
    // present colour.
    if (R < 0 && G < 0 && B < 0)
        return;
    m_colorButton->SetRGB(R, G, B, tr("%1,%2,%3").arg(R).arg(G).arg(B));
}

// The engine reports the stored linetype name, which three items do not show as their text
// ("HIDDEN" is shown as "HLDDEN"), so the name is matched against what the items write first.
// Linetype names compare without regard to case, as the drawing does.
void AttributeToolBar::GetCurObjLineType(QString lineType) {
    QComboBox *list = ui->comboBox_linetype;
    // Stays -1 until a match is found, and the loop condition stops at the first one. "hidden"
    // matches the data "HIDDEN" of item 24.
    int item = -1;
    for (int i = 0; i < list->count() && item < 0; ++i) {
        if (list->itemData(i, Qt::UserRole).toString().compare(lineType, Qt::CaseInsensitive) == 0)
            item = i;
    }
    // Second try, by the visible text and with exact case, for a name that no item carries as
    // data.
    if (item < 0)
        item = list->findText(lineType, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An unknown linetype leaves the list where it was, unlike SetLineWeightValue, which falls
    // back to item 0.
    if (item < 0)
        return;
    // Without the blocker, setCurrentIndex would emit currentIndexChanged and the slot would write
    // the reported linetype to the whole selection.
    const QSignalBlocker showOnly(list);
    list->setCurrentIndex(item);
}

void AttributeToolBar::GetCurObjLineWidth(QString lineWidth) {
    qDebug() << "GetCurObjLineWidth qslineWeight: " << lineWidth;
    QComboBox *list = ui->comboBox_linewidth;
    int item = -1;
    // The special words map to fixed item positions, so "随块" gives item 1. The texts differ from
    // each other, so at most one matches and the loop needs no early exit.
    for (const auto &reported : kReportedLineweights) {
        if (lineWidth == QString::fromUtf8(reported.text))
            item = reported.item;
    }
    // An ordinary lineweight has to equal the item's visible text exactly.
    if (item < 0)
        item = list->findText(lineWidth, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (item < 0)
        return;
    // Set only once an item is known; it keeps the change from being written back as a user's
    // choice.
    const QSignalBlocker showOnly(list);
    list->setCurrentIndex(item);
}

void AttributeToolBar::SetLineWeightValue(int lineweight) {
    QComboBox *list = ui->comboBox_linewidth;
    // Searches the numbers stored by setItemData, not the visible texts: 25 finds item 10.
    const int item = list->findData(lineweight, Qt::UserRole);
    const QSignalBlocker showOnly(list);
    // A value that no item carries, such as 17, shows item 0, ByLayer.
    list->setCurrentIndex(item >= 0 ? item : 0);
}

// ---- events

void AttributeToolBar::mousePressEvent(QMouseEvent *) {}
// The default QWidget handlers ignore mouse events, which then pass to the parent. An empty body
// leaves the event accepted, so calling the base class here would let it through.
void AttributeToolBar::mouseReleaseEvent(QMouseEvent *) {}
void AttributeToolBar::mouseMoveEvent(QMouseEvent *) {}

void AttributeToolBar::paintEvent(QPaintEvent *) {
    // A QWidget subclass does not draw its style sheet background by itself, hence the helper.
    paintStyledBackground(this);
}
