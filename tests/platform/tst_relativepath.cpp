/*
 * Checks two kinds of path test with tables of examples: isSafeRelativePath and isBareFileName
 * judge the text alone, while liesStrictlyInside is tried on real folders and symbolic links. The
 * two complement each other, because a path with harmless text can still lead out of a folder
 * through a link.
 */
#include "relativepath.h"

#include <QtTest>

// Paths from outside, checked before they are joined onto a folder of the installation.
class TestRelativePath : public QObject {
    Q_OBJECT
  private slots:
    void safeRelative_data();
    void safeRelative();
    void strictlyInside_data();
    void strictlyInside();
};

void TestRelativePath::safeRelative_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("safe");
    QTest::addColumn<bool>("bare");
    // Bare is the narrower property: a single segment is both safe and bare, while a nested path
    // is safe but not bare.
    QTest::newRow("name") << "update" << true << true;
    QTest::newRow("nested") << "rel/x64/1.0.1" << true << false;
    // Two dots are refused only as a whole segment, not as part of a name such as "a..b".
    QTest::newRow("dots inside names") << "v1.0..2/a..b" << true << false;
    QTest::newRow("blank inside") << "my root/1.0" << true << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("dot") << "." << false << false;
    QTest::newRow("dot segment") << "rel/./1.0" << false << false;
    QTest::newRow("parent") << ".." << false << false;
    QTest::newRow("parent inside") << "rel/../../x" << false << false;
    QTest::newRow("absolute") << "/etc" << false << false;
    QTest::newRow("trailing slash") << "rel/" << false << false;
    QTest::newRow("double slash") << "rel//1.0" << false << false;
    QTest::newRow("backslash") << "rel\\1.0" << false << false;
    QTest::newRow("control character") << QString("rel\n1.0") << false << false;
}

void TestRelativePath::safeRelative() {
    QFETCH(QString, path);
    QFETCH(bool, safe);
    QFETCH(bool, bare);
    QCOMPARE(isSafeRelativePath(path), safe);
    QCOMPARE(isBareFileName(path), bare);
}

void TestRelativePath::strictlyInside_data() {
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("inside");
    QTest::newRow("existing folder") << "real" << true;
    // The path need not exist yet, so the check has to work from the part that does.
    QTest::newRow("not yet made") << "new/deeper/file" << true;
    QTest::newRow("the folder itself") << "" << false;
    QTest::newRow("link to a folder inside") << "inner-link/x" << true;
    QTest::newRow("link leading out") << "out-link" << false;
    QTest::newRow("below a link leading out") << "out-link/not-yet/x" << false;
    QTest::newRow("dangling link") << "dangling/x" << false;
    // From folder/real, two steps up reach the folder's parent, so x would lie beside the folder.
    QTest::newRow("climbing text") << "real/../../x" << false;
}

void TestRelativePath::strictlyInside() {
    QFETCH(QString, relative);
    QFETCH(bool, inside);
    QTemporaryDir folder;
    QTemporaryDir outside;
    QVERIFY(QDir().mkpath(folder.filePath("real")));
    QVERIFY(QFile::link(folder.filePath("real"), folder.filePath("inner-link")));
    QVERIFY(QFile::link(outside.path(), folder.filePath("out-link")));
    // The target "gone" is never created, so this link leads outside to something that does not
    // exist.
    QVERIFY(QFile::link(outside.filePath("gone"), folder.filePath("dangling")));
    const QString path = relative.isEmpty() ? folder.path() : folder.path() + "/" + relative;
    QCOMPARE(liesStrictlyInside(path, folder.path()), inside);
}

QTEST_GUILESS_MAIN(TestRelativePath)
#include "tst_relativepath.moc"
