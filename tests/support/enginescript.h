#pragma once

#include <QString>
#include <QStringList>

// Engine commands tested as a user gives them: a drawing made by an ezdxf snippet, a script of typed
// text, clicks and keys replayed by `bench_engine --script`, and the saved drawing read back by ezdxf.
//
//   const EngineScriptRun run = runEngineScript(dir.path(), "msp.add_line((0, 0), (10, 0))",
//                                               "Vx_Trim\nclick 5,0\nenter\nclick 8,0\nenter\n");
//   QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
//   QCOMPARE(checkDrawing(run.saved, "assert len(kinds('LINE')) == 1"), QString());

struct EngineScriptRun {
    int exitCode = -1; // bench_engine's: 0 clean, 1 a step failed (the drawing is still saved), 2 bad script
    QString history;   // the command history, one line each
    QString errors;    // standard error: the failures among whatever else was said there
    QStringList failures; // the steps that failed: "failed at script line N (step): message"
    QString saved;     // the drawing saved after the script; "" when none was written
};

// Writes the fixture (`snippet` runs with `doc` = ezdxf.new('R2010') and `msp` its model space; it may
// be indented as a whole), runs the script on it in `folder` and saves the result there. A snippet that
// fails gives exit code -1 and its error.
EngineScriptRun runEngineScript(const QString &folder, const QString &snippet, const QString &script);
// The same on a drawing written beforehand (any version), saved as "saved.dxf" in `folder`.
EngineScriptRun runEngineScriptOn(const QString &folder, const QString &drawing, const QString &script);

// What is wrong with a run, "" when nothing: a failure other than `failure` ("" for none; else
// exactly one step failed, with this message), history texts missing (`history`, in order, each
// within a line), or a saved drawing that does not pass `check`.
QString scriptRunProblems(const EngineScriptRun &run, const QString &failure, const QStringList &history,
                          const QString &check);

// Runs `check` (Python, indented as a whole or not) against the drawing at `path`, read by ezdxf, which
// must also pass ezdxf's audit. The check sees `doc`, `msp` and these helpers:
//   kinds('LINE')          the model-space entities of a type, in draw order
//   one('ARC')             the only one of a type (an assertion when there are more or none)
//   near(a, b, tol=1e-6)   numbers or points (any two or three coordinates) within tol
//   on_circle(p, c, r)     p lies on the circle about c of radius r
// Returns "" when every assertion holds, else the failing one with its traceback.
QString checkDrawing(const QString &path, const QString &check);
