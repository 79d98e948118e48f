#pragma once

#include <QMap>
#include <QModelIndex>
#include <QString>
#include <QWidget>

class Ui_ProDropDownWidget;

// A small list drop-down of texts that remembers the chosen row. Nothing in the running
// program creates it yet.
class ProDropDownWidget : public QWidget {
    Q_OBJECT
  public:
    // Lists the texts of items in ascending key order and selects the first row.
    ProDropDownWidget(int value, QMap<int, QString> items, QWidget *parent = nullptr);
    ~ProDropDownWidget() override;

  public slots:
    void OnListWidgetItemClicked(QModelIndex &index);
    void OnItemSelectionChanged();

  private:
    Ui_ProDropDownWidget *ui;
    int m_value;
    QMap<int, QString> m_items;
    int m_currentRow = -1;
};
