#pragma once

#include <QToolButton>

class QLabel;

// The properties panel's colour button: a small swatch and the colour's name. The panel sets
// both whenever the selection's colour is known or a colour was chosen.
class ColorButton : public QToolButton {
    Q_OBJECT
  public:
    ColorButton(int r, int g, int b, QString text, QWidget *parent = nullptr);

    // Shows the colour r, g, b and the name text.
    void SetRGB(int r, int g, int b, QString text);
    // Shows any colour text a style sheet accepts (such as "#FF0000"); the name shows only when
    // both color and text are given, and is emptied otherwise.
    void SetColorName(QString color, QString text);

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    void setSwatchColor(const QString &color);

    QLabel *m_swatch;
    QLabel *m_name;
};
