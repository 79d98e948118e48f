#pragma once

class QTranslator;

// Qt's own texts (file dialog, message-box buttons, colour and input dialogs) in Chinese, from
// the translations installed with Qt. False when they are not installed: Qt then speaks English.
bool loadQtTranslations(QTranslator &translator);
