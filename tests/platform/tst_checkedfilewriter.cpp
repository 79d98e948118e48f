/*
 * Checks writes that replace a file as a whole: new bytes go to a hidden temporary beside the
 * target, and the target changes at the commit. Tests either call writeFileChecked once or take a
 * CheckedFileWriter through open or openLike, then write or copyFrom, then commit; a SpoolFile can
 * feed copyFrom through its handle. Results are read back from disk with the helpers below, so
 * contents, permission bits and stray temporaries are judged apart from what the writer reports.
 */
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

// Gives the permission, set-id and sticky bits without the file type. A failed stat gives -1,
// which equals no real mode, so a missing file fails the comparison.
int modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList leftovers(const QString &folder, const QString &keep) {
    // Temporaries start with a dot, so without QDir::Hidden they would be missed and the check
    // would prove nothing.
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
        // No mode is passed this time, so the 0755 checked below has to come from the file being
        // replaced.
        const tw::WriteResult r = tw::writeFileChecked(path, "new content");
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(readAll(path), QByteArray("new content"));
        QCOMPARE(modeOf(path), 0755);
        QVERIFY(leftovers(dir.path(), "program").isEmpty());
    }

    // The disk fills up mid-write: the old file stays byte for byte, the failure names the file.
    void failedWriteKeepsOldFile_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("whole") << 0;
        QTest::newRow("in chunks") << 1;
        QTest::newRow("copied from a spool") << 2;
    }
    void failedWriteKeepsOldFile() {
        QFETCH(int, how);
        QTemporaryDir dir;
        const QString path = dir.filePath("plan.dxf");
        const QByteArray original(5000, 'o');
        QVERIFY(tw::writeFileChecked(path, original).ok);
        const QByteArray bigger(64 * 1024, 'n');
        bool ok = true;
        QString error;
        {
            // The original's 5000 bytes fit under 8192, the 65536 new ones do not. The inner block
            // ends both limit and writer, so the checks after it see the folder once the writer's
            // destructor has run.
            FileSizeLimit limit(8192);
            if (how == 2) {
                tw::SpoolFile spool(dir.path(), path);
                QVERIFY(spool.open());
                tw::CheckedFileWriter w(path);
                // The 6000 spooled bytes stay under the limit, so the spool itself succeeds. The
                // target would need 4 + 6000 + 6000 = 12004 bytes, so it is the second copyFrom
                // that goes past 8192.
                ok = spool.write(bigger.constData(), 6000) && w.open() && w.write("head") &&
                     w.copyFrom(spool.handle(), 0, spool.size()) && w.copyFrom(spool.handle(), 0, spool.size()) &&
                     w.commit();
                error = w.errorString();
            } else if (how == 1) {
                tw::CheckedFileWriter w(path);
                ok = w.open();
                // Two chunks come to exactly 8192 bytes and the third goes over. The loop ends at
                // the first write that reports failure, which also skips the commit.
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

    // A copy of an open file: the kernel copies the bytes, the copy gets the source's mode and owner,
    // and a source shorter than promised is a failure, never a short file.
    void copiesAnOpenFile() {
        QTemporaryDir dir;
        const QString source = dir.filePath("plan.dxf"), copy = dir.filePath("plan.dxf.bak");
        QByteArray content;
        for (int i = 0; i < 100000; ++i)
            content += QByteArray::number(i) + '\n';
        QVERIFY(tw::writeFileChecked(source, content, 0604).ok);
        QVERIFY(tw::writeFileChecked(copy, "the old backup", 0600).ok);
        QFile in(source);
        QVERIFY(in.open(QIODevice::ReadOnly));
        {
            tw::CheckedFileWriter w(copy);
            QVERIFY(w.openLike(source));
            // Asks for one byte more than the source holds. After that failure the writer must
            // refuse the commit too, or the old backup would be lost.
            QVERIFY(!w.copyFrom(in.handle(), 0, content.size() + 1));
            QVERIFY2(w.errorString().contains("plan.dxf.bak"), qPrintable(w.errorString()));
            QVERIFY(!w.commit());
        }
        QCOMPARE(readAll(copy), QByteArray("the old backup"));
        tw::CheckedFileWriter w(copy);
        QVERIFY(w.openLike(source));
        QVERIFY(w.write("<"));
        // The content starts 0, newline, 1, newline, 2, newline, so offset 5 is the newline after
        // the 2 and the copy begins with <, newline, 3.
        QVERIFY(w.copyFrom(in.handle(), 5, content.size() - 5));
        QVERIFY(w.commit());
        QCOMPARE(readAll(copy), "<" + content.mid(5));
        QCOMPARE(modeOf(copy), 0604);
        QCOMPARE(leftovers(dir.path(), "plan.dxf"), QStringList{"plan.dxf.bak"});

        // A spool in a folder that is not there fails at once, naming the file it was for.
        tw::SpoolFile spool(dir.filePath("gone"), copy);
        QVERIFY(!spool.open());
        QVERIFY2(spool.errorString().contains("plan.dxf.bak"), qPrintable(spool.errorString()));
    }

    // Another user never reads a partial file: the temporary is this user's alone while it is
    // written, whatever bits the file gets at the commit.
    void partialFileIsPrivateUntilTheCommit_data() {
        QTest::addColumn<int>("how"); // 0 the bits of the file replaced, 1 given bits, 2 like a model
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("finalMode");
        QTest::newRow("new file, umask 022") << 0 << false << 0644;
        QTest::newRow("replacing a 0644 file") << 0 << true << 0644;
        // Under umask 022 a masked 0664 would end as 0644, so this row shows that given bits are
        // applied as they are.
        QTest::newRow("given 0664") << 1 << false << 0664;
        QTest::newRow("like a 0644 model") << 2 << false << 0644;
    }
    void partialFileIsPrivateUntilTheCommit() {
        QFETCH(int, how);
        QFETCH(bool, exists);
        QFETCH(int, finalMode);
        QTemporaryDir dir;
        const QString path = dir.filePath("plan.dxf");
        const QString model = dir.filePath("model.dxf");
        QVERIFY(tw::writeFileChecked(model, "model", 0644).ok);
        if (exists)
            QVERIFY(tw::writeFileChecked(path, "old", 0644).ok);
        // The umask belongs to the whole process, and QVERIFY returns from the function on
        // failure, so the old mask is put back before the result of the open is checked.
        const mode_t mask = ::umask(022);
        tw::CheckedFileWriter w(path);
        const bool opened = how == 2 ? w.openLike(model) : w.open(how == 1 ? 0664 : -1);
        ::umask(mask);
        QVERIFY(opened);
        QVERIFY(w.write("partial"));
        const QStringList partial = QDir(dir.path()).entryList({".plan.dxf.tmp-*"}, QDir::Files | QDir::Hidden);
        QCOMPARE(partial.size(), 1);
        QCOMPARE(modeOf(dir.filePath(partial.first())), 0600);
        QVERIFY(w.commit());
        QCOMPARE(modeOf(path), finalMode);
        QCOMPARE(readAll(path), QByteArray("partial"));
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
        // The writer went out of scope without a commit, so its destructor has to have removed the
        // temporary.
        QVERIFY(!QFile::exists(path));
        QVERIFY(leftovers(dir.path(), QString()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCheckedFileWriter)
#include "tst_checkedfilewriter.moc"
