#pragma once

#include <QDialog>
#include <QPointF>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class BlockDefinitionDialog;
}

// The block definition dialog: the block's name (a new one, or one of the drawing's blocks to
// redefine), its base point, its objects and what becomes of them, and a description. "拾取点" and
// "选择对象" close it with their own result codes: the command picks in the drawing and shows it again
// with the values it had.
class BlockDefinitionDialog : public QDialog {
    Q_OBJECT
  public:
    enum Result { PickBasePoint = 2, SelectObjects = 3 };
    enum class Originals { Retain, Convert, Delete };
    // Why the name cannot be used ("" when it can).
    using NameCheck = std::function<QString(const QString &name)>;

    BlockDefinitionDialog(const QStringList &blocks, NameCheck check, QWidget *parent = nullptr);
    ~BlockDefinitionDialog() override;

    QString name() const;
    void setName(const QString &name);
    QPointF basePoint() const;
    void setBasePoint(const QPointF &point);
    Originals originals() const;
    void setOriginals(Originals originals);
    QString description() const;
    void setDescription(const QString &text);
    void setObjectCount(int count);

    // OK takes a valid name and at least one object; a block the drawing has is redefined only after
    // the user said yes to it.
    void accept() override;

  private:
    std::unique_ptr<Ui::BlockDefinitionDialog> ui;
    QStringList m_blocks;
    NameCheck m_check;
    int m_objects = 0;
};
