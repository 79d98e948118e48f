#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QScrollArea;
class Ui_ArrayButtonGroupWidget;

// A list of texts as an exclusive group of checkable buttons, placed left to right in rows of a
// fixed number of buttons inside a vertically scrolling area; a click reports the button's text.
// The area is a child of this widget's parent and is placed in the parent's coordinates.
class ArrayButtonGroupWidget : public QWidget {
    Q_OBJECT
  public:
    explicit ArrayButtonGroupWidget(QWidget *parent);
    ~ArrayButtonGroupWidget() override;

    // Layout values: x of the first column, the first row's placement cursor, buttons per row
    // (at least 1; a smaller value counts as 1), the gaps and the button size.
    void SetLayoutParams(int left, int top, int columns, int rowSpacing, int columnSpacing, int buttonWidth,
                         int buttonHeight);
    void SetAreaGeometry(int x, int y, int width, int height);
    void AddButton(QString text);
    // Adds the buttons without placing the existing ones anew; each call starts a new row.
    void AddButtons(QStringList texts);
    void ClearButtons();
    void RelayoutButtons();
    int ButtonCount() const;
    // The buttons in the order they were added.
    QList<QAbstractButton *> buttonList() const { return buttons; }
    QScrollArea *area() const { return scrollArea; }

  signals:
    void buttonSelectedChangedSig(QString qscurName);

  public slots:
    void buttonJudge(QAbstractButton *button);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    int columnCount() const { return columns > 0 ? columns : 1; }
    QAbstractButton *newButton(const QString &text);

    Ui_ArrayButtonGroupWidget *ui;
    int left = 0;
    int nextRowTop = 0;
    int columns = 0;
    int rowSpacing = 0;
    int columnSpacing = 0;
    int buttonWidth = 0;
    int buttonHeight = 0;
    int rowOffset = 0;
    QButtonGroup *buttonGroup = nullptr;
    QList<QAbstractButton *> buttons;
    QScrollArea *scrollArea = nullptr;
    QWidget *content = nullptr;
};
