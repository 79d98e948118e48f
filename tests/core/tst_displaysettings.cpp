/*
 * Each test gets a temporary program directory of its own from init(), and the settings path
 * resolves inside it, so no test sees another's file. The tests reach that one file from two
 * sides: through saveDisplaySettings() and readDisplaySettings(), and as raw bytes through
 * readRaw() and the directory's write(). Comparing both sides shows what is really stored, not
 * just that writer and reader agree with each other. Colours appear twice, as three components and
 * as one packed number, and the tests hold the two forms together.
 */
#include "displaysettings.h"
#include "filesizelimit.h"
#include "testprogramdir.h"

#include <QFile>
#include <QtTest>

// The display settings file: what the writer stores, what readers take from it, and that a
// missing or damaged file reads as false and 0 without being created or changed by a reader.
class TestDisplaySettings : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void missingFileReadsZeroAndStaysMissing();
    void writerAndReaderRoundTrip();
    void writerKeepsOtherKeysAndOverwritesItsOwn();
    void failedWriteKeepsTheFileAndSaysSo();
    void damagedFileReadsWhatItCan_data();
    void damagedFileReadsWhatItCan();
    void packedColours_data();
    void packedColours();

  private:
    // Holds a directory only between init() and cleanup(); a test must not keep paths from it any
    // longer.
    std::unique_ptr<TestProgramDir> m_dir;
};

namespace {
// A file that cannot be opened gives the same empty array as an empty file, so a test that must
// tell them apart asks QFile::exists() as well.
QByteArray readRaw(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

void TestDisplaySettings::init() {
    m_dir = std::make_unique<TestProgramDir>();
    // A failure here makes QtTest skip the test function, so no test goes on with an unusable
    // directory.
    QVERIFY(m_dir->isValid());
}

void TestDisplaySettings::cleanup() {
    m_dir.reset();
}

void TestDisplaySettings::missingFileReadsZeroAndStaysMissing() {
    QCOMPARE(displaySettingsPath(), m_dir->filePath(QStringLiteral("settingSave.ini")));
    const DisplaySettings s = readDisplaySettings();
    QCOMPARE(s.isLeftDown, false);
    QCOMPARE(s.cursorSize, 0);
    QCOMPARE(s.targetSize, 0);
    QCOMPARE(s.viewColor, 0);
    QCOMPARE(s.layoutColor, 0);
    QCOMPARE(s.viewR + s.viewG + s.viewB + s.layoutR + s.layoutG + s.layoutB, 0);
    QCOMPARE(colorFromPacked(s.viewColor), QColor(Qt::black));
    QVERIFY(!QFile::exists(displaySettingsPath()));
}

void TestDisplaySettings::writerAndReaderRoundTrip() {
    SettingParam param;
    param.isLeftDown = true;
    param.cursorSize = 45;
    param.targetSize = 9;
    param.viewR = 255, param.viewG = 128, param.viewB = 0;
    param.layoutR = 1, param.layoutG = 2, param.layoutB = 3;
    QVERIFY(saveDisplaySettings(param));

    // The stored keys, as other runs and readers expect them.
    const QByteArray raw = readRaw(displaySettingsPath());
    // The packed values are r * 65536 + g * 256 + b: 255, 128, 0 gives 16711680 + 32768 =
    // 16744448, and 1, 2, 3 gives 65536 + 512 + 3 = 66051. The mixed case of "ViewG" beside
    // "viewR" belongs to the stored format.
    for (const char *line :
         {"[ISLEFTDOWN]", "isleftdow=true", "[CURSORSIZE]", "cursorsize=45", "[TARGETSIZE]", "targetsize=9",
          "[VIEWCOLOR]", "viewcolor=16744448", "viewR=255", "ViewG=128", "viewB=0", "[LAYOUTCOLOR]",
          "layoutcolor=66051", "layoutR=1", "layoutG=2", "layoutB=3"})
        QVERIFY2(raw.contains(line), line);

    const DisplaySettings s = readDisplaySettings();
    QCOMPARE(s.isLeftDown, true);
    QCOMPARE(s.cursorSize, 45);
    QCOMPARE(s.targetSize, 9);
    QCOMPARE(s.viewColor, 16744448);
    QCOMPARE(colorFromPacked(s.viewColor), QColor(255, 128, 0));
    QCOMPARE(QList<int>({s.viewR, s.viewG, s.viewB}), QList<int>({255, 128, 0}));
    QCOMPARE(s.layoutColor, 0x010203);
    QCOMPARE(QList<int>({s.layoutR, s.layoutG, s.layoutB}), QList<int>({1, 2, 3}));

    // A second save with the defaults replaces every value.
    QVERIFY(saveDisplaySettings(SettingParam()));
    // A default SettingParam is not all zeros: it stores sizes 30 and 2, whereas a missing file
    // reads as 0 and 0.
    const DisplaySettings again = readDisplaySettings();
    QCOMPARE(again.isLeftDown, false);
    QCOMPARE(again.cursorSize, 30);
    QCOMPARE(again.targetSize, 2);
    QCOMPARE(again.viewColor, 0);
    QVERIFY(readRaw(displaySettingsPath()).contains("isleftdow=false"));
}

void TestDisplaySettings::writerKeepsOtherKeysAndOverwritesItsOwn() {
    // One foreign key sits in a section the writer uses and one in a section of its own, so both
    // merging within a section and keeping whole sections are covered.
    QVERIFY(m_dir->write(QStringLiteral("settingSave.ini"),
                         "[CURSORSIZE]\ncursorsize=77\nkeep=me\n\n[OTHER]\nvalue=42\n"));
    SettingParam param;
    param.cursorSize = 12;
    QVERIFY(saveDisplaySettings(param));

    const QByteArray raw = readRaw(displaySettingsPath());
    QVERIFY(raw.contains("keep=me"));
    QVERIFY(raw.contains("[OTHER]"));
    QVERIFY(raw.contains("value=42"));
    QCOMPARE(readDisplaySettings().cursorSize, 12);
}

// Writes past 16 bytes fail, as on a full disk: the earlier file stays byte for byte.
void TestDisplaySettings::failedWriteKeepsTheFileAndSaysSo() {
    SettingParam param;
    param.cursorSize = 45;
    QVERIFY(saveDisplaySettings(param));
    const QByteArray before = readRaw(displaySettingsPath());
    // A file of 16 bytes or less could be unchanged without proving anything, since it would fit
    // under the limit used below.
    QVERIFY(before.size() > 16);
    param.cursorSize = 90;
    param.viewR = 200;
    {
        // The block confines the limit to this one save.
        FileSizeLimit limit(16);
        QVERIFY(!saveDisplaySettings(param));
    }
    QCOMPARE(readRaw(displaySettingsPath()), before);
    // Hidden files are listed too, so a temporary or lock file left beside the settings under a
    // similar name fails the test.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*settingSave*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("settingSave.ini")});
}

void TestDisplaySettings::damagedFileReadsWhatItCan_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("isLeftDown");
    QTest::addColumn<int>("cursorSize");
    QTest::addColumn<int>("viewColor");

    QTest::newRow("empty file") << QByteArray() << false << 0 << 0;
    // The explicit length is needed because the content starts with a zero byte, which would
    // otherwise end the string at once.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe[[[=\n\x01\x02", 10) << false << 0 << 0;
    QTest::newRow("numbers that are not numbers") << QByteArray("[CURSORSIZE]\ncursorsize=big\n[VIEWCOLOR]\n"
                                                                "viewcolor=0xff\n")
                                                  << false << 0 << 0;
    QTest::newRow("empty mode reads false")
        << QByteArray("[ISLEFTDOWN]\nisleftdow=\n[CURSORSIZE]\ncursorsize=5\n") << false << 5 << 0;
    // The unclosed section header must not swallow what follows: the complete section after it
    // still gives true, and the colour after that gives 255.
    QTest::newRow("broken section, good keys after it")
        << QByteArray(
               "[ISLEFTDOWN\nisleftdow=true\n[ISLEFTDOWN]\nisleftdow=true\n[VIEWCOLOR]\nviewcolor=255\n")
        << true << 0 << 255;
    // Case counts in both places: the first pair has the right section and a wrong key, the second
    // a wrong section and the right key.
    QTest::newRow("wrong case is another key")
        << QByteArray("[VIEWCOLOR]\nViewColor=255\n[cursorsize]\ncursorsize=4\n") << false << 0 << 0;
}

void TestDisplaySettings::damagedFileReadsWhatItCan() {
    QFETCH(QByteArray, content);
    QFETCH(bool, isLeftDown);
    QFETCH(int, cursorSize);
    QFETCH(int, viewColor);

    QVERIFY(m_dir->write(QStringLiteral("settingSave.ini"), content));
    const DisplaySettings s = readDisplaySettings();
    QCOMPARE(s.isLeftDown, isLeftDown);
    QCOMPARE(s.cursorSize, cursorSize);
    QCOMPARE(s.viewColor, viewColor);
    // Reading never rewrites the file.
    QCOMPARE(readRaw(displaySettingsPath()), content);

    // The writer replaces the damaged values with good ones.
    SettingParam param;
    param.viewR = 9;
    QVERIFY(saveDisplaySettings(param));
    // Red alone lands in the top byte, 9 * 65536 = 589824; the cursor size becomes the default 30
    // whatever the damaged file held.
    QCOMPARE(readDisplaySettings().viewColor, 9 << 16);
    QCOMPARE(readDisplaySettings().cursorSize, 30);
}

void TestDisplaySettings::packedColours_data() {
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("packed");
    QTest::newRow("black") << 0 << 0 << 0 << 0;
    QTest::newRow("orange") << 255 << 128 << 0 << 16744448;
    QTest::newRow("white") << 255 << 255 << 255 << 0xFFFFFF;
    QTest::newRow("blue only") << 0 << 0 << 200 << 200;
}

void TestDisplaySettings::packedColours() {
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    QFETCH(int, packed);
    QCOMPARE(packRgb(r, g, b), packed);
    const QColor colour = colorFromPacked(packed);
    QCOMPARE(colour, QColor(r, g, b));
    // The packed number has no alpha bits, so unpacking has to supply full opacity.
    QCOMPARE(colour.alpha(), 255);
}

QTEST_MAIN(TestDisplaySettings)
#include "tst_displaysettings.moc"
