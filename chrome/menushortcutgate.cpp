#include "menushortcutgate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

MenuShortcutGate::MenuShortcutGate(QWidget *scope, std::function<bool(QWidget *focus)> typesCommands)
    : QObject(scope), m_scope(scope), m_typesCommands(std::move(typesCommands)) {
    // The override is asked of whichever widget has the focus, so only an application filter
    // sees it for every widget of the window.
    qApp->installEventFilter(this);
}

MenuShortcutGate::~MenuShortcutGate() {
    qApp->removeEventFilter(this);
}

bool MenuShortcutGate::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::ShortcutOverride || !m_scope)
        return false;
    // The override travels from the focus widget up to its window; one answer is enough.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget != QApplication::focusWidget() || widget->window() != m_scope->window())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!plain || key->text().isEmpty() || !key->text().at(0).isPrint() || !m_typesCommands(widget))
        return false;
    event->accept();
    return true;
}
