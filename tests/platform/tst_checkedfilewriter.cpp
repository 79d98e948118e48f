#include "checkedfilewriter.h"
#include "filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList leftovers(const QString &folder, const QString &keep) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(keep);
    return names;
}

} // namespace

class TestCheckedFileWriter : public QObject {
    Q_OBJECT
  private slots:
    void replacesWholeAndKeepsMode() {
        QTemporaryDir dir;
        const QString path = dir.filePath("program");
        QVERIFY(tw::writeFileChecked(path, "old", 0755).ok);
        QCOMPARE(modeOf(path), 0755);
        const tw::WriteResult r = tw::writeFileChecked(path, "new content");
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(readAll(path), QByteArray("new content"));
        QCOMPARE(modeOf(path), 0755);
        QVERIFY(leftovers(dir.path(), "program").isEmpty());
    }

    // The disk fills up mid-write: the old file stays byte for byte, the failure names the file.
    void failedWriteKeepsOldFile_data() {
        QTest::addColumn<bool>("streamed");
        QTest::newRow("whole") << false;
        QTest::newRow("in chunks") << true;
    }
    void failedWriteKeepsOldFile() {
        QFETCH(bool, streamed);
        QTemporaryDir dir;
        const QString path = dir.filePath("plan.dxf");
        const QByteArray original(5000, 'o');
        QVERIFY(tw::writeFileChecked(path, original).ok);
        const QByteArray bigger(64 * 1024, 'n');
        bool ok = true;
        QString error;
        {
            FileSizeLimit limit(8192);
            if (streamed) {
                tw::CheckedFileWriter w(path);
                ok = w.open();
                for (int i = 0; ok && i < 16; ++i)
                    ok = w.write(bigger.constData() + i * 4096, 4096);
                ok = ok && w.commit();
                error = w.errorString();
            } else {
                const tw::WriteResult r = tw::writeFileChecked(path, bigger);
                ok = r.ok;
                error = r.error;
            }
        }
        QVERIFY(!ok);
        QVERIFY2(error.contains("plan.dxf"), qPrintable(error));
        QCOMPARE(readAll(path), original);
        QVERIFY(leftovers(dir.path(), "plan.dxf").isEmpty());
    }

    void missingFolderFails() {
        QTemporaryDir dir;
        const tw::WriteResult r = tw::writeFileChecked(dir.filePath("no/such/folder/x"), "x");
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }

    void cancelledWriterLeavesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        {
            tw::CheckedFileWriter w(path);
            QVERIFY(w.open());
            QVERIFY(w.write("partial"));
        }
        QVERIFY(!QFile::exists(path));
        QVERIFY(leftovers(dir.path(), QString()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCheckedFileWriter)
#include "tst_checkedfilewriter.moc"
