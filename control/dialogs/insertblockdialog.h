#pragma once

#include <QDialog>
#include <QImage>
#include <QPointF>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class InsertBlockDialog;
}

// The insert dialog: the drawing's blocks with a preview of the chosen one, the insertion point, the
// scale and the rotation (each given here or, "在屏幕上指定", in the drawing afterwards), and whether
// the block goes in exploded.
class InsertBlockDialog : public QDialog {
    Q_OBJECT
  public:
    // A picture of the block at about the given size (null: none to show).
    using Preview = std::function<QImage(const QString &block, const QSize &size)>;

    struct Values {
        QString block;
        bool pointOnScreen = true, scaleOnScreen = false, rotationOnScreen = false;
        QPointF point;
        double scaleX = 1, scaleY = 1;
        double rotation = 0; // degrees
        bool explode = false;
    };

    InsertBlockDialog(const QStringList &blocks, Preview preview, QWidget *parent = nullptr);
    ~InsertBlockDialog() override;

    Values values() const;
    void setValues(const Values &values);

    // OK takes a chosen block and scales other than 0 (and equal ones when exploding).
    void accept() override;

  private:
    void showPreview();
    void followUniformScale();

    std::unique_ptr<Ui::InsertBlockDialog> ui;
    Preview m_preview;
};
