#pragma once

#include <QDialog>

class Ui_PersonnelList;

// The reviewer chooser of the review prototype: three sample people with a tick box each. Its
// OK button does nothing; the window's close button ends it (rejected).
class PersonnelList : public QDialog {
    Q_OBJECT
  public:
    explicit PersonnelList(QWidget *parent = nullptr);
    ~PersonnelList() override;

    static QString placeholderName();

  private:
    Ui_PersonnelList *ui;
};
