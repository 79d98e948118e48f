/*
 * Checks registration from end to end: registerModule writes the module's path under its class ids
 * into a JSON registry file, serverFor and isRegisteredFrom look it up again, and
 * ModuleLoader::createObject turns a class id into an object. What links these steps is the
 * registry file, whose place comes from an environment variable that init points into a new
 * temporary folder before each test and cleanup unsets. The module path is LumbraX.ocx beside the
 * test program, so the module has to lie there for the tests that expect registration to succeed.
 */
#include "controlregistration.h"
#include "controlregistry.h"
#include "enginemodule.h"
#include "moduleloader.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

// Registering the control module and finding it again, as start-up does before it creates the
// control: the real module of this build, a registry file per test in a temporary folder.
class TestControlRegistration : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void moduleFolderComparison_data();
    void moduleFolderComparison();
    void registeredFromFolder_data();
    void registeredFromFolder();
    void registrationWritesEveryClassWithTheModulePath();
    void registrationKeepsOtherEntries();
    void unwritableRegistryFailsRegistration();
    void missingModuleFailsRegistration();
    void objectsAreCreatedByClassId();
    void unregisteredClassCreatesNothing();

  private:
    void writeRegistry(const QString &modulePath);
    QString programFolder() const { return QCoreApplication::applicationDirPath(); }
    QString modulePath() const { return programFolder() + QStringLiteral("/LumbraX.ocx"); }

    // Replaced by init for each test, which deletes the previous test's folder and the registry
    // file in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Sets the path but creates no file: the registry is absent until a test writes it or registers
// the module, and some tests rely on starting that way.
void TestControlRegistration::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv(ControlRegistry::kRegistryEnv,
            QFile::encodeName(m_dir->filePath(QStringLiteral("registry.json"))));
}

void TestControlRegistration::cleanup() {
    qunsetenv(ControlRegistry::kRegistryEnv);
}

// Writes {"CLSID": {class id: {"InprocServer32": path}}} for the application class alone,
// replacing the whole file. Going round registerModule lets a test enter a path with no module
// behind it, which registration refuses.
void TestControlRegistration::writeRegistry(const QString &path) {
    QJsonObject entry{{QStringLiteral("InprocServer32"), path}};
    QJsonObject classes{{QLatin1String(ControlRegistry::kApplicationClassId), entry}};
    QFile file(ControlRegistry::registryPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("CLSID"), classes}}).toJson());
}

void TestControlRegistration::moduleFolderComparison_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("liesIn");
    QTest::newRow("same folder") << "/opt/app/LumbraX.ocx"
                                 << "/opt/app" << true;
    QTest::newRow("trailing slash") << "/opt/app/LumbraX.ocx"
                                    << "/opt/app/" << true;
    // No condition guards this row, so letter case and slash direction must not matter even on
    // platforms where file names are case-sensitive.
    QTest::newRow("other case and slashes") << "c:/program files/app/LumbraX.ocx"
                                            << "C:\\Program Files\\App" << true;
    QTest::newRow("backslashes in the entry") << "C:\\Program Files\\App\\LumbraX.ocx"
                                              << "c:/program files/app" << true;
    QTest::newRow("another folder") << "/opt/other/LumbraX.ocx"
                                    << "/opt/app" << false;
    // A folder whose name merely starts like the program folder is another folder.
    QTest::newRow("longer folder name") << "/opt/app2/LumbraX.ocx"
                                        << "/opt/app" << false;
    // The module has to lie directly in the folder, not somewhere below it.
    QTest::newRow("sub-folder") << "/opt/app/sub/LumbraX.ocx"
                                << "/opt/app" << false;
    QTest::newRow("empty entry") << ""
                                 << "/opt/app" << false;
}

void TestControlRegistration::moduleFolderComparison() {
    QFETCH(QString, module);
    QFETCH(QString, folder);
    QFETCH(bool, liesIn);
    QCOMPARE(ControlRegistration::moduleLiesIn(module, folder), liesIn);
}

void TestControlRegistration::registeredFromFolder_data() {
    // "" = no registry file at all; {module} = this build's module, {folder} = its folder
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("registered");
    QTest::newRow("no registry file") << QString() << false;
    QTest::newRow("entry for this folder") << "{module}" << true;
    QTest::newRow("entry for another folder") << "/nowhere/else/LumbraX.ocx" << false;
    // The path has to be tidied before the comparison: /.// comes down to a single slash.
    QTest::newRow("same folder, written differently") << "{folder}/.//LumbraX.ocx" << true;
    // With gone/.. folded away the path lies in the program folder, but no such file is there. The
    // right folder is not enough; the module has to exist.
    QTest::newRow("missing module in this folder") << "{folder}/gone/../LumbraX-missing.ocx" << false;
}

void TestControlRegistration::registeredFromFolder() {
    QFETCH(QString, entry);
    QFETCH(bool, registered);
    // An empty entry leaves the registry absent. Otherwise the markers are filled in here, because
    // the build's folder is known only at run time; an entry without markers goes in unchanged.
    if (!entry.isEmpty()) {
        QString path = entry;
        path.replace(QLatin1String("{module}"), modulePath());
        path.replace(QLatin1String("{folder}"), programFolder());
        writeRegistry(path);
    }
    QCOMPARE(ControlRegistration::isRegisteredFrom(QLatin1String(ControlRegistry::kApplicationClassId),
                                                   programFolder()),
             registered);
}

void TestControlRegistration::registrationWritesEveryClassWithTheModulePath() {
    QString error;
    QVERIFY2(ControlRegistration::registerModule(modulePath(), &error), qPrintable(error));
    QCOMPARE(ControlRegistry::serverFor(QLatin1String(ControlRegistry::kApplicationClassId)), modulePath());
    QCOMPARE(ControlRegistry::serverFor(QLatin1String(ControlRegistry::kControlClassId)), modulePath());
    // Class ids compare without regard to case.
    QCOMPARE(ControlRegistry::serverFor(QString::fromLatin1(ControlRegistry::kControlClassId).toUpper()),
             modulePath());
    QVERIFY(ControlRegistration::isRegisteredFrom(QLatin1String(ControlRegistry::kApplicationClassId),
                                                  programFolder()));
}

void TestControlRegistration::registrationKeepsOtherEntries() {
    QFile file(ControlRegistry::registryPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"CLSID": {"{00000000-0000-0000-0000-000000000001}": {"InprocServer32": "/x/other.so"}}})");
    // Closing flushes the text to disk, where registerModule has to find it, or there would be no
    // other entry to keep.
    file.close();
    QVERIFY(ControlRegistration::registerModule(modulePath()));
    QCOMPARE(ControlRegistry::serverFor(QStringLiteral("{00000000-0000-0000-0000-000000000001}")),
             QStringLiteral("/x/other.so"));
    QCOMPARE(ControlRegistry::serverFor(QLatin1String(ControlRegistry::kControlClassId)), modulePath());
}

void TestControlRegistration::unwritableRegistryFailsRegistration() {
    // The registry's folder is a plain file: nothing can be written there.
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Overrides the path from init for this test. A plain file cannot contain another file, so the
    // write fails even for root, whom permission bits would not stop.
    qputenv(ControlRegistry::kRegistryEnv, QFile::encodeName(blocker + QStringLiteral("/registry.json")));
    QString error;
    QVERIFY(!ControlRegistration::registerModule(modulePath(), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!ControlRegistration::isRegisteredFrom(QLatin1String(ControlRegistry::kApplicationClassId),
                                                   programFolder()));
}

void TestControlRegistration::missingModuleFailsRegistration() {
    QString error;
    QVERIFY(!ControlRegistration::registerModule(m_dir->filePath(QStringLiteral("LumbraX.ocx")), &error));
    QVERIFY(!error.isEmpty());
    // A refused registration leaves no registry file behind, not even an empty one.
    QVERIFY(!QFile::exists(ControlRegistry::registryPath()));
}

void TestControlRegistration::objectsAreCreatedByClassId() {
    QVERIFY(ControlRegistration::registerModule(modulePath()));
    QString error;
    // Created without a parent, so the test owns the object and the unique_ptr deletes it. The
    // parent check below makes sure there is no second owner.
    std::unique_ptr<QObject> application(
        ModuleLoader::createObject(QLatin1String(ControlRegistry::kApplicationClassId), nullptr, &error));
    QVERIFY2(application, qPrintable(error));
    QVERIFY(!application->parent());
    QWidget host;
    // The control becomes a child of host, whose destructor deletes it, so a plain pointer is
    // enough.
    QObject *control =
        ModuleLoader::createObject(QLatin1String(ControlRegistry::kControlClassId), &host, &error);
    QVERIFY2(control, qPrintable(error));
    QVERIFY(control->isWidgetType());
    QCOMPARE(control->parent(), &host);
}

void TestControlRegistration::unregisteredClassCreatesNothing() {
    QString error;
    QVERIFY(!ModuleLoader::createObject(QLatin1String(ControlRegistry::kControlClassId), nullptr, &error));
    QVERIFY(error.contains(QLatin1String("not registered")));
    // The first call met no registry at all; the next meets one that lacks the id asked for. Both
    // have to give null.
    QVERIFY(ControlRegistration::registerModule(modulePath()));
    QVERIFY(!ModuleLoader::createObject(QStringLiteral("{00000000-0000-0000-0000-00000000dead}"), nullptr,
                                        &error));
}

// QTEST_MAIN rather than the guiless form, because the QWidget in objectsAreCreatedByClassId needs
// a QApplication.
QTEST_MAIN(TestControlRegistration)
#include "tst_controlregistration.moc"
