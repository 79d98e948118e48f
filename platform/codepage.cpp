/*
 * Converts through one codec that is looked up on first use and kept for the process's lifetime.
 */
#include "codepage.h"

#include <QTextCodec>

QTextCodec *localCodePage() {
    static QTextCodec *const codec = QTextCodec::codecForName("UTF-8");
    return codec;
}

QByteArray toLocal8Bit(const QString &text) { return localCodePage()->fromUnicode(text); }

QString fromLocal8Bit(const QByteArray &bytes) { return localCodePage()->toUnicode(bytes); }
