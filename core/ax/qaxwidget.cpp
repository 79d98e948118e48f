/*
 * Shows the engine's view inside a window and routes property access by name: Qt's own properties
 * first, then the control's.
 */
#include "qaxwidget.h"

#include <QDynamicPropertyChangeEvent>
#include <QVBoxLayout>

QAxWidget::QAxWidget(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

QAxWidget::QAxWidget(const QString &classId, QWidget *parent, Qt::WindowFlags flags)
    : QAxWidget(parent, flags) {
    // The delegated constructor has already made the layout, which controlChanged() needs once the
    // view exists.
    setControl(classId);
}

QAxWidget::~QAxWidget() {
    clear();
}

QVariant QAxWidget::property(const char *name) const {
    if (metaObject()->indexOfProperty(name) >= 0)
        return QWidget::property(name);
    return controlProperty(name);
}

bool QAxWidget::setProperty(const char *name, const QVariant &value) {
    if (metaObject()->indexOfProperty(name) >= 0)
        return QWidget::setProperty(name, value);
    return setControlProperty(name, value);
}

QSize QAxWidget::sizeHint() const {
    if (auto *view = qobject_cast<QWidget *>(engineObject()))
        return view->sizeHint();
    return QWidget::sizeHint();
}

void QAxWidget::controlChanged() {
    auto *view = qobject_cast<QWidget *>(engineObject());
    // A null view, after clear() or for an engine object that is no widget, removes the focus
    // proxy; otherwise focus given to this widget goes to the view.
    setFocusProxy(view);
    if (view) {
        // Adding the view to the layout also makes it a child of this widget.
        layout()->addWidget(view);
        view->show();
    }
}

bool QAxWidget::event(QEvent *event) {
    if (event->type() == QEvent::DynamicPropertyChange)
        forwardDynamicProperty(static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName());
    return QWidget::event(event);
}
