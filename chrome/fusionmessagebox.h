#pragma once

#include <QDialog>
#include <QList>
#include <QPair>

class Ui_FusionMessageBox;

// A frameless, dark grey question box: a close button, a question mark with a title, a wrapped
// message and up to three answer buttons ("YES", "NoSave", "NO" until the caller renames them).
// Run it with exec(): "YES" gives 1, "NO" and the close button 0, "NoSave" 2 (or 1 when the
// "YES" button was hidden with hideYesButton, so that it stands in for it).
class FusionMessageBox : public QDialog {
    Q_OBJECT
  public:
    explicit FusionMessageBox(QWidget *parent = nullptr);
    ~FusionMessageBox() override;

    // The box grows downwards with a message longer than its three lines, so none of it is cut.
    void setTitleAndContent(QString title, QString content);
    // An empty text hides the button; a later text renames it but leaves it hidden.
    void setYesButtonText(QString text);
    void setNoButtonText(QString text);
    // The "NoSave" button starts hidden; a non-empty text brings it into view.
    void setNoSaveButtonText(QString text);
    void hideYesButton();

    // The answer a press of "NoSave" gives.
    static constexpr int NoSaveResult = 2;

  public slots:
    void on_pushButtonYes_clicked();
    void on_pushButtonNo_clicked();
    void on_pushButtonNoSave_clicked();
    void on_pushButtonClose_clicked();

  private:
    void fitToMessage();

    Ui_FusionMessageBox *ui;
    // The form's own heights: the text area and the box, which a short message keeps.
    int m_textHeight = 0;
    int m_boxHeight = 0;
    QList<QPair<QWidget *, int>> m_buttonsTop;
    bool isYesHidden = false;
};
