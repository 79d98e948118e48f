#pragma once

#include <QWidget>
#include <functional>

// Drives a modal dialog that the code under test is about to run (exec() blocks the test).
// Call before the code that opens the dialog: once a modal widget shows, `drive` gets it and
// must close it (accept, reject, click a button). A dialog that never shows ends the wait after
// `timeoutMs`; one that `drive` leaves open is rejected then, so no test waits for a human.
void whenModalShown(std::function<void(QWidget *modal)> drive, int timeoutMs = 5000);
