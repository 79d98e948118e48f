#pragma once

#include <QDialog>

class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// What the text and dimension style dialogs share: the list of styles (`listWidget_styles`), the
// settings of the one picked shown beside it, the current style (`pushButton_setCurrent`), a new
// style named in `lineEdit_newName` as a copy of the one shown (`pushButton_new`). Edits are kept in
// the dialog until OK; the caller then writes them to the drawing as one step.
class StyleListDialog : public QDialog {
    Q_OBJECT
  public:
    QString current() const { return m_current; }

  protected:
    explicit StyleListDialog(QWidget *parent) : QDialog(parent) {}

    struct Widgets {
        QListWidget *list;
        QLabel *name, *current, *message;
        QLineEdit *newName;
        QPushButton *newButton, *setCurrent;
        QDialogButtonBox *buttons;
    };
    // Fills the list and shows the current style (else the first).
    void setUpList(const Widgets &widgets, const QStringList &names, const QString &current);

    // The settings of the style in `row` into the fields, and back.
    virtual void showStyle(int row) = 0;
    virtual void keepStyle(int row) = 0;
    // A new style `name` with the settings of the one in `row`.
    virtual void addStyle(const QString &name, int row) = 0;

    // The field's value, or `shown` itself while the field still shows it: a value with more
    // decimals than the field has, or beyond its range, is not changed by merely being looked at.
    static double edited(const QDoubleSpinBox *field, double shown);

  private:
    void picked(int row);
    void newStyle();
    void makeCurrent();
    void finishEditing();
    void showCurrent();

    Widgets m_widgets{};
    int m_shown = -1;
    QString m_current;
};
