#pragma once

#include "drawwidgetgetter.h"
#include "settingparam.h"

#include <QDialog>

class BackgroundColorForm;
class Ui_SettingDialog;

// The display settings of the drawing views: coordinate display, crosshair and pick box sizes,
// model and layout backgrounds. Apply hands them to the current drawing's control and stores
// them in the display settings file, from which views opened later take them. One dialog serves
// the whole run: it reads the file once and keeps what the user left in it between openings.
class SettingDialog : public QDialog {
    Q_OBJECT
  public:
    SettingDialog(DrawWidgetGetter getter, QWidget *parent = nullptr);
    // The window with one drawing passes its control and itself, and gets an empty dialog: no
    // parent, no controls, defaults, nothing it could apply. Its owner deletes it.
    SettingDialog(QWidget *controlWidget, QWidget *owner);
    ~SettingDialog() override;

    // What Apply would hand to the control and store now.
    SettingParam param() const { return m_param; }
    BackgroundColorForm *viewColorForm() const { return m_viewColorForm; }
    BackgroundColorForm *layoutColorForm() const { return m_layoutColorForm; }

  public slots:
    void on_horizontalSlider_course_valueChanged(int value);
    void on_horizontalSlider_tagget_valueChanged(int value);
    void on_radioButton_paperCoordinates_clicked();
    void on_radioButton_leftdown_clicked();
    void on_pushButton_apply_clicked();
    void on_pushButton_ok_clicked();
    void on_pushButton_cancel_clicked();
    void changeViewBackColorSlot(int r, int g, int b);
    void changeLayoutBackColorSlot(int r, int g, int b);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    Ui_SettingDialog *ui = nullptr; // null in the empty dialog
    BackgroundColorForm *m_viewColorForm = nullptr;
    BackgroundColorForm *m_layoutColorForm = nullptr;
    SettingParam m_param;
    const DrawWidgetGetter m_getter;
};
