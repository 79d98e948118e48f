/*
 * Runs engine scripts on DXF drawings and checks the outcome. Data passes through files in the
 * caller's folder: a Python snippet makes fixture.dxf, bench_engine replays steps.txt on it and
 * writes saved.dxf, and a second Python run reads that back. The file names are fixed, so runs
 * that share a folder overwrite each other's files and must not overlap. The results gather in an
 * EngineScriptRun, which scriptRunProblems() turns into one message.
 */
#include "enginescript.h"

#include "ezdxf.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// Run with `python3 -c`, so sys.argv[1] is the drawing to write and sys.argv[2] the snippet file.
// The snippet comes from a file and is dedented, which lets tests indent it as a whole.
const char *const kMakeFixture = R"(
import sys, textwrap, ezdxf
doc = ezdxf.new('R2010')
msp = doc.modelspace()
exec(textwrap.dedent(open(sys.argv[2], encoding='utf-8').read()))
doc.saveas(sys.argv[1])
)";

// The audit comes before the check, so a damaged drawing fails even if the check's own assertions
// would hold. near() compares only the coordinates both points have: (1, 2) matches (1, 2, 9).
// Compiling under the check file's name lets a traceback quote the failing line.
const char *const kCheck = R"(
import sys, math, textwrap, ezdxf
doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
auditor = doc.audit()
assert not auditor.has_errors, 'ezdxf audit: %s' % [str(e.message) for e in auditor.errors]
def kinds(t):
    return [e for e in msp if e.dxftype() == t]
def one(t):
    found = kinds(t)
    assert len(found) == 1, 'expected one %s, found %d: %s' % (t, len(found), [e.dxftype() for e in msp])
    return found[0]
def near(a, b, tol=1e-6):
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return abs(a - b) <= tol
    a, b = list(a)[:3], list(b)[:3]
    n = min(len(a), len(b))
    return all(abs(a[i] - b[i]) <= tol for i in range(n))
def on_circle(p, c, r, tol=1e-6):
    return abs(math.hypot(p[0] - c[0], p[1] - c[1]) - r) <= tol
exec(compile(textwrap.dedent(open(sys.argv[2], encoding='utf-8').read()), sys.argv[2], 'exec'))
)";

bool writeText(const QString &path, const QString &text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0 && file.flush();
}

} // namespace

EngineScriptRun runEngineScript(const QString &folder, const QString &snippet, const QString &script) {
    EngineScriptRun run;
    const QDir dir(folder);
    const QString fixture = dir.filePath(QStringLiteral("fixture.dxf"));
    const QString snippetFile = dir.filePath(QStringLiteral("fixture.py"));
    // A fixture left by an earlier run must not pass for the product of this snippet.
    QFile::remove(fixture);
    if (!writeText(snippetFile, snippet)) {
        run.errors = QStringLiteral("cannot write into %1").arg(folder);
        return run;
    }
    bool ok = false;
    // When this fails, run.exitCode is still its initial -1 and run.errors holds Python's standard
    // error.
    runPython(QString::fromUtf8(kMakeFixture), {fixture, snippetFile}, &ok, &run.errors);
    if (!ok)
        return run;
    return runEngineScriptOn(folder, fixture, script);
}

EngineScriptRun runEngineScriptOn(const QString &folder, const QString &drawing, const QString &script) {
    EngineScriptRun run;
    const QDir dir(folder);
    const QString scriptFile = dir.filePath(QStringLiteral("steps.txt"));
    const QString saved = dir.filePath(QStringLiteral("saved.dxf"));
    // Without this, the existence test after the run could pick up the drawing of an earlier one.
    QFile::remove(saved);
    if (!writeText(scriptFile, script)) {
        run.errors = QStringLiteral("cannot write into %1").arg(folder);
        return run;
    }

    QProcess process;
    process.start(QStringLiteral(BENCH_ENGINE), {drawing, dir.filePath(QStringLiteral("after.png")),
                                                 QStringLiteral("800x600"), QStringLiteral("--script"), scriptFile,
                                                 QStringLiteral("--save"), saved});
    // A program that cannot be started ends up here too, because waitForFinished() is false for it
    // as well as after two minutes.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.errors = QStringLiteral("bench_engine did not finish");
        return run;
    }
    // exitCode() means nothing after a crash, so a crash is reported as -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.history = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    for (const QString &line : run.errors.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("failed at script line")))
            run.failures.append(line);
    }
    if (QFile::exists(saved))
        run.saved = saved;
    return run;
}

QString checkDrawing(const QString &path, const QString &check) {
    if (path.isEmpty())
        return QStringLiteral("no drawing was saved");
    // The check is written next to the drawing, so the drawing's folder must be writable.
    const QString checkFile = path + QStringLiteral(".check.py");
    if (!writeText(checkFile, check))
        return QStringLiteral("cannot write %1").arg(checkFile);
    bool ok = false;
    QString error;
    const QString out = runPython(QString::fromUtf8(kCheck), {path, checkFile}, &ok, &error);
    // Assertion messages and tracebacks arrive on standard error; the check's own prints come
    // first to give them context.
    return ok ? QString() : out + error;
}

QString scriptRunProblems(const EngineScriptRun &run, const QString &failure, const QStringList &history,
                          const QString &check) {
    const QString context = QStringLiteral("\n--- history:\n%1--- errors:\n%2").arg(run.history, run.errors);
    // An expected failure demands exit code 1 and an undisturbed run 0, so a bad script (2) or a
    // crash (-1) is a problem either way.
    if (run.exitCode != (failure.isEmpty() ? 0 : 1))
        return QStringLiteral("exit code %1").arg(run.exitCode) + context;
    if (!failure.isEmpty() && (run.failures.size() != 1 || !run.failures.first().endsWith(failure)))
        return QStringLiteral("expected the one failure \"%1\"").arg(failure) + context;
    const QStringList lines = run.history.split(QLatin1Char('\n'));
    int at = 0;
    for (const QString &wanted : history) {
        while (at < lines.size() && !lines[at].contains(wanted))
            ++at;
        if (at == lines.size())
            return QStringLiteral("no \"%1\" in the history (in order)").arg(wanted) + context;
        ++at;
    }
    const QString checked = checkDrawing(run.saved, check);
    return checked.isEmpty() ? QString() : checked + context;
}
