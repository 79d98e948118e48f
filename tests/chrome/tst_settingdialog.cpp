/*
 * Runs SettingDialog against a real DrawWidget and compares the places where a setting shows up:
 * the dialog's widgets, the calls recorded on the engine control, and the raw text of
 * settingSave.ini. The engine module is loaded once, while the program directory and the view are
 * made anew for each test row. Order matters within a test: the file is written before the dialog
 * is built, and the AxCallRecorder is created just before the click, so that calls made while
 * building the dialog stay out of the list. Small helpers turn the file and the calls into string
 * lists that can be compared whole.
 */
#include "axcallobserver.h"
#include "backgroundcolorform.h"
#include "displaysettings.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "modaldriver.h"
#include "qaxwidget.h"
#include "settingdialog.h"
#include "testprogramdir.h"

#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

// The settings dialog: what it shows from settingSave.ini, what Apply hands the current
// drawing's engine (and in which order) and what it writes to the file, read back as raw text.
class TestSettingDialog : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsAndApplies_data();
    void showsAndApplies();
    void pickedColoursAreApplied();
    void cancelKeepsChangesForTheNextApply();
    void withoutDrawingNothingIsAppliedOrWritten();

  private:
    // Members are destroyed in reverse order, so the module outlives the view and the directory
    // even if cleanup() has not run.
    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<TestProgramDir> m_dir;
    std::unique_ptr<DrawWidget> m_view;
};

namespace {
// The file as "GROUP/key=value" lines, sorted, from its raw text.
QStringList rawEntries(const QString &path) {
    QFile file(path);
    // A marker entry instead of an empty list, so that a missing file is named in the failure
    // output.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("<no file>")};
    QStringList entries;
    QString group;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        // Drops the brackets: "[CURSORSIZE]" has 12 characters, and mid(1, 10) leaves
        // "CURSORSIZE". The group then applies to the lines after it until the next header.
        if (text.startsWith(QLatin1Char('[')))
            group = text.mid(1, text.size() - 2);
        else if (!text.isEmpty())
            entries << group + QLatin1Char('/') + text;
    }
    // Sorting on both sides makes the comparison independent of the order in which groups and keys
    // were written.
    entries.sort();
    return entries;
}

// The full content expected after Apply, eleven entries. Each colour is stored twice, as three
// channels and as one packed number, and both forms must agree. Key spelling and letter case
// count, as in "isleftdow" or "ViewG" beside "viewR", because the comparison is on raw text.
QStringList expectedEntries(bool leftDown, int cursor, int target, QColor view, QColor layout) {
    QStringList entries{
        QStringLiteral("CURSORSIZE/cursorsize=%1").arg(cursor),
        QStringLiteral("ISLEFTDOWN/isleftdow=%1").arg(leftDown ? "true" : "false"),
        QStringLiteral("LAYOUTCOLOR/layoutB=%1").arg(layout.blue()),
        QStringLiteral("LAYOUTCOLOR/layoutG=%1").arg(layout.green()),
        QStringLiteral("LAYOUTCOLOR/layoutR=%1").arg(layout.red()),
        QStringLiteral("LAYOUTCOLOR/layoutcolor=%1")
            .arg(packRgb(layout.red(), layout.green(), layout.blue())),
        QStringLiteral("TARGETSIZE/targetsize=%1").arg(target),
        QStringLiteral("VIEWCOLOR/ViewG=%1").arg(view.green()),
        QStringLiteral("VIEWCOLOR/viewB=%1").arg(view.blue()),
        QStringLiteral("VIEWCOLOR/viewR=%1").arg(view.red()),
        QStringLiteral("VIEWCOLOR/viewcolor=%1").arg(packRgb(view.red(), view.green(), view.blue())),
    };
    entries.sort();
    return entries;
}

// What Apply handed the engine: each display request with its argument.
QStringList engineRequests(const AxCallRecorder &recorder) {
    QStringList requests;
    // Calls keep their recorded order, which is what lets the caller check the sequence. Kinds
    // other than a property set or a method call are left out.
    for (const AxCall &call : recorder.calls()) {
        const QString member = QString::fromLatin1(call.member);
        // A string can also convert to QColor, so the exact type is checked as well. A colour
        // becomes its name, "ViewColor=#ff8000" for 255,128,0, while a string stays as it is,
        // "Iniset=FixedPosDrawCoord=N". value(0) yields an invalid QVariant when there is no
        // argument, so nothing is read out of range.
        if (call.kind == AxCall::PropertySet)
            requests << member + QLatin1Char('=') +
                            (call.args.value(0).canConvert<QColor>() &&
                                     call.args.value(0).type() == QVariant::Color
                                 ? call.args.value(0).value<QColor>().name()
                                 : call.args.value(0).toString());
        else if (call.kind == AxCall::Call)
            requests << member + QLatin1Char(' ') + [&] {
                // Without arguments the join is empty and the entry keeps its trailing space,
                // which is why "UpdateDisplay() " is expected with one.
                QStringList args;
                for (const QVariant &arg : call.args)
                    args << arg.toString();
                return args.join(QLatin1Char(','));
            }();
    }
    return requests;
}

// Both the object name and the widget type must match; asking for a slider as a QLabel gives null.
template <class T> T *child(QWidget *dialog, const char *name) {
    return dialog->findChild<T *>(QLatin1String(name));
}
} // namespace

void TestSettingDialog::initTestCase() {
    // When initTestCase fails, Qt Test skips the test functions, so the module's own error is
    // reported once and not as a failure in each of them.
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
}

// Qt Test calls this before each data row, so a settings file written by one row does not reach
// the next.
void TestSettingDialog::init() {
    m_dir = std::make_unique<TestProgramDir>();
    m_view = std::make_unique<DrawWidget>(FileParam());
}

void TestSettingDialog::cleanup() {
    // Released in the reverse order of init(). Leaving this to the next init() would build the new
    // directory before the old one is dropped, since make_unique runs before the assignment.
    m_view.reset();
    m_dir.reset();
}

void TestSettingDialog::showsAndApplies_data() {
    QTest::addColumn<QByteArray>("stored"); // the file before the dialog is built; "" = no file
    QTest::addColumn<int>("slider");        // the crosshair slider as shown
    QTest::addColumn<int>("target");        // the pick box slider as shown
    QTest::addColumn<bool>("leftDown");
    QTest::addColumn<QColor>("viewColor");
    QTest::addColumn<QColor>("layoutColor");

    // Without a file the sliders show the sizes Apply will use.
    QTest::newRow("no file") << QByteArray() << 30 << 2 << false << QColor(0, 0, 0) << QColor(0, 0, 0);
    // The packed view colour matches its channels: 255 * 65536 + 128 * 256 + 0 = 16744448. The
    // layout group has no packed number, so the expected 10,20,30 can only come from the channels.
    QTest::newRow("stored values")
        << QByteArray(
               "[ISLEFTDOWN]\nisleftdow=true\n[CURSORSIZE]\ncursorsize=45\n[TARGETSIZE]\ntargetsize=9\n"
               "[VIEWCOLOR]\nviewcolor=16744448\nviewR=255\nViewG=128\nviewB=0\n"
               "[LAYOUTCOLOR]\nlayoutR=10\nlayoutG=20\nlayoutB=30\n")
        << 45 << 9 << true << QColor(255, 128, 0) << QColor(10, 20, 30);
    // A stored 0 is a value of its own and must not be taken for a missing key, which would give
    // 30 and 2.
    QTest::newRow("stored zero sizes")
        << QByteArray("[CURSORSIZE]\ncursorsize=0\n[TARGETSIZE]\ntargetsize=0\n") << 0 << 0 << false
        << QColor(0, 0, 0) << QColor(0, 0, 0);
    // The slider limits 250 to 99, and Apply then hands 99 to the engine and writes 99 to the
    // file. The pick box has no stored size here and shows 2.
    QTest::newRow("size beyond the slider") << QByteArray("[CURSORSIZE]\ncursorsize=250\n") << 99 << 2
                                            << false << QColor(0, 0, 0) << QColor(0, 0, 0);
}

void TestSettingDialog::showsAndApplies() {
    QFETCH(QByteArray, stored);
    QFETCH(int, slider);
    QFETCH(int, target);
    QFETCH(bool, leftDown);
    QFETCH(QColor, viewColor);
    QFETCH(QColor, layoutColor);
    if (!stored.isEmpty())
        QVERIFY(m_dir->write(QStringLiteral("settingSave.ini"), stored));

    DrawWidget *view = m_view.get();
    // The dialog receives a function that returns the view, not the view itself, so the answer may
    // also be that there is none.
    SettingDialog dialog([view] { return view; });
    QCOMPARE(dialog.windowTitle(), QStringLiteral("设置"));
    QCOMPARE(dialog.size(), QSize(340, 260));
    QCOMPARE(child<QSlider>(&dialog, "horizontalSlider_course")->value(), slider);
    QCOMPARE(child<QLineEdit>(&dialog, "lineEdit_courseSize")->text(), QString::number(slider));
    QCOMPARE(child<QSlider>(&dialog, "horizontalSlider_tagget")->value(), target);
    // The preview square has half the slider's value as its side, rounded down: 9 gives 4 by 4,
    // and 0 gives an empty label.
    QCOMPARE(child<QLabel>(&dialog, "label_tagget")->size(), QSize(target / 2, target / 2));
    QCOMPARE(child<QRadioButton>(&dialog, "radioButton_leftdown")->isChecked(), leftDown);
    QCOMPARE(child<QRadioButton>(&dialog, "radioButton_paperCoordinates")->isChecked(), !leftDown);
    const auto swatch = [](BackgroundColorForm *form) {
        return form->findChild<QLabel *>(QStringLiteral("label_colordisplay"))->styleSheet();
    };
    const auto rgb = [](QColor c) {
        return QStringLiteral("background-color:rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
    };
    QCOMPARE(swatch(dialog.viewColorForm()), rgb(viewColor));
    QCOMPARE(swatch(dialog.layoutColorForm()), rgb(layoutColor));

    AxCallRecorder recorder;
    QTest::mouseClick(child<QPushButton>(&dialog, "pushButton_apply"), Qt::LeftButton);
    // The whole list is compared, so an extra, missing or reordered request fails. UpdateDisplay
    // comes after all the values have been set. The view colour goes through a property as a
    // QColor, the layout colour through a named command as a packed integer.
    const QStringList expected{
        QStringLiteral("Iniset=FixedPosDrawCoord=%1").arg(leftDown ? "Y" : "N"),
        QStringLiteral("SetCursorCrossLong(int) %1").arg(slider),
        QStringLiteral("SetCursorPickRect(int) %1").arg(target),
        QStringLiteral("ViewColor=%1").arg(viewColor.name()),
        QStringLiteral("CallLongParam1(QString,int) Vx_SetLayoutViewColor,%1")
            .arg(packRgb(layoutColor.red(), layoutColor.green(), layoutColor.blue())),
        QStringLiteral("UpdateDisplay() "),
    };
    QCOMPARE(engineRequests(recorder), expected);
    QCOMPARE(rawEntries(displaySettingsPath()),
             expectedEntries(leftDown, slider, target, viewColor, layoutColor));
    // The engine took them: what it reports back.
    QCOMPARE(view->GetAxWidget()->property("ViewColor").value<QColor>(), viewColor);
}

void TestSettingDialog::pickedColoursAreApplied() {
    DrawWidget *view = m_view.get();
    SettingDialog dialog([view] { return view; });
    // All six channel values differ, so swapped channels or a colour that lands in the wrong form
    // would be noticed.
    const QList<std::pair<BackgroundColorForm *, QColor>> picks{
        {dialog.viewColorForm(), QColor(1, 2, 3)}, {dialog.layoutColorForm(), QColor(200, 100, 50)}};
    for (const auto &[form, colour] : picks) {
        // A structured binding cannot be captured by a lambda in C++17, hence the named copy.
        const QColor picked = colour;
        // Armed before the click, because the click opens the modal picker and the swatch is
        // checked as soon as mouseClick returns.
        whenModalShown([picked](QWidget *modal) {
            auto *picker = qobject_cast<QColorDialog *>(modal);
            QVERIFY(picker);
            // The comparison is exact, including the space at the end of the title.
            QCOMPARE(picker->windowTitle(), QStringLiteral("选择颜色 "));
            picker->setCurrentColor(picked);
            picker->accept();
        });
        QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("toolButton_colorSet")),
                          Qt::LeftButton);
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("label_colordisplay"))->styleSheet(),
                 QStringLiteral("background-color:rgb(%1,%2,%3)")
                     .arg(colour.red())
                     .arg(colour.green())
                     .arg(colour.blue()));
    }
    // A cancelled picker changes nothing.
    whenModalShown([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    QTest::mouseClick(dialog.viewColorForm()->findChild<QToolButton *>(QStringLiteral("toolButton_colorSet")),
                      Qt::LeftButton);

    QTest::mouseClick(child<QPushButton>(&dialog, "pushButton_ok"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    // Only the colours were changed, yet the complete set is written, with the no-file defaults of
    // 30, 2 and false for the rest.
    QCOMPARE(rawEntries(displaySettingsPath()),
             expectedEntries(false, 30, 2, QColor(1, 2, 3), QColor(200, 100, 50)));
    QCOMPARE(view->GetAxWidget()->property("ViewColor").value<QColor>(), QColor(1, 2, 3));
}

void TestSettingDialog::cancelKeepsChangesForTheNextApply() {
    DrawWidget *view = m_view.get();
    SettingDialog dialog([view] { return view; });
    dialog.show();
    child<QSlider>(&dialog, "horizontalSlider_course")->setValue(60);
    QTest::mouseClick(child<QRadioButton>(&dialog, "radioButton_leftdown"), Qt::LeftButton);
    AxCallRecorder recorder;
    QTest::mouseClick(child<QPushButton>(&dialog, "pushButton_cancel"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!QFile::exists(displaySettingsPath()));
    // Cancel sends no property set and no method call; engineRequests would let other recorded
    // kinds pass.
    QVERIFY(engineRequests(recorder).isEmpty());

    // The same dialog object is shown again. Cancel hid it without restoring its widgets, so the
    // 60 and the radio button are still set, and Apply now uses them.
    dialog.show();
    QCOMPARE(child<QLineEdit>(&dialog, "lineEdit_courseSize")->text(), QStringLiteral("60"));
    QTest::mouseClick(child<QPushButton>(&dialog, "pushButton_apply"), Qt::LeftButton);
    QCOMPARE(rawEntries(displaySettingsPath()), expectedEntries(true, 60, 2, Qt::black, Qt::black));
}

void TestSettingDialog::withoutDrawingNothingIsAppliedOrWritten() {
    // Two ways of having no drawing: a getter that is itself empty, which must be tested before it
    // is called, and one that returns null.
    for (const DrawWidgetGetter &getter : {DrawWidgetGetter(), DrawWidgetGetter([] { return nullptr; })}) {
        SettingDialog dialog(getter);
        dialog.show();
        AxCallRecorder recorder;
        QTest::mouseClick(child<QPushButton>(&dialog, "pushButton_ok"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // Stricter than in the cancel test: the raw list must be empty, so no recorded kind of
        // engine access is allowed.
        QVERIFY(recorder.calls().isEmpty());
        // OK still closes the dialog, but without a drawing its values are not saved for later
        // either.
        QVERIFY(!QFile::exists(displaySettingsPath()));
    }
}

QTEST_MAIN(TestSettingDialog)
#include "tst_settingdialog.moc"
