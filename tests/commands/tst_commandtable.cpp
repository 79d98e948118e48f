// Every name of the command table: the engine runs it (or refuses it as one only the program's own
// menus run), or it is one the README lists as not run, with the reason; and each listed name does
// answer on the command line that this engine does not run it.
#include "commanddispatcher.h"
#include "commandnames.h"
#include "drawcontrol.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The README's table of commands not run: rows "| `name` | reason |" of "## What it does not do".
QMap<QString, QString> namesListedAsNotRun(QString *error) {
    QFile readme(QStringLiteral(README_PATH));
    if (!readme.open(QIODevice::ReadOnly)) {
        *error = readme.errorString();
        return {};
    }
    const QString text = QString::fromUtf8(readme.readAll());
    const int section = text.indexOf(QStringLiteral("\n## What it does not do"));
    const int next = text.indexOf(QStringLiteral("\n## "), section + 1);
    if (section < 0) {
        *error = QStringLiteral("no section \"What it does not do\"");
        return {};
    }
    QMap<QString, QString> listed;
    const QRegularExpression row(QStringLiteral("^\\|\\s*`([^`]+)`\\s*\\|\\s*(.*?)\\s*\\|\\s*$"),
                                 QRegularExpression::MultilineOption);
    auto it = row.globalMatch(text.mid(section, next < 0 ? -1 : next - section));
    while (it.hasNext()) {
        const auto match = it.next();
        listed.insert(match.captured(1), match.captured(2));
    }
    return listed;
}

} // namespace

class TestCommandTable : public QObject {
    Q_OBJECT
  private slots:
    void everyNameRunsOrIsListed();
};

void TestCommandTable::everyNameRunsOrIsListed() {
    QString error;
    const QMap<QString, QString> listed = namesListedAsNotRun(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    DrawControl control;
    QStringList wrong;
    for (const QString &name : engineCommandNames()) {
        const bool runs = control.commands().hasCommand(name) || CommandDispatcher::isHostCommand(name);
        if (runs && listed.contains(name))
            wrong << QStringLiteral("%1 runs but the README lists it as not run").arg(name);
        if (runs)
            continue;
        if (!listed.contains(name)) {
            wrong << QStringLiteral("%1 is not run and not listed in the README").arg(name);
            continue;
        }
        if (listed.value(name).isEmpty())
            wrong << QStringLiteral("%1 is listed without a reason").arg(name);
        // Not run: sending it only answers so (no factory, so no dialog can open).
        quint64 mark = 0;
        control.historySince(&mark);
        control.SendStringToExecute(name);
        const QStringList said = control.historySince(&mark);
        if (!said.contains(QStringLiteral("命令 %1 不受此引擎支持。").arg(name)))
            wrong << QStringLiteral("%1 answered %2").arg(name, said.join(QLatin1Char('|')));
    }
    for (const QString &name : listed.keys()) {
        if (!engineCommandNames().contains(name))
            wrong << QStringLiteral("the README lists %1, which is not a name of the table").arg(name);
    }
    for (const QString &line : qAsConst(wrong))
        qWarning("%s", qPrintable(line));
    QVERIFY2(wrong.isEmpty(), "the table, the engine and the README disagree (the lines above)");
}

QTEST_MAIN(TestCommandTable)
#include "tst_commandtable.moc"
