#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

// A result buffer: an ordered list of typed items (a group code and a value), as the control hands
// out the parameters of an event or the layout names, and as hosts build selection filters.
class ResbufObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Interface", "IVxDrawResbuf")
  public:
    struct Item {
        int typeCode = 1;
        QVariant value;
    };
    static constexpr int kTextCode = 1;
    static constexpr int kLongCode = 90;

    explicit ResbufObject(QObject *parent = nullptr);
    explicit ResbufObject(const QList<Item> &items, QObject *parent = nullptr);
    static QList<Item> texts(const QStringList &values);

    const QList<Item> &items() const { return m_items; }

    Q_INVOKABLE int Count() const;
    // Item `index` read as an integer, a number or a text; 0 or "" for an index out of range.
    Q_INVOKABLE int AtLong(int index) const;
    Q_INVOKABLE double AtDouble(int index) const;
    Q_INVOKABLE QString AtString(int index) const;
    Q_INVOKABLE bool AddStringEx(const QString &text, int typeCode);
    Q_INVOKABLE bool AddLong(int value, int typeCode);

  private:
    QVariant at(int index) const;
    QList<Item> m_items;
};
