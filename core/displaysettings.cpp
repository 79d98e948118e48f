#include "displaysettings.h"

#include "programdir.h"

#include <QDir>
#include <QSettings>

namespace {
// The keys are shared with files written by earlier runs: "isleftdow" has no final n and the
// model colour's green key is "ViewG" with a capital V.
const QString kIsLeftDown = QStringLiteral("ISLEFTDOWN/isleftdow");
const QString kCursorSize = QStringLiteral("CURSORSIZE/cursorsize");
const QString kTargetSize = QStringLiteral("TARGETSIZE/targetsize");
const QString kViewColor = QStringLiteral("VIEWCOLOR/viewcolor");
const QString kViewR = QStringLiteral("VIEWCOLOR/viewR");
const QString kViewG = QStringLiteral("VIEWCOLOR/ViewG");
const QString kViewB = QStringLiteral("VIEWCOLOR/viewB");
const QString kLayoutColor = QStringLiteral("LAYOUTCOLOR/layoutcolor");
const QString kLayoutR = QStringLiteral("LAYOUTCOLOR/layoutR");
const QString kLayoutG = QStringLiteral("LAYOUTCOLOR/layoutG");
const QString kLayoutB = QStringLiteral("LAYOUTCOLOR/layoutB");
} // namespace

QString displaySettingsPath() {
    return QDir(programDir()).filePath(QStringLiteral("settingSave.ini"));
}

DisplaySettings readDisplaySettings() {
    // QSettings writes only what was set, so a reader leaves a missing file missing.
    const QSettings file(displaySettingsPath(), QSettings::IniFormat);
    const auto number = [&](const QString &key) { return file.value(key).toInt(); };
    DisplaySettings s;
    s.isLeftDown = file.value(kIsLeftDown).toBool();
    s.cursorSize = number(kCursorSize);
    s.targetSize = number(kTargetSize);
    s.viewColor = number(kViewColor);
    s.viewR = number(kViewR);
    s.viewG = number(kViewG);
    s.viewB = number(kViewB);
    s.layoutColor = number(kLayoutColor);
    s.layoutR = number(kLayoutR);
    s.layoutG = number(kLayoutG);
    s.layoutB = number(kLayoutB);
    return s;
}

bool saveDisplaySettings(const SettingParam &param) {
    QSettings file(displaySettingsPath(), QSettings::IniFormat);
    file.setValue(kIsLeftDown, param.isLeftDown);
    file.setValue(kCursorSize, param.cursorSize);
    file.setValue(kTargetSize, param.targetSize);
    file.setValue(kViewColor, packRgb(param.viewR, param.viewG, param.viewB));
    file.setValue(kViewR, param.viewR);
    file.setValue(kViewG, param.viewG);
    file.setValue(kViewB, param.viewB);
    file.setValue(kLayoutColor, packRgb(param.layoutR, param.layoutG, param.layoutB));
    file.setValue(kLayoutR, param.layoutR);
    file.setValue(kLayoutG, param.layoutG);
    file.setValue(kLayoutB, param.layoutB);
    file.sync();
    // A damaged old file reads as FormatError, yet the merged file is written all the same;
    // only AccessError means the write failed.
    return file.status() != QSettings::AccessError;
}

QColor colorFromPacked(int packed) {
    return QColor(QRgb(packed));
}
