/*
 * Keeps typed items in the order they were added and reads them back by position. The three typed
 * readers go through at() and leave conversion to QVariant.
 */
#include "resbufobject.h"

ResbufObject::ResbufObject(QObject *parent) : QObject(parent) {}

ResbufObject::ResbufObject(const QList<Item> &items, QObject *parent) : QObject(parent), m_items(items) {}

QList<ResbufObject::Item> ResbufObject::texts(const QStringList &values) {
    QList<Item> items;
    for (const QString &value : values)
        items.append({kTextCode, value});
    return items;
}

int ResbufObject::Count() const {
    return m_items.size();
}

// An index out of range, negative ones included, gives an invalid QVariant, which converts to 0,
// 0.0 or an empty string, so the readers need no checks of their own.
QVariant ResbufObject::at(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index).value : QVariant();
}

int ResbufObject::AtLong(int index) const {
    return at(index).toInt();
}
double ResbufObject::AtDouble(int index) const {
    return at(index).toDouble();
}
QString ResbufObject::AtString(int index) const {
    return at(index).toString();
}

bool ResbufObject::AddStringEx(const QString &text, int typeCode) {
    m_items.append({typeCode, text});
    return true;
}

bool ResbufObject::AddLong(int value, int typeCode) {
    m_items.append({typeCode, value});
    return true;
}
