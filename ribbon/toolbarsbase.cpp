#include "toolbarsbase.h"

#include "colorconstants.h"
#include "dialogseam.h"
#include "horizontalmenubutton.h"
#include "verticalmenubutton.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace {
struct NamedColor {
    const char *name;
    const char *color;
};
// Names as the panels show them; each is translated when the map is filled.
const NamedColor kNamedColors[] = {
    {QT_TRANSLATE_NOOP("ToolBarsBase", "红"), COLOR_RED},
    {QT_TRANSLATE_NOOP("ToolBarsBase", "黄"), COLOR_YELLOW},
    {QT_TRANSLATE_NOOP("ToolBarsBase", "蓝"), COLOR_BLUE},
    {QT_TRANSLATE_NOOP("ToolBarsBase", "绿"), COLOR_GREEN},
    {QT_TRANSLATE_NOOP("ToolBarsBase", "青"), COLOR_CYAN},
    {QT_TRANSLATE_NOOP("ToolBarsBase", "洋红"), COLOR_MAGENTA},
    {QT_TRANSLATE_NOOP("ToolBarsBase", "白"), COLOR_WHITE},
    {QT_TRANSLATE_NOOP("ToolBarsBase", "灰"), COLOR_GREY},
    {QT_TRANSLATE_NOOP("ToolBarsBase", "ByLayer"), COLOR_BYLAYER},
    {QT_TRANSLATE_NOOP("ToolBarsBase", "ByBlock"), COLOR_BYBLOCK},
};

struct IndexColor {
    int index;
    const char *color;
};
// The engine's colour indexes that have a colour text; grey has a name but no index.
const IndexColor kIndexColors[] = {
    {0, COLOR_BYBLOCK}, {1, COLOR_RED},     {2, COLOR_YELLOW}, {3, COLOR_GREEN},     {4, COLOR_CYAN},
    {5, COLOR_BLUE},    {6, COLOR_MAGENTA}, {7, COLOR_WHITE},  {256, COLOR_BYLAYER},
};

const char kDwgSuffix[] = "dwg";

ToolBarsBase *&kitPointer() {
    static ToolBarsBase *kit = nullptr;
    return kit;
}

// Runs while the application object is being destroyed, before widgets stop being usable.
void destroyKit() {
    delete kitPointer();
    kitPointer() = nullptr;
}

// Labels the two standard buttons of a box with the kit's Chinese captions.
void setCaptions(QMessageBox &box, QMessageBox::StandardButton accept, QMessageBox::StandardButton reject) {
    box.button(accept)->setText(ToolBarsBase::tr("确 定"));
    box.button(reject)->setText(ToolBarsBase::tr("取 消"));
}

// Makes triggering the action make the variant current on a split button. The button is the
// context object, so a pick can never reach a split button that is gone.
template <typename Button, typename Pick> void onTrigger(QAction *action, Button *button, Pick pick) {
    QObject::connect(action, &QAction::triggered, button, [button, pick] { pick(button); });
}
} // namespace

ToolBarsBase *ToolBarsBase::instance() {
    ToolBarsBase *&kit = kitPointer();
    if (!kit) {
        kit = new ToolBarsBase;
        qAddPostRoutine(destroyKit);
    }
    return kit;
}

ToolBarsBase::ToolBarsBase() : QWidget(nullptr) {
    for (const NamedColor &entry : kNamedColors)
        m_colorByName.insert(tr(entry.name), QString::fromLatin1(entry.color));
}

QAction *ToolBarsBase::CreateMenuAction(HorizontalMenuButton *button, const QString &key, const QString &text,
                                        const QString &iconPath) {
    auto *action = new QAction(text, this);
    action->setObjectName(key);
    button->AddMenuAction(key, iconPath, action);
    onTrigger(action, button, [=](HorizontalMenuButton *b) { b->SetCurrentAction(text, key, iconPath); });
    return action;
}

QAction *ToolBarsBase::CreateMenuActionWithTip(HorizontalMenuButton *button, const QString &key,
                                               const QString &text, const QString &iconPath,
                                               const QString &toolTip) {
    auto *action = new QAction(text, this);
    action->setObjectName(key);
    action->setToolTip(toolTip);
    button->AddMenuAction(key, iconPath, action);
    onTrigger(action, button,
              [=](HorizontalMenuButton *b) { b->SetCurrentActionWithTip(text, key, iconPath, toolTip); });
    return action;
}

QAction *ToolBarsBase::CreateVMenuActionWithTip(VerticalMenuButton *button, const QString &key,
                                                const QString &text, const QString &iconPath,
                                                const QString &toolTip) {
    auto *action = new QAction(text, this);
    action->setObjectName(key);
    action->setToolTip(toolTip);
    button->AddMenuAction(key, iconPath, action);
    onTrigger(action, button, [=](VerticalMenuButton *b) { b->SetCurrentAction(QString(), key, iconPath); });
    return action;
}

QString ToolBarsBase::GetColorByIndex(int index) const {
    qDebug() << "index" << index;
    for (const IndexColor &entry : kIndexColors)
        if (entry.index == index)
            return QString::fromLatin1(entry.color);
    return QString();
}

QString ToolBarsBase::GetNameByColor(const QString &color) const {
    for (auto it = m_colorByName.cbegin(); it != m_colorByName.cend(); ++it)
        if (it.value() == color)
            return it.key();
    return QString();
}

QString ToolBarsBase::GetInputText(const QString &title, const QString &label) {
    QInputDialog dialog(this);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setOkButtonText(tr("确定"));
    dialog.setCancelButtonText(tr("取消"));
    dialog.setTextValue(QString());
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

QString ToolBarsBase::GetSaveDwgFileName(const QString &defaultPath, const QString &caption) {
    QString path = DialogSeam::getSaveFileName(this, caption, defaultPath, tr("dwg (*.dwg)"));
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    // A name typed without a suffix is saved as a DWG file. The dialog only asked about
    // replacing the name as typed, so ask again before the suffixed name replaces a file.
    path += QLatin1Char('.') + QLatin1String(kDwgSuffix);
    if (QFileInfo::exists(path) &&
        !AskConfirm(caption, tr("%1 已存在。\n要替换它吗？").arg(QFileInfo(path).fileName())))
        return QString();
    return path;
}

void ToolBarsBase::ShowWarning(const QString &title, const QString &text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel);
    setCaptions(box, QMessageBox::Ok, QMessageBox::Cancel);
    DialogSeam::exec(box);
}

bool ToolBarsBase::AskConfirm(const QString &title, const QString &text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    setCaptions(box, QMessageBox::Yes, QMessageBox::No);
    const QMessageBox::StandardButton result = DialogSeam::exec(box);
    switch (result) {
    case QMessageBox::Yes:
        qDebug() << "Yes";
        return true;
    case QMessageBox::No:
        qDebug() << "NO";
        return false;
    default:
        qDebug() << "rst" << result;
        return false;
    }
}
