/*
 * Operates a ColorSettingForm and a ColorButton like a user and checks the reported signal
 * arguments, style sheets, geometry and painted pixels. Child widgets are looked up by object
 * name, text or creation order, so these are part of what the tests depend on. Each test builds
 * its own widgets and shares no state with the others. Tests of the colour dialog arm a
 * DialogAnswer before the click, because the click returns only after the dialog has closed.
 */
#include "colorbutton.h"
#include "colorsettingform.h"
#include "iconchangedbutton.h"

#include <QColorDialog>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// The colour drop-down: what each choice reports, the colour dialog (accepted or cancelled)
// and what the form and the panel's colour button show.
class TestColorPicker : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once per
    // row.
    void everyChoiceReportsOneColour_data();
    void everyChoiceReportsOneColour();
    void freeColourFromTheDialog_data();
    void freeColourFromTheDialog();
    void dialogIsReusedAndStartsFromTheLastColour();
    void formShowsItsColours();
    void rowHighlightFollowsThePointer();
    void colorButtonShowsColourAndName_data();
    void colorButtonShowsColourAndName();
    void colorButtonNameFollowsTheButtonWidth();
};

using Report = QList<QVariant>; // index, indexValue, R, G, B

namespace {
// Builds the argument list in signal order, so it can be compared directly with an entry of a
// QSignalSpy. With index true the value is the colour number; with index false the colour is in R,
// G and B.
Report report(bool index, int value, int r, int g, int b) {
    return Report{index, value, r, g, b};
}

// Both rows are of the same class, so the text of the inner tool button tells them apart. Every
// row must have a child named "toolButton", as its text is read without a null check.
IconChangedButton *row(ColorSettingForm &form, const QString &text) {
    for (IconChangedButton *r : form.findChildren<IconChangedButton *>())
        if (r->findChild<QToolButton *>(QStringLiteral("toolButton"))->text() == text)
            return r;
    return nullptr;
}

// The position is in the widget's own coordinates. grab() renders the widget afresh, so other
// windows covering it do not affect the colour.
QColor pixel(QWidget &widget, const QPoint &at) {
    return widget.grab().toImage().pixelColor(at);
}

// Called when a test did not find the dialog it meant to answer: never leave it waiting.
void closeModalWindow() {
    if (QWidget *modal = QApplication::activeModalWidget())
        modal->close();
}

// Answers the form's colour dialog from inside its modal loop.
struct DialogAnswer {
    // The timer callback keeps a pointer to this object, so it must live until the dialog has been
    // answered.
    DialogAnswer(const QColor &color, bool accept) : color(color), accept(accept) {}
    QColor color;
    bool accept;
    // Stays null when no visible dialog was found, which tests check before they use the other
    // results.
    QColorDialog *seen = nullptr;
    QColor shownFirst;
    QString title;
    bool wasModal = false;

    void arm(ColorSettingForm &form) {
        // The zero timer fires once an event loop runs, which is the dialog's own loop after the
        // click. Armed after the click, it would come too late to close the dialog.
        QTimer::singleShot(0, &form, [this, &form] {
            auto *dialog = form.findChild<QColorDialog *>();
            if (!dialog || !dialog->isVisible()) {
                closeModalWindow();
                return;
            }
            seen = dialog;
            // Read before setCurrentColor below overwrites it, so it holds the colour the dialog
            // opened with.
            shownFirst = dialog->currentColor();
            title = dialog->windowTitle();
            wasModal = dialog->isModal();
            dialog->setCurrentColor(color);
            // The colour is set in both cases, so a cancelled dialog also shows that a changed but
            // rejected colour is not reported.
            accept ? dialog->accept() : dialog->reject();
        });
    }
};
} // namespace

void TestColorPicker::everyChoiceReportsOneColour_data() {
    // clang-format off
    QTest::addColumn<QString>("rowText"); // a "ByLayer"/"ByBlock" row, or "" for a form button
    QTest::addColumn<QString>("target");  // object name inside the row or the form; "" = the row itself
    QTest::addColumn<bool>("pressOnly");  // the report comes on the press, before any release
    QTest::addColumn<Report>("expected"); // empty: nothing reported

    // The text is a button and reports on release, while the square and the free area of a row
    // report on the press.
    QTest::newRow("ByLayer text") << "ByLayer" << "toolButton" << false << report(true, 256, 255, 255, 255);
    QTest::newRow("ByLayer square") << "ByLayer" << "label_Icon" << true << report(true, 256, 255, 255, 255);
    QTest::newRow("ByBlock free area") << "ByBlock" << "" << true << report(true, 0, 0, 0, 0);
    QTest::newRow("ByBlock text") << "ByBlock" << "toolButton" << false << report(true, 0, 0, 0, 0);
    // For the indexed colours the number alone carries the choice: red reports 1 with R, G and B
    // all zero, not 255,0,0.
    QTest::newRow("red") << "" << "toolButton_red" << false << report(true, 1, 0, 0, 0);
    QTest::newRow("yellow") << "" << "toolButton_yellow" << false << report(true, 2, 0, 0, 0);
    QTest::newRow("green") << "" << "toolButton_green" << false << report(true, 3, 0, 0, 0);
    QTest::newRow("cyan") << "" << "toolButton_cyan" << false << report(true, 4, 0, 0, 0);
    QTest::newRow("blue") << "" << "toolButton_blue" << false << report(true, 5, 0, 0, 0);
    QTest::newRow("magenta") << "" << "toolButton_pink" << false << report(true, 6, 0, 0, 0);
    QTest::newRow("white") << "" << "toolButton_white" << false << report(true, 7, 0, 0, 0);
    // An empty report stands for no signal at all, neither on press nor on release.
    QTest::newRow("grey chooses nothing") << "" << "toolButton_gray" << false << Report();
    QTest::newRow("light grey chooses nothing") << "" << "toolButton_lightgrey" << false << Report();
    QTest::newRow("recent colour chooses nothing") << "" << "toolButton_recentcolor" << false << Report();
    // clang-format on
}

void TestColorPicker::everyChoiceReportsOneColour() {
    QFETCH(QString, rowText);
    QFETCH(QString, target);
    QFETCH(bool, pressOnly);
    QFETCH(Report, expected);

    ColorSettingForm form;
    form.show();
    QSignalSpy spy(&form, &ColorSettingForm::sendSelectedColor);
    // Each row has its own child named "toolButton", so the search starts in the chosen row; from
    // the form it could find the wrong one.
    QWidget *parent = rowText.isEmpty() ? static_cast<QWidget *>(&form) : row(form, rowText);
    QVERIFY(parent);
    QWidget *widget = target.isEmpty() ? parent : parent->findChild<QWidget *>(target);
    QVERIFY(widget);
    // The free area of a row lies right of its text.
    const QPoint at =
        target.isEmpty() ? QPoint(widget->width() - 20, widget->height() / 2) : widget->rect().center();

    // Press and release are sent separately so that the moment of the report can be checked. The
    // ByBlock free area counts 1 then 1, red 0 then 1, and grey 0 then 0. A widget reporting on
    // both would reach 2 and fail.
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QCOMPARE(spy.size(), pressOnly && !expected.isEmpty() ? 1 : 0);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QCOMPARE(spy.size(), expected.isEmpty() ? 0 : 1);
    if (!expected.isEmpty())
        QCOMPARE(spy.first(), expected);
}

void TestColorPicker::freeColourFromTheDialog_data() {
    // clang-format off
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<Report>("expected");
    QTest::addColumn<QString>("recentSwatch");

    QTest::newRow("accepted") << QColor(10, 200, 30) << true << report(false, 10, 10, 200, 30)
                              << "background-color:rgb(10,200,30)";
    // Pure red matches an indexed colour, yet from the dialog it must arrive with index false and
    // its full RGB, unlike the red button's report of 1.
    QTest::newRow("pure red stays a free colour")
        << QColor(255, 0, 0) << true << report(false, 10, 255, 0, 0) << "background-color:rgb(255,0,0)";
    // The swatch keeps its initial style sheet. Styles are compared as text, so the spaces and the
    // final semicolon count.
    QTest::newRow("cancelled") << QColor(10, 200, 30) << false << Report()
                               << "background-color: rgb(255, 255, 255);";
    // clang-format on
}

void TestColorPicker::freeColourFromTheDialog() {
    QFETCH(QColor, color);
    QFETCH(bool, accept);
    QFETCH(Report, expected);
    QFETCH(QString, recentSwatch);

    ColorSettingForm form;
    form.show();
    QSignalSpy spy(&form, &ColorSettingForm::sendSelectedColor);
    DialogAnswer answer(color, accept);
    answer.arm(form);
    // The armed answer closes the dialog during this click, so the checks below see the finished
    // result.
    QTest::mouseClick(form.findChild<QToolButton *>(QStringLiteral("toolButton_moreColor")), Qt::LeftButton);

    QVERIFY(answer.seen);
    QCOMPARE(answer.seen->parent(), &form);
    QCOMPARE(answer.title, QStringLiteral("选择颜色 "));
    QVERIFY(answer.wasModal);
    QCOMPARE(spy.size(), expected.isEmpty() ? 0 : 1);
    if (!expected.isEmpty())
        QCOMPARE(spy.first(), expected);
    auto *recent = form.findChild<QToolButton *>(QStringLiteral("toolButton_recentcolor"));
    QCOMPARE(recent->styleSheet(), recentSwatch);
    // The style sheet text alone does not prove what is painted, so the middle of the swatch is
    // sampled too.
    if (accept)
        QCOMPARE(pixel(*recent, QPoint(8, 8)), color);
}

void TestColorPicker::dialogIsReusedAndStartsFromTheLastColour() {
    ColorSettingForm form;
    form.show();
    auto *more = form.findChild<QToolButton *>(QStringLiteral("toolButton_moreColor"));
    // Accepting 1,2,3 makes it the last colour. The second round must open with it, and is
    // cancelled because only its starting colour matters.
    DialogAnswer first(QColor(1, 2, 3), true);
    first.arm(form);
    QTest::mouseClick(more, Qt::LeftButton);
    DialogAnswer second(QColor(4, 5, 6), false);
    second.arm(form);
    QTest::mouseClick(more, Qt::LeftButton);
    QVERIFY(first.seen);
    // The same pointer shows that the dialog was kept after closing, and the child count below
    // rules out a spare one.
    QCOMPARE(second.seen, first.seen);
    QCOMPARE(second.shownFirst, QColor(1, 2, 3));
    QCOMPARE(form.findChildren<QColorDialog *>().size(), 1);
}

// What a user sees: the form's own grey and each swatch's colour, the free colour button with
// its text and tooltip.
void TestColorPicker::formShowsItsColours() {
    // Hosted like in the panel's menu, where only the form's own painting gives its grey.
    QWidget host;
    // The host owns the form and deletes it. The form sits at the host's origin, so positions in
    // the host and in the form are the same.
    auto *hosted = new ColorSettingForm(&host);
    ColorSettingForm &form = *hosted;
    host.show();
    QCOMPARE(form.size(), QSize(184, 202));
    QCOMPARE(pixel(host, QPoint(180, 80)), QColor(0x59, 0x59, 0x59));

    const struct {
        const char *name;
        QColor color;
        const char *toolTip;
    } swatches[] = {
        // clang-format off
        {"toolButton_red", QColor(255, 0, 0), "红"},          {"toolButton_yellow", QColor(255, 255, 0), "黄"},
        {"toolButton_green", QColor(0, 255, 0), "绿"},        {"toolButton_cyan", QColor(0, 255, 255), "青"},
        {"toolButton_blue", QColor(0, 0, 255), "蓝"},         {"toolButton_pink", QColor(255, 0, 255), "洋红"},
        {"toolButton_white", QColor(255, 255, 255), "白色"},  {"toolButton_gray", QColor(111, 111, 111), "灰色"},
        {"toolButton_lightgrey", QColor(207, 207, 207), "浅灰"},
        // clang-format on
    };
    for (const auto &swatch : swatches) {
        auto *button = form.findChild<QToolButton *>(QLatin1String(swatch.name));
        // The object name is passed as the message so that a failure tells which swatch is
        // missing.
        QVERIFY2(button, swatch.name);
        QCOMPARE(button->toolTip(), QString::fromUtf8(swatch.toolTip));
        QCOMPARE(button->maximumSize(), QSize(16, 16));
        // (8, 8) is the middle of a 16 by 16 button, away from its border.
        QCOMPARE(pixel(*button, QPoint(8, 8)), swatch.color);
    }

    auto *more = form.findChild<QToolButton *>(QStringLiteral("toolButton_moreColor"));
    QCOMPARE(more->text(), QStringLiteral("更多颜色"));
    QCOMPARE(more->toolTip(), QStringLiteral("点击可获取更多按钮的选择"));
    QVERIFY(!more->icon().isNull());
    QCOMPARE(form.findChild<QLabel *>(QStringLiteral("label_indexColor"))->text(),
             QStringLiteral("索引颜色"));
    QCOMPARE(form.findChild<QLabel *>(QStringLiteral("label_renentColor"))->text(),
             QStringLiteral("最近使用颜色"));
    // The rows are 189 wide in a form of 184, so their right edge is cut off. They also overlap by
    // two pixels: the first ends at 4 + 28 = 32, while the second starts at 30.
    QCOMPARE(row(form, QStringLiteral("ByLayer"))->geometry(), QRect(0, 4, 189, 28));
    QCOMPARE(row(form, QStringLiteral("ByBlock"))->geometry(), QRect(0, 30, 189, 28));
}

void TestColorPicker::rowHighlightFollowsThePointer() {
    ColorSettingForm form;
    form.show();
    IconChangedButton *layer = row(form, QStringLiteral("ByLayer"));
    // The first row starts at y = 4 and is 28 high, so 4 + 14 is its middle. The x of 150 lies
    // right of the text, where only the background shows.
    const QPoint freeArea(150, 4 + 14);
    const QColor formGrey(0x59, 0x59, 0x59);
    const QColor highlight(0x26, 0x26, 0x26);
    QCOMPARE(pixel(form, freeArea), formGrey);

    // The events are sent directly, so the result does not depend on where the real pointer is.
    // sendEvent returns after they are handled, and the grab then paints the new state.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(layer, &enter);
    QCOMPARE(pixel(form, freeArea), highlight);
    // 26 further down is y = 44, the middle of the second row at 30 + 14.
    QCOMPARE(pixel(form, freeArea + QPoint(0, 26)), formGrey); // the other row stays as it was

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(layer, &leave);
    QCOMPARE(pixel(form, freeArea), formGrey);
}

void TestColorPicker::colorButtonShowsColourAndName_data() {
    // clang-format off
    QTest::addColumn<QString>("operation");
    // Used by the "name" operation only; for "rgb" the test passes 10, 20, 30 itself.
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("swatchStyle");
    QTest::addColumn<QString>("shownName");

    QTest::newRow("as constructed") << "none" << "" << "" << "background-color:rgb(255,255,255)" << "ByLayer";
    QTest::newRow("true colour") << "rgb" << "" << "10,20,30" << "background-color:rgb(10,20,30)" << "10,20,30";
    QTest::newRow("named colour") << "name" << "#FF0000" << "红" << "background-color:#FF0000" << "红";
    // Without a colour the name is dropped as well: the label is blank although a name was given,
    // and the style is left with no value.
    QTest::newRow("no colour text") << "name" << "" << "红" << "background-color:" << "";
    // The other way round the colour is still applied and only the label is blank.
    QTest::newRow("no name") << "name" << "#FF0000" << "" << "background-color:#FF0000" << "";
    // clang-format on
}

void TestColorPicker::colorButtonShowsColourAndName() {
    QFETCH(QString, operation);
    QFETCH(QString, color);
    QFETCH(QString, name);
    QFETCH(QString, swatchStyle);
    QFETCH(QString, shownName);

    // The button is never shown, so all that is checked here must be set by the constructor and
    // the setters, not on showing.
    ColorButton button(255, 255, 255, QStringLiteral("ByLayer"));
    if (operation == QLatin1String("rgb"))
        button.SetRGB(10, 20, 30, name);
    else if (operation == QLatin1String("name"))
        button.SetColorName(color, name);
    // findChildren lists direct children in the order they were added, so the swatch comes first
    // and the name second. Creating them in another order would break the indexes here and in the
    // width test.
    const QList<QLabel *> labels = button.findChildren<QLabel *>();
    QCOMPARE(labels.size(), 2);
    QCOMPARE(labels.at(0)->geometry(), QRect(12, 4, 14, 14));
    QCOMPARE(labels.at(0)->styleSheet(), swatchStyle);
    QCOMPARE(labels.at(1)->text(), shownName);
}

// The panel sizes the button after creating it; the name must use that width.
void TestColorPicker::colorButtonNameFollowsTheButtonWidth() {
    QWidget panel;
    auto *button = new ColorButton(255, 255, 255, QStringLiteral("ByLayer"), &panel);
    // The size is set before SetRGB so that the name can be laid out for 220 by 24 pixels.
    button->setGeometry(110, 10, 220, 24);
    button->SetRGB(255, 255, 255, QStringLiteral("255,255,255"));
    panel.show();
    QLabel *name = button->findChildren<QLabel *>().at(1);
    // The name ends at 36 + 180 = 216, four pixels before the button's right edge, and its 20
    // pixels of height leave two above and two below.
    QCOMPARE(name->geometry(), QRect(36, 2, 180, 20));
    // The preferred width must fit the label, or the longest RGB text would be cut off.
    QVERIFY(name->sizeHint().width() <= name->width());
    // The swatch covers 14 by 14 pixels from (12, 4), so (19, 11) is its middle.
    QCOMPARE(pixel(*button, QPoint(19, 11)), QColor(255, 255, 255));
    // Light text on the button's dark background.
    QCOMPARE(name->palette().color(name->foregroundRole()), QColor(255, 255, 255));
}

QTEST_MAIN(TestColorPicker)
#include "tst_colorpicker.moc"
