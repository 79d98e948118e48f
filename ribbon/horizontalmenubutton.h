#pragma once

#include <QWidget>

class QAction;
class QMenu;
class Ui_HorizontalMenuButton;

// A split button laid out side by side: the execute button shows the current variant (its
// icon, and its text when the button was built with one); a narrow arrow button along the
// right edge opens the variant menu. The current variant's key is the execute button's object
// name: picking a variant only makes it current, a click on the execute button emits
// Btnclicked and the owner reads CurrentActionName to run it.
class HorizontalMenuButton : public QWidget {
    Q_OBJECT
  public:
    HorizontalMenuButton(const QString &text, const QString &key, const QString &iconPath,
                         QWidget *parent = nullptr);
    ~HorizontalMenuButton() override;

    // Fixes the widget's size; with layout the execute button fills all but the right 8 pixels,
    // which the arrow button takes.
    void SetButtonSize(int width, int height, bool layout);
    // Lists a variant action in the menu with the given icon (the key is not used: the action
    // already carries it as its object name).
    void AddMenuAction(const QString &key, const QString &iconPath, QAction *action);
    void AddSeparator();
    // Whether a pick also puts the variant's text on the execute button (initially true).
    void SetShowText(bool show);
    void SetCurrentAction(const QString &text, const QString &key, const QString &iconPath);
    void SetCurrentActionWithTip(const QString &text, const QString &key, const QString &iconPath,
                                 const QString &toolTip);
    // The current variant's key.
    QString CurrentActionName() const;

  signals:
    void Btnclicked();

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    Ui_HorizontalMenuButton *ui;
    QMenu *m_menu;
    bool m_showText = true;
};
