#include "displaysettings.h"

#include "checkedfilewriter.h"
#include "programdir.h"

#include <QDebug>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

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
    // QSettings reports no failed write, so it writes a copy in a scratch folder, which is read
    // back and checked, and its bytes replace the file through the checked writer.
    const QString path = displaySettingsPath();
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    const QString copy = scratch.filePath(QStringLiteral("settingSave.ini"));
    if (QFileInfo::exists(path) && !QFile::copy(path, copy))
        return false;
    const QList<QPair<QString, QVariant>> values = {
        {kIsLeftDown, param.isLeftDown}, {kCursorSize, param.cursorSize},
        {kTargetSize, param.targetSize}, {kViewColor, packRgb(param.viewR, param.viewG, param.viewB)},
        {kViewR, param.viewR},           {kViewG, param.viewG},
        {kViewB, param.viewB},           {kLayoutColor, packRgb(param.layoutR, param.layoutG, param.layoutB)},
        {kLayoutR, param.layoutR},       {kLayoutG, param.layoutG},
        {kLayoutB, param.layoutB},
    };
    {
        QSettings file(copy, QSettings::IniFormat);
        for (const auto &value : values)
            file.setValue(value.first, value.second);
        file.sync();
        // A damaged old file reads as FormatError, yet the merged file is written all the same;
        // only AccessError means the write failed.
        if (file.status() == QSettings::AccessError)
            return false;
    }
    const QSettings written(copy, QSettings::IniFormat);
    for (const auto &value : values) {
        if (written.value(value.first).toString() != value.second.toString())
            return false;
    }
    QFile bytes(copy);
    if (!bytes.open(QIODevice::ReadOnly))
        return false;
    const tw::WriteResult result = tw::writeFileChecked(path, bytes.readAll());
    if (!result)
        qWarning().noquote() << result.error;
    return result.ok;
}

QColor colorFromPacked(int packed) {
    return QColor(QRgb(packed));
}
