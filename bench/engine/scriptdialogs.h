#pragma once

// Answers to the dialogs a script's commands show, as a user's hand gives them: a "dialog" line sets
// widgets of the dialog that waits at that moment, each found by its object name, then presses one
// button.
//
//   dialog NAME=VALUE; NAME=VALUE; BUTTON
//
// VALUE by the widget's kind: a line edit's text, a spin box's number, a combo box's item text (the
// start of one item's text will do; any text for an editable one), a check box's or radio button's 1/0 (true/false, on/off), a list's
// item text; on a file dialog the name "file" selects the file. BUTTON: ok, cancel, yes, no, close,
// open or save press that standard button (ok and cancel accept or reject a dialog without one);
// any other word is a button's object name ("pushButton_pickPoint"). The button is pressed once the
// values are set, after the dialog's own handlers have run.

#include <QPair>
#include <QString>
#include <QVector>

class QWidget;

namespace bench {

struct DialogAnswer {
    QVector<QPair<QString, QString>> values; // object name, value, in the order given
    QString button;
};

// The answer a "dialog" line's text (after the word) gives; false with `why` for a malformed one.
bool parseDialogAnswer(const QString &text, DialogAnswer *answer, QString *why);
// Sets the answer's values on the dialog's widgets; "" when all were set, else what could not be.
QString setDialogValues(QWidget *dialog, const DialogAnswer &answer);
// Presses the answer's button on the dialog; "" when pressed, else why not.
QString pressDialogButton(QWidget *dialog, const QString &button);
// Closes a dialog nobody answers (rejects it), so a script never waits for a human.
void dismissDialog(QWidget *dialog);

} // namespace bench
