#include "filesizelimit.h"
#include "processes.h"
#include "updateinstaller.h"

#include <QtTest>

namespace {
bool writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions extra = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return !extra || f.setPermissions(f.permissions() | extra);
}
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

class TestUpdater : public QObject {
    Q_OBJECT
  private slots:
    void installedName_data();
    void installedName();
    void insideFolder_data();
    void insideFolder();
    void collectsDepthFirstWithRelativeFolders();
    void installsStopsAndRestarts();
    void downloadRootOutsideTheInstallationIsKept();
    void fileThatCannotBeWrittenWholeKeepsTheInstalledOne();
};

void TestUpdater::installedName_data() {
    QTest::addColumn<QString>("downloaded");
    QTest::addColumn<QString>("installed");
    QTest::newRow("plain") << "TarnwickCAD.bak"
                           << "TarnwickCAD";
    QTest::newRow("library") << "libQt5Core.so.5.bak"
                             << "libQt5Core.so.5";
    QTest::newRow("first .bak goes") << "notes.bak.txt.bak"
                                     << "notes.txt.bak";
    QTest::newRow("no .bak is not installed") << "stray.txt"
                                              << "";
}

void TestUpdater::installedName() {
    QFETCH(QString, downloaded);
    QFETCH(QString, installed);
    QCOMPARE(::installedName(downloaded), installed);
}

void TestUpdater::insideFolder_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inside");
    QTest::newRow("child") << "/opt/app/dl" << true;
    QTest::newRow("grandchild") << "/opt/app/dl/1.2" << true;
    QTest::newRow("the folder itself") << "/opt/app/" << false;
    QTest::newRow("dot") << "/opt/app/." << false;
    QTest::newRow("parent") << "/opt/app/.." << false;
    QTest::newRow("escape") << "/opt/app/dl/../../etc" << false;
    QTest::newRow("sibling with prefix") << "/opt/application" << false;
}

void TestUpdater::insideFolder() {
    QFETCH(QString, path);
    QFETCH(bool, inside);
    QCOMPARE(isStrictlyInside(path, QStringLiteral("/opt/app")), inside);
}

void TestUpdater::collectsDepthFirstWithRelativeFolders() {
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("v/a.bak"), "a"));
    QVERIFY(writeFile(dir.filePath("v/sub/deep/b.bak"), "b"));
    QVERIFY(writeFile(dir.filePath("v/sub/.hidden.bak"), "h"));
    QVERIFY(QDir().mkpath(dir.filePath("v/empty")));
    QMap<QString, QString> relative;
    for (const DownloadedFile &f : collectFiles(dir.filePath("v")))
        relative.insert(f.name, f.relativeFolder);
    QCOMPARE(relative.size(), 3);
    QCOMPARE(relative.value("a.bak"), QString());
    QCOMPARE(relative.value("b.bak"), QStringLiteral("sub/deep"));
    QCOMPARE(relative.value(".hidden.bak"), QStringLiteral("sub"));
    QVERIFY(collectFiles(dir.filePath("missing")).isEmpty());
}

void TestUpdater::installsStopsAndRestarts() {
    QTemporaryDir install;
    const QString updater = install.filePath("update");
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/update", updater));
    const QString program = QStringLiteral("fakecad%1").arg(QCoreApplication::applicationPid());

    // The installed program is running (a copy of sleep under the program's name).
    QVERIFY(QFile::copy("/bin/sleep", install.filePath(program)));
    QProcess running;
    running.start(install.filePath(program), {"60"});
    QVERIFY(running.waitForStarted());
    QTRY_COMPARE(processIdsByName(program).size(), 1);

    // The new version: a program that leaves a marker when started, a nested library, an
    // existing file replaced, and a root with another version that is not installed.
    const QString marker = install.filePath("started.txt");
    QVERIFY(writeFile(install.filePath("dl/2.0/" + program + ".bak"),
                      "#!/bin/sh\necho started > '" + marker.toUtf8() + "'\n", QFile::ExeOwner));
    QVERIFY(writeFile(install.filePath("dl/2.0/lib/plugins/x.so.bak"), "new plugin"));
    QVERIFY(writeFile(install.filePath("dl/2.0/notes.bak.txt.bak"), "notes"));
    QVERIFY(writeFile(install.filePath("dl/1.9/old.bak"), "old"));
    QVERIFY(writeFile(install.filePath("lib/plugins/x.so"), "old plugin"));

    QProcess update;
    update.start(updater, {"dl/2.0", program, "dl"});
    QVERIFY(update.waitForFinished(30000));
    QCOMPARE(update.exitCode(), 0);

    QVERIFY(running.waitForFinished(10000));
    QCOMPARE(running.exitStatus(), QProcess::CrashExit);
    QCOMPARE(readFile(install.filePath("lib/plugins/x.so")), QByteArray("new plugin"));
    QCOMPARE(readFile(install.filePath("notes.txt.bak")), QByteArray("notes"));
    QVERIFY(!QFile::exists(install.filePath("old")));
    QVERIFY(!QFileInfo::exists(install.filePath("dl")));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
    QVERIFY(QFile::exists(updater));
}

void TestUpdater::downloadRootOutsideTheInstallationIsKept() {
    QTemporaryDir install;
    const QString updater = install.filePath("update");
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/update", updater));
    QVERIFY(writeFile(install.filePath("keep.txt"), "keep"));
    for (const QString &root : {QString("."), QString(".."), QString("dl/../..")}) {
        QProcess update;
        update.start(updater, {"dl/2.0", "absent-program", root});
        QVERIFY(update.waitForFinished(30000));
        QCOMPARE(update.exitCode(), 0);
        QCOMPARE(readFile(install.filePath("keep.txt")), QByteArray("keep"));
        QVERIFY(QFile::exists(updater));
    }
    // Too few arguments: nothing is touched.
    QProcess bare;
    bare.start(updater, {"dl/2.0"});
    QVERIFY(bare.waitForFinished(30000));
    QCOMPARE(bare.exitCode(), 0);
    QVERIFY(QFile::exists(install.filePath("keep.txt")));
}

// The updater runs with writes past 8 KiB failing (as on a full disk; the limit is inherited): the
// large file keeps its installed version and the failure is logged, the small one is installed.
void TestUpdater::fileThatCannotBeWrittenWholeKeepsTheInstalledOne() {
    QTemporaryDir install;
    const QString updater = install.filePath("update");
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/update", updater));
    QVERIFY(writeFile(install.filePath("big.bin"), "the installed version"));
    QVERIFY(writeFile(install.filePath("dl/2.0/big.bin.bak"), QByteArray(20000, 'n')));
    QVERIFY(writeFile(install.filePath("dl/2.0/small.txt.bak"), "new small"));

    QProcess update;
    {
        FileSizeLimit limit(8192);
        update.start(updater, {"dl/2.0", "absent-program", "dl"});
        QVERIFY(update.waitForStarted());
    }
    QVERIFY(update.waitForFinished(30000));
    QCOMPARE(update.exitCode(), 0);
    QCOMPARE(readFile(install.filePath("big.bin")), QByteArray("the installed version"));
    QCOMPARE(readFile(install.filePath("small.txt")), QByteArray("new small"));
    const QString log = QString::fromUtf8(update.readAllStandardOutput());
    QVERIFY2(log.contains(QStringLiteral("big.bin")), qPrintable(log));
    QCOMPARE(QDir(install.path()).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden),
             QStringList());
}

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
