#pragma once

#include <QWidget>

class QAction;
class QMenu;
class Ui_VerticalMenuButton;

// A split button laid out top to bottom: the execute button shows the current variant's icon,
// the text button under it (the command's name) opens the variant menu. As with the horizontal
// split button, the current variant's key is the execute button's object name.
class VerticalMenuButton : public QWidget {
    Q_OBJECT
  public:
    VerticalMenuButton(const QString &text, const QString &key, const QString &iconPath,
                       QWidget *parent = nullptr);
    ~VerticalMenuButton() override;

    // Fixes the widget's size; with layout the execute button takes the upper half and the
    // menu button the lower half (height / 2 each).
    void SetButtonSize(int width, int height, bool layout);
    void AddMenuAction(const QString &key, const QString &iconPath, QAction *action);
    void AddSeparator();
    // Makes a variant current; a non-empty text also goes on the execute button.
    void SetCurrentAction(const QString &text, const QString &key, const QString &iconPath);
    QString CurrentActionName() const;

  signals:
    void Btnclicked();

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    Ui_VerticalMenuButton *ui;
    QMenu *m_menu;
};
