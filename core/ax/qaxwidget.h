#pragma once

#include "engineeventsignals.h"
#include "qaxbase.h"

#include <QWidget>

// The widget that hosts the CAD control in a window: the control's own view fills it.
// The control's events are this widget's signals, so they connect by signature text
// (SIGNAL(CustomEvent(QString))) and by name (on_axWidget_CustomEvent).
class QAxWidget : public QWidget, public QAxBase {
    Q_OBJECT
  public:
    explicit QAxWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    explicit QAxWidget(const QString &classId, QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~QAxWidget() override;

    // Properties by name: this widget's own Qt properties (objectName, layoutDirection ...),
    // else the control's ("Iniset", "ViewColor", "DrawColor" ...).
    QVariant property(const char *name) const;
    bool setProperty(const char *name, const QVariant &value);

    QSize sizeHint() const override;

  signals:
    // The events of the CAD control, in the control's own signatures.
    TW_ENGINE_EVENT_SIGNALS

  protected:
    QObject *qObject() const override { return const_cast<QAxWidget *>(this); }
    QWidget *hostWidget() override { return this; }
    void controlChanged() override;
    bool event(QEvent *event) override;
};
