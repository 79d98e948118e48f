#pragma once

#include "toolbasewidget.h"

#include <QString>

class AttributeToolForm;
class ColorButton;
class ColorSettingForm;
class Ui_AttributeToolBar;

// The properties panel: shows the colour, lineweight and linetype of the selection and writes a
// new one to every selected object; starts feature matching. Showing what the engine reports
// never writes: only a choice the user makes reaches the drawing, and only while one is open.
class AttributeToolBar : public ToolBaseWidget {
    Q_OBJECT
  public:
    AttributeToolBar(DrawWidgetGetter getter, QWidget *parent = nullptr);
    // The panel of a window with one drawing: it acts through that drawing's executor.
    AttributeToolBar(ExeCommand *command, QWidget *parent = nullptr);
    ~AttributeToolBar() override;

    // Display operations: they change what the panel shows, never the drawing.
    void ResetToByLayer();
    // isIndex: indexValue is a colour index (0 ByBlock, 1-7, 256 ByLayer); otherwise R, G, B are a
    // true colour, all negative when the engine reported none.
    void GetCurObjectColor(bool isIndex, int indexValue, int R, int G, int B);
    // A linetype as the engine names it (its stored name, such as "HIDDEN").
    void GetCurObjLineType(QString lineType);
    // A lineweight as the engine words it ("随层", "随块", "缺省" or an item's text).
    void GetCurObjLineWidth(QString lineWidth);
    void SetLineWeightValue(int lineweight);

  public slots:
    void on_comboBox_linewidth_currentIndexChanged(int index);
    void on_comboBox_linetype_currentIndexChanged(int index);
    void sendSelectedColorSlot(bool isIndex, int indexValue, int R, int G, int B);
    void LineWeightChanged(int lineweight);
    void LineTypeChanged(QString qsLineTypename);
    void on_toolButton_featurematch_clicked();

  protected:
    // Presses, releases and moves stop at the panel.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    void build();
    void setItemData();
    void showChosenColor(bool isIndex, int indexValue, int R, int G, int B);

    Ui_AttributeToolBar *ui;
    ColorButton *m_colorButton = nullptr;
    ColorSettingForm *m_colorForm = nullptr;
    AttributeToolForm *m_page = nullptr;
};
