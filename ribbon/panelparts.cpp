/*
 * Supplies the panels with ready-made widgets, their style sheet and deferred commands. The
 * widgets are parented to what the caller passes in, so Qt frees them, and the caller still has to
 * place them. Commands are wrapped in functions that do nothing until they are called with an
 * executor.
 */
#include "panelparts.h"

#include "execommand.h"
#include "toolbasewidget.h"

#include <QIcon>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace PanelParts {

// Order matters, as the later of two equally specific rules wins: ownRules can override the shared
// rules before it, but not the tooltip rule after it.
QString styleSheet(FontOn font, Hover hover, const QString &ownRules) {
    const QString ribbonFont = QStringLiteral("font:\"微软雅黑\";font-size:12px;");
    const QString dark =
        QStringLiteral("{background:#262626;border:none;") + ribbonFont + QStringLiteral("}");
    QString sheet = QStringLiteral("QWidget{background:#434343;color:#FFFFFF;border:none;") +
                    (font == FontOn::AllWidgets ? ribbonFont : QString()) + QStringLiteral("}") +
                    QStringLiteral("QToolButton{background:transparent;border:none;") + ribbonFont +
                    QStringLiteral("}");
    if (hover == Hover::Dark)
        sheet += QStringLiteral("QToolButton:hover") + dark + QStringLiteral("QToolButton:selected") + dark;
    return sheet + ownRules +
           QStringLiteral("QToolTip{border:1px solid rgb(118,118,118);background:#CCCCCC;color:#000000;"
                          "font-size:12px;}");
}

// Ends in a slash so that callers can append a file name directly: "Piece" plus "create.svg" gives
// ":/ZuRuz_resources/resources/vedUduSvg/Piece/create.svg".
QString iconFolder(const char *folder) {
    return QStringLiteral(":/ZuRuz_resources/resources/vedUduSvg/") + QString::fromLatin1(folder) +
           QLatin1Char('/');
}

QToolButton *toolButton(QWidget *parent, const QString &text, const QString &iconPath, const QString &toolTip,
                        int iconSide, Qt::ToolButtonStyle style) {
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(QIcon(iconPath));
    button->setIconSize(QSize(iconSide, iconSide));
    button->setToolButtonStyle(style);
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    return button;
}

QToolButton *titleButton(QWidget *panel, const QString &text, QWidget *page, QSize menuSize, QSize pageSize) {
    auto *button = new QToolButton(panel);
    // Setting a menu on a tool button does not transfer ownership, so the panel is made its
    // parent.
    auto *menu = new QMenu(panel);
    menu->setObjectName(QStringLiteral("drawMenu"));
    menu->setFixedSize(menuSize);
    auto *action = new QWidgetAction(menu);
    // From here the action owns the page, and the page is destroyed with it; callers must not
    // delete it themselves.
    action->setDefaultWidget(page);
    menu->addAction(action);
    page->setFixedSize(pageSize);
    button->setMenu(menu);
    button->setContextMenuPolicy(Qt::NoContextMenu);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setText(text);
    return button;
}

void runOnClick(QToolButton *button, ToolBaseWidget *panel, int code) {
    // The panel is the connection's context object, so the connection ends with the panel and the
    // captured pointer is not used after that.
    QObject::connect(button, &QToolButton::clicked, panel, [panel, code] {
        if (code != kNoCommand)
            panel->callCommand(runCode(code));
    });
}

// Captures the option pointer, not its text, so the string must outlive the returned function, as
// a literal does. The executor must not be null.
std::function<void(ExeCommand *)> runCode(int code, const char *option) {
    return [code, option](ExeCommand *executor) {
        if (executor->ExecuteCommandById(code) && option)
            executor->SendInput(QString::fromLatin1(option));
    };
}

} // namespace PanelParts
