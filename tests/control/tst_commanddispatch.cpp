/*
 * Tests how typed text becomes a command start, input for the running command, or a refusal.
 * Before a test, init builds a new dispatcher with two small commands: one that waits for two
 * points and one that ends at once. Text goes in through execute, and the tests read its result,
 * the prompt, the points logged by the command and the names reported through onEnded. The name
 * lookups are tested without the dispatcher.
 */
#include "commanddispatcher.h"
#include "commandnames.h"
#include "commandresolver.h"

#include <QtTest>

// The engine's command dispatch, with a small state-machine command of the kind interactive
// commands are written as: it asks for two inputs, then finishes.
namespace {
class TwoPointCommand : public Command {
  public:
    // The log belongs to the caller and must outlive the command.
    explicit TwoPointCommand(QStringList *log) : Command(QStringLiteral("Vx_Line")), m_log(log) {}
    void start() override { setPrompt(QStringLiteral("指定第一个点:")); }
    bool input(const QString &text) override {
        // The comma alone marks a point here, and the text is logged unparsed. The second entry in
        // the log ends the command, so the log has to be empty when it starts.
        if (text.contains(QLatin1Char(','))) {
            *m_log << text;
            setPrompt(QStringLiteral("指定下一点:"));
            if (m_log->size() == 2)
                finish();
            return true;
        }
        return false; // not a point: a command name may take over
    }
    // Logs before the base class ends the command, so tests can tell a cancel from a normal
    // finish, which leaves the log alone.
    void cancel() override {
        *m_log << QStringLiteral("cancelled");
        Command::cancel();
    }

  private:
    QStringList *m_log;
};

// A command that does its work as it starts.
class ImmediateCommand : public Command {
  public:
    using Command::Command;
    void start() override { finish(); }
};
} // namespace

class TestCommandDispatch : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void namesOfTheVocabularyAreKnownInAnyCase_data();
    void namesOfTheVocabularyAreKnownInAnyCase();
    void stateMachineCommandTakesItsInputAndEnds();
    void commandNameCancelsTheRunningCommand();
    void unknownTextWhileRunningIsInput();
    void stopAllEndsTheRunningCommand();
    void onlyVocabularyNamesTakeFactories();
    void namesResolveWithPrefixesAndAliases_data();
    void namesResolveWithPrefixesAndAliases();
    void namesWithoutWorkOrOfTheHostDoNotStart_data();
    void namesWithoutWorkOrOfTheHostDoNotStart();

  private:
    CommandContext m_context;
    std::unique_ptr<CommandDispatcher> m_dispatcher;
    QStringList m_ended;
    QStringList m_points;
};

// The lists are cleared first because the two-point command counts the log's entries, and a rest
// from the last test would end it too soon.
void TestCommandDispatch::init() {
    m_ended.clear();
    m_points.clear();
    m_dispatcher = std::make_unique<CommandDispatcher>(m_context);
    m_dispatcher->onEnded = [this](const QString &name) { m_ended << name; };
    QVERIFY(m_dispatcher->registerCommand(QStringLiteral("Vx_Line"), [this](CommandContext &) {
        return std::make_unique<TwoPointCommand>(&m_points);
    }));
    QVERIFY(m_dispatcher->registerCommand(QStringLiteral("ZoomE"), [](CommandContext &) {
        return std::make_unique<ImmediateCommand>(QStringLiteral("ZoomE"));
    }));
}

void TestCommandDispatch::namesOfTheVocabularyAreKnownInAnyCase_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("as written") << "_DrawModle"
                                << "_DrawModle";
    QTest::newRow("other case") << "vxlayermanager"
                                << "VxLayerManager";
    QTest::newRow("blanks") << " ZoomE "
                            << "ZoomE";
    // Unknown names give an empty string, the same answer as empty text.
    QTest::newRow("unknown") << "NoSuchCommand"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCommandDispatch::namesOfTheVocabularyAreKnownInAnyCase() {
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    QCOMPARE(canonicalCommandName(text), canonical);
}

void TestCommandDispatch::stateMachineCommandTakesItsInputAndEnds() {
    QCOMPARE(m_dispatcher->execute(QStringLiteral("vx_line")), CommandDispatcher::Result::Started);
    QString name;
    QVERIFY(m_dispatcher->isRunning(&name));
    QCOMPARE(name, QStringLiteral("Vx_Line"));
    QCOMPARE(m_dispatcher->prompt(), QStringLiteral("指定第一个点:"));
    QCOMPARE(m_dispatcher->execute(QStringLiteral("0,0")), CommandDispatcher::Result::Input);
    QCOMPARE(m_dispatcher->prompt(), QStringLiteral("指定下一点:"));
    QVERIFY(m_ended.isEmpty());
    QCOMPARE(m_dispatcher->execute(QStringLiteral("10,0")), CommandDispatcher::Result::Input);
    // The variable still holds Vx_Line here, so this also checks that isRunning empties it when
    // nothing runs.
    QVERIFY(!m_dispatcher->isRunning(&name));
    QCOMPARE(name, QString());
    QCOMPARE(m_points, (QStringList{"0,0", "10,0"}));
    QCOMPARE(m_ended, QStringList{"Vx_Line"});
}

// ZoomE is no point, so the running command turns it down and it is taken as a command name. The
// log holds just the cancel entry, because no point was given.
void TestCommandDispatch::commandNameCancelsTheRunningCommand() {
    m_dispatcher->execute(QStringLiteral("Vx_Line"));
    QCOMPARE(m_dispatcher->execute(QStringLiteral("ZoomE")), CommandDispatcher::Result::Started);
    QCOMPARE(m_points, QStringList{"cancelled"});
    // The cancelled command ends first; a command without its own work ends at once.
    QCOMPARE(m_ended, (QStringList{"Vx_Line", "ZoomE"}));
    QVERIFY(!m_dispatcher->isRunning());
}

// The two-point command turns both texts down, yet the result is Input and the command goes on:
// text that names no command does not interrupt. With nothing running, the same NoSuchCommand
// gives UnknownCommand.
void TestCommandDispatch::unknownTextWhileRunningIsInput() {
    m_dispatcher->execute(QStringLiteral("Vx_Line"));
    QCOMPARE(m_dispatcher->execute(QStringLiteral("xyz")), CommandDispatcher::Result::Input);
    QVERIFY(m_dispatcher->isRunning());
    QCOMPARE(m_dispatcher->execute(QStringLiteral("NoSuchCommand")), CommandDispatcher::Result::Input);
    QVERIFY(m_ended.isEmpty());
}

void TestCommandDispatch::stopAllEndsTheRunningCommand() {
    m_dispatcher->stopAll(); // nothing runs: nothing happens
    QVERIFY(m_ended.isEmpty());
    m_dispatcher->execute(QStringLiteral("Vx_Line"));
    m_dispatcher->stopAll();
    // One end is reported, not two: the stop with nothing running adds none.
    QCOMPARE(m_ended, QStringList{"Vx_Line"});
    QVERIFY(!m_dispatcher->isRunning());
    QCOMPARE(m_dispatcher->execute(QString()), CommandDispatcher::Result::Nothing);
    QCOMPARE(m_dispatcher->execute(QStringLiteral("NoSuchCommand")),
             CommandDispatcher::Result::UnknownCommand);
}

void TestCommandDispatch::onlyVocabularyNamesTakeFactories() {
    QVERIFY(!m_dispatcher->registerCommand(QStringLiteral("NoSuchCommand"), {}));
}

// Prefixes and Vx_ are optional when typing, and case does not matter. The result is the table's
// own spelling, which may have an underscore itself: drawtext gives _DrawText.
void TestCommandDispatch::namesResolveWithPrefixesAndAliases_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::newRow("table name") << "Vx_Line"
                                << "Vx_Line";
    QTest::newRow("bare, lower case") << "line"
                                      << "Vx_Line";
    QTest::newRow("underscore") << "_LINE"
                                << "Vx_Line";
    QTest::newRow("hyphen and Vx_") << "-vx_line"
                                    << "Vx_Line";
    QTest::newRow("underscore name bare") << "drawtext"
                                          << "_DrawText";
    QTest::newRow("alias") << "l"
                           << "Vx_Line";
    QTest::newRow("undo alias") << "UNDO"
                                << "U";
    // The prefix has to come off before the alias is looked up: _c becomes c, then Vx_Circle.
    QTest::newRow("prefixed alias") << "_c"
                                    << "Vx_Circle";
    QTest::newRow("name with Vx but no underscore") << "vxlayermanager"
                                                    << "VxLayerManager";
    QTest::newRow("unknown") << "xyz"
                             << "";
    QTest::newRow("a point is no name") << "10,20"
                                        << "";
}

void TestCommandDispatch::namesResolveWithPrefixesAndAliases() {
    QFETCH(QString, text);
    QFETCH(QString, name);
    QCOMPARE(resolveCommandName(text), name);
}

// Two different answers: Unsupported for a known name without a factory in this setup, Refused for
// the file commands that are left to the host.
void TestCommandDispatch::namesWithoutWorkOrOfTheHostDoNotStart_data() {
    QTest::addColumn<QString>("text");
    // The enum travels as int, because a test column needs a type known to Qt's meta-type system.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("name");
    QTest::newRow("no factory") << "_Revcloud" << int(CommandDispatcher::Result::Unsupported) << "_Revcloud";
    QTest::newRow("open") << "opendwg" << int(CommandDispatcher::Result::Refused) << "OpenDwg";
    QTest::newRow("new") << "Vx_New" << int(CommandDispatcher::Result::Refused) << "Vx_New";
    QTest::newRow("save") << "SaveDwg" << int(CommandDispatcher::Result::Refused) << "SaveDwg";
    QTest::newRow("save as") << "SaveAsDwg" << int(CommandDispatcher::Result::Refused) << "SaveAsDwg";
    QTest::newRow("import") << "Vx_Import" << int(CommandDispatcher::Result::Refused) << "Vx_Import";
    QTest::newRow("export") << "Vx_Export" << int(CommandDispatcher::Result::Refused) << "Vx_Export";
}

// They leave a running command alone and never report an end.
void TestCommandDispatch::namesWithoutWorkOrOfTheHostDoNotStart() {
    QFETCH(QString, text);
    QFETCH(int, result);
    QFETCH(QString, name);
    // A command is started first, so the test can show that it survives the rejected name.
    m_dispatcher->execute(QStringLiteral("Vx_Line"));
    QCOMPARE(int(m_dispatcher->execute(text)), result);
    // The last name is set even though nothing started, in table spelling: opendwg is reported as
    // OpenDwg.
    QCOMPARE(m_dispatcher->lastName(), name);
    QVERIFY(m_dispatcher->isRunning());
    QVERIFY(m_ended.isEmpty());
}

QTEST_MAIN(TestCommandDispatch)
#include "tst_commanddispatch.moc"
