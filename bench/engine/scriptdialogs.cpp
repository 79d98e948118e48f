/*
 * Turns the text of a dialog answer into name and value pairs plus one button word, sets the
 * values on a dialog's widgets in the order given, then presses the button. Parsing needs no
 * dialog, so a malformed answer can be found before one is open. The later steps report by text:
 * an empty string means success, anything else is the reason, handed up unchanged. Nothing is
 * remembered between calls, so the caller passes the dialog again and sets the values before
 * pressing.
 */
#include "scriptdialogs.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

namespace bench {

namespace {

struct StandardButton {
    const char *word;
    QDialogButtonBox::StandardButton button;
};
// Words are in lower case because pressDialogButton lowers its input before comparing. A word
// listed here is never looked up as an object name.
const StandardButton kStandardButtons[] = {
    {"ok", QDialogButtonBox::Ok},       {"cancel", QDialogButtonBox::Cancel}, {"yes", QDialogButtonBox::Yes},
    {"no", QDialogButtonBox::No},       {"close", QDialogButtonBox::Close},   {"open", QDialogButtonBox::Open},
    {"save", QDialogButtonBox::Save},
};

bool parseFlag(const QString &value, bool *on) {
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("on")) {
        *on = true;
        return true;
    }
    if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("off")) {
        *on = false;
        return true;
    }
    return false;
}

QString setValue(QWidget *dialog, const QString &name, const QString &value) {
    // Tested before the child lookup, so on a file dialog "file" selects a file even if a child
    // widget has that name.
    if (auto *files = qobject_cast<QFileDialog *>(dialog); files && name == QLatin1String("file")) {
        files->selectFile(value);
        return QString();
    }
    QWidget *widget = dialog->findChild<QWidget *>(name);
    if (!widget)
        return QStringLiteral("no widget %1").arg(name);
    // The setters would work on a disabled widget too, but a user's hand could not. An earlier
    // value whose handler enables this widget must therefore come first.
    if (!widget->isEnabled())
        return QStringLiteral("%1 is disabled").arg(name);
    bool ok = false;
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget)) {
        const double number = value.trimmed().toDouble(&ok);
        if (!ok)
            return QStringLiteral("%1 needs a number: %2").arg(name, value);
        // The spin box clamps to its own range without an error: with a maximum of 10, the value
        // 25 becomes 10.
        spin->setValue(number);
    } else if (auto *whole = qobject_cast<QSpinBox *>(widget)) {
        const int number = value.trimmed().toInt(&ok);
        if (!ok)
            return QStringLiteral("%1 needs a whole number: %2").arg(name, value);
        whole->setValue(number);
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        edit->setText(value);
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        // A whole-text match, ignoring case, wins over a prefix: "A4" picks the item "A4" even
        // when "A4 wide" is also listed.
        int index = combo->findText(value, Qt::MatchFixedString);
        if (index < 0 && combo->findText(value, Qt::MatchStartsWith) >= 0) {
            // The start of one item's text is enough ("Letter" for "Letter / ANSI A").
            const int first = combo->findText(value, Qt::MatchStartsWith);
            bool unique = true;
            for (int i = first + 1; i < combo->count(); ++i)
                unique = unique && !combo->itemText(i).startsWith(value);
            // With "A4 wide" and "A4 tall", "A4" is ambiguous and gives -1, which an editable
            // combo box then takes as free text and another refuses.
            index = unique ? first : -1;
        }
        if (index >= 0)
            combo->setCurrentIndex(index);
        else if (combo->isEditable())
            combo->setEditText(value);
        else
            return QStringLiteral("%1 has no item %2").arg(name, value);
    } else if (auto *list = qobject_cast<QListWidget *>(widget)) {
        const QList<QListWidgetItem *> found = list->findItems(value, Qt::MatchExactly);
        if (found.isEmpty())
            return QStringLiteral("%1 has no item %2").arg(name, value);
        list->setCurrentItem(found.first());
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->isCheckable()) {
        bool on = false;
        if (!parseFlag(value, &on))
            return QStringLiteral("%1 needs 1 or 0: %2").arg(name, value);
        button->setChecked(on);
    } else {
        return QStringLiteral("%1 takes no value").arg(name);
    }
    return QString();
}

} // namespace

bool parseDialogAnswer(const QString &text, DialogAnswer *answer, QString *why) {
    *answer = DialogAnswer();
    const QStringList parts = text.split(QLatin1Char(';'));
    for (int i = 0; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        // Only the first equals sign splits, so "note=a=b" gives the name "note" and the value
        // "a=b". A value cannot hold a semicolon.
        const int equals = part.indexOf(QLatin1Char('='));
        if (equals < 0) {
            // The button must be the last part and not empty, so "a=1; ok;" is refused for the
            // empty part after its last semicolon.
            if (i != parts.size() - 1 || part.isEmpty()) {
                *why = QStringLiteral("dialog needs NAME=VALUE parts and one button at the end");
                return false;
            }
            answer->button = part;
            return true;
        }
        const QString name = part.left(equals).trimmed();
        if (name.isEmpty()) {
            *why = QStringLiteral("dialog has a value without a name: %1").arg(part);
            return false;
        }
        answer->values.append({name, part.mid(equals + 1).trimmed()});
    }
    *why = QStringLiteral("dialog needs a button to press at the end (ok, cancel, ...)");
    return false;
}

QString setDialogValues(QWidget *dialog, const DialogAnswer &answer) {
    // Stops at the first failure; values set before it stay set.
    for (const auto &value : answer.values) {
        const QString why = setValue(dialog, value.first, value.second);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

QString pressDialogButton(QWidget *dialog, const QString &button) {
    const QString word = button.toLower();
    for (const StandardButton &standard : kStandardButtons) {
        if (word != QLatin1String(standard.word))
            continue;
        for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>()) {
            if (QAbstractButton *b = box->button(standard.button); b && b->isVisible()) {
                if (!b->isEnabled())
                    return QStringLiteral("%1 is disabled").arg(button);
                // The click may run another dialog's event loop or destroy this dialog, so nothing
                // touches either pointer afterwards.
                b->click();
                return QString();
            }
        }
        // Reached when no button box shows the button. Only ok and cancel have a counterpart on
        // the dialog itself.
        auto *plain = qobject_cast<QDialog *>(dialog);
        if (plain && standard.button == QDialogButtonBox::Ok) {
            plain->accept();
            return QString();
        }
        if (plain && standard.button == QDialogButtonBox::Cancel) {
            plain->reject();
            return QString();
        }
        return QStringLiteral("the dialog has no %1 button").arg(button);
    }
    // Uses the word as written, since object names are case-sensitive.
    auto *named = dialog->findChild<QAbstractButton *>(button);
    if (!named)
        return QStringLiteral("no button %1").arg(button);
    if (!named->isEnabled() || !named->isVisible())
        return QStringLiteral("%1 cannot be pressed").arg(button);
    named->click();
    return QString();
}

void dismissDialog(QWidget *dialog) {
    if (auto *modal = qobject_cast<QDialog *>(dialog))
        modal->reject();
    else
        dialog->close();
}

} // namespace bench
