#include "qttranslations.h"

#include <QLibraryInfo>
#include <QTranslator>

bool loadQtTranslations(QTranslator &translator) {
    // "qt_zh_CN" gathers the catalogues of every Qt module (qtbase and the rest).
    return translator.load(QStringLiteral("qt_zh_CN"),
                           QLibraryInfo::location(QLibraryInfo::TranslationsPath));
}
