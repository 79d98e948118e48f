#pragma once

#include "fileparam.h"
#include "toolbasedialog.h"

#include <QMap>
#include <QString>

class ArrayButtonGroupWidget;
class Ui_Save2CloudDialog;

// The modal window in which a signed-in user picks the label and the name under which the
// current drawing is saved to the cloud; it also saves a cloud drawing straight back over its
// record without showing itself, and creates the user's default labels when they are missing.
class Save2CloudDialog : public ToolBaseDialog {
    Q_OBJECT
  public:
    Save2CloudDialog(DrawWidgetGetter getter, QWidget *parent);
    ~Save2CloudDialog() override;

    // Creates "我的文件", "学习" and "工作" when the user has no "我的文件" (never after a failed
    // check), then rebuilds the label buttons from the label service.
    void InitLabels();
    void SetFileName(QString name);
    // Saves the current drawing back over the record's cloud object; no window, no question.
    void updateOssFiletoCloud(FileParam record);
    bool GetLabelId(const QString &name, int &id) const;
    ArrayButtonGroupWidget *labelGroupWidget() const { return labelGroup; }
    int currentLabelId() const { return curLabelId; }

  signals:
    // At every press of "保存", with the name as typed.
    void renameFileName(QString name);

  public slots:
    void on_pushButton_save_clicked();
    void on_pushButton_cancel_clicked();
    void buttonSelectedChangedSlot(QString qscurText);
    void on_toolButton_addlabel_clicked();

  private:
    Ui_Save2CloudDialog *ui;
    ArrayButtonGroupWidget *labelGroup = nullptr;
    QString qsCurLabel;
    QMap<QString, int> labelIds;
    int curLabelId = -1;
    bool m_busy = false;
};
