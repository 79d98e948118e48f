/*
 * Runs the horizontal and vertical split buttons through Qt Test, checking what a press, a pick in
 * the menu and a click on the execute button change. makeButton builds a shown widget with the key
 * Line current and the variants Circle and Arc in its menu, and returns it in a SplitButton that
 * hides which class is inside. Tests then act through pick and mouse clicks and read the result
 * back from the child widgets. The execute button carries the current key as its object name, so
 * it has to be looked up again by key after a pick.
 */
#include "horizontalmenubutton.h"
#include "toolbarsbase.h"
#include "verticalmenubutton.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The split buttons with variants added through the widget kit, driven as a user drives them:
// the menu opened by a press on its button, a variant clicked in it, the execute button clicked.
class TestSplitButtons : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test pairs a slot with the one of the same name plus _data, and runs the test once for
    // each row that slot adds. A renamed test needs its data slot renamed with it.
    void constructionMakesTheKeyCurrent_data();
    void constructionMakesTheKeyCurrent();
    void pickingAVariantOnlyMakesItCurrent_data();
    void pickingAVariantOnlyMakesItCurrent();
    void executeClickReportsTheKeyCurrentAtThatMoment_data();
    void executeClickReportsTheKeyCurrentAtThatMoment();
    void buttonSizeLaysOutTheParts_data();
    void buttonSizeLaysOutTheParts();
    void variantActionsBelongToTheKitAndOutliveTheButton();
};

namespace {
// Line, Circle and Arc have a file each, so an icon left over from the previous key shows up when
// the pixels are compared.
const QString kLineIcon = QStringLiteral(":/ZuRuz_resources/resources/vedUduSvg/minimize.svg");
const QString kCircleIcon = QStringLiteral(":/ZuRuz_resources/resources/vedUduSvg/normal.svg");
const QString kArcIcon = QStringLiteral(":/ZuRuz_resources/resources/vedUduSvg/maximize.svg");
// Expected on the menu button of the horizontal kind; no variant uses it.
const QString kArrowIcon = QStringLiteral(":/ZuRuz_resources/resources/vedUduSvg/arrow-down.svg");

// One split button of either kind, with the three variants a panel would give it.
struct SplitButton {
    // Owns the whole tree. The pointers and functions below refer into it without owning anything,
    // so none may be used after this is reset.
    std::unique_ptr<QWidget> widget;
    QToolButton *menuButton = nullptr;
    QMenu *menu = nullptr;
    // Reads the current key from the concrete class, which a plain QWidget pointer cannot offer.
    std::function<QString()> current;
    std::function<void(int, int)> setSize;

    // Finds the button by the current key, so a null result means the button was not renamed when
    // the key changed. The result stays valid as an object after a pick, but the name that finds
    // it does not.
    QToolButton *executeButton() const { return widget->findChild<QToolButton *>(current()); }
};

// kind: "horizontal" (variants with tooltips), "horizontal plain" (without), "vertical".
SplitButton makeButton(const QString &kind, const QString &text, bool showText = true) {
    SplitButton b;
    ToolBarsBase *kit = ToolBarsBase::instance();
    // The prefix matches both horizontal kinds; the exact comparison further down decides whether
    // the variants get tooltips.
    if (kind.startsWith(QLatin1String("horizontal"))) {
        // Created without a parent, so the unique_ptr is the sole owner and decides when the
        // button dies.
        auto *h = new HorizontalMenuButton(text, QStringLiteral("Line"), kLineIcon);
        b.widget.reset(h);
        // Captures the raw pointer, not the SplitButton, so the function still works after the
        // struct is moved out to the caller.
        b.current = [h] { return h->CurrentActionName(); };
        b.setSize = [h](int w, int ht) { h->SetButtonSize(w, ht, true); };
        // Set before any variant is picked, since the tests look at its effect on a pick. The
        // vertical branch ignores showText.
        h->SetShowText(showText);
        if (kind == QLatin1String("horizontal")) {
            kit->CreateMenuActionWithTip(h, QStringLiteral("Circle"), QStringLiteral("圆"), kCircleIcon,
                                         QStringLiteral("画圆"));
            // The separator is itself an entry in the menu's action list, which is why variants
            // are looked up by name and not by position.
            h->AddSeparator();
            kit->CreateMenuActionWithTip(h, QStringLiteral("Arc"), QStringLiteral("弧"), kArcIcon,
                                         QStringLiteral("画弧"));
        } else {
            kit->CreateMenuAction(h, QStringLiteral("Circle"), QStringLiteral("圆"), kCircleIcon);
            h->AddSeparator();
            kit->CreateMenuAction(h, QStringLiteral("Arc"), QStringLiteral("弧"), kArcIcon);
        }
        // The parts are reached by their object names, so renaming them in the widget leaves these
        // pointers null.
        b.menuButton = h->findChild<QToolButton *>(QStringLiteral("HmenuBtn"));
        b.menu = h->findChild<QMenu *>(QStringLiteral("hMenu"));
    } else {
        auto *v = new VerticalMenuButton(text, QStringLiteral("Line"), kLineIcon);
        b.widget.reset(v);
        b.current = [v] { return v->CurrentActionName(); };
        b.setSize = [v](int w, int ht) { v->SetButtonSize(w, ht, true); };
        kit->CreateVMenuActionWithTip(v, QStringLiteral("Circle"), QStringLiteral("圆"), kCircleIcon,
                                      QStringLiteral("画圆"));
        v->AddSeparator();
        kit->CreateVMenuActionWithTip(v, QStringLiteral("Arc"), QStringLiteral("弧"), kArcIcon,
                                      QStringLiteral("画弧"));
        b.menuButton = v->findChild<QToolButton *>(QStringLiteral("VMenuBtn"));
        b.menu = v->findChild<QMenu *>(QStringLiteral("VMenu"));
    }
    // Mouse events, the popup and the final geometry need a visible widget.
    b.widget->show();
    return b;
}

// Matches the key kept in the object name, not the displayed text: Circle finds the action shown
// as 圆. Returns null when the menu has no such key.
QAction *variant(QMenu *menu, const QString &key) {
    for (QAction *action : menu->actions())
        if (action->objectName() == key)
            return action;
    return nullptr;
}

// Presses the menu button, which opens the menu at once, and clicks the variant in the open
// menu. Returns whether the menu was open to be clicked.
bool pick(const SplitButton &b, const QString &key) {
    bool menuWasOpen = false;
    // Has to be queued before the press. An instant-popup button runs the menu in a nested event
    // loop inside the press, so code after the press waits until the menu closes; the timer fires
    // within that loop.
    QTimer::singleShot(0, b.menu, [&] {
        menuWasOpen = b.menu->isVisible();
        if (QAction *action = variant(b.menu, key))
            QTest::mouseClick(b.menu, Qt::LeftButton, {}, b.menu->actionGeometry(action).center());
        // A click on a variant normally closes the menu. If the key was not found or the click did
        // not close it, the nested loop would keep running and the press would never return.
        if (b.menu->isVisible())
            b.menu->close();
    });
    QTest::mousePress(b.menuButton, Qt::LeftButton);
    // Sent once the menu has closed, so the button is not left pressed for the next pick.
    QTest::mouseRelease(b.menuButton, Qt::LeftButton);
    return menuWasOpen;
}

// QIcon has no equality operator, so icons are compared as pixels, at one fixed size and format to
// keep both sides alike.
QImage iconImage(const QIcon &icon) {
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}
} // namespace

// The text given to the constructor lands on the execute button in the horizontal kind and on the
// menu button in the vertical one; the other part shows "...". An empty text makes the horizontal
// execute button icon-only.
void TestSplitButtons::constructionMakesTheKeyCurrent_data() {
    // clang-format off
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("executeText");
    QTest::addColumn<QString>("menuButtonText");
    QTest::addColumn<Qt::ToolButtonStyle>("executeStyle");

    QTest::newRow("horizontal with text")
        << "horizontal" << "直线" << "直线" << "..." << Qt::ToolButtonTextBesideIcon;
    QTest::newRow("horizontal icon only") << "horizontal" << "" << "..." << "..." << Qt::ToolButtonIconOnly;
    QTest::newRow("vertical") << "vertical" << "直线" << "..." << "直线" << Qt::ToolButtonIconOnly;
    // clang-format on
}

void TestSplitButtons::constructionMakesTheKeyCurrent() {
    // The name and type here must match a column declared in the data slot, and rows stream their
    // values in the order of those columns.
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, executeText);
    QFETCH(QString, menuButtonText);
    QFETCH(Qt::ToolButtonStyle, executeStyle);

    SplitButton b = makeButton(kind, text);
    QCOMPARE(b.current(), QStringLiteral("Line"));
    QToolButton *execute = b.executeButton();
    QVERIFY(execute);
    // Together with the lookup above, this pins that the button answers to the key and no longer
    // to this name.
    QVERIFY(!b.widget->findChild<QToolButton *>(QStringLiteral("ExcuteBtn")));
    QCOMPARE(iconImage(execute->icon()), iconImage(QIcon(kLineIcon)));
    QCOMPARE(execute->text(), executeText);
    QCOMPARE(execute->toolButtonStyle(), executeStyle);

    QVERIFY(b.menuButton && b.menu);
    QCOMPARE(b.menuButton->text(), menuButtonText);
    QCOMPARE(b.menuButton->menu(), b.menu);
    // pick depends on this mode: a press must open the menu at once, without a delay or a separate
    // arrow area.
    QCOMPARE(b.menuButton->popupMode(), QToolButton::InstantPopup);
    QCOMPARE(b.menu->title(), b.menu->objectName());
    QVERIFY(b.menu->toolTipsVisible());
    QCOMPARE(b.menu->toolTipDuration(), 3000);
    QCOMPARE(b.widget->windowTitle(), QStringLiteral("Form"));
}

// The expected values describe the execute button after Circle is picked. With text display off it
// keeps 直线 while the tip still changes; the vertical kind keeps "..." and gets no tip.
void TestSplitButtons::pickingAVariantOnlyMakesItCurrent_data() {
    // clang-format off
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("showText");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<Qt::ToolButtonStyle>("expectedStyle");
    QTest::addColumn<QString>("expectedToolTip");

    QTest::newRow("horizontal shows the variant's text and tip")
        << "horizontal" << "直线" << true << "圆" << Qt::ToolButtonTextBesideIcon << "画圆";
    QTest::newRow("horizontal with text display off")
        << "horizontal" << "直线" << false << "直线" << Qt::ToolButtonTextBesideIcon << "画圆";
    // The text is set but an icon-only button does not display it.
    QTest::newRow("horizontal icon only") << "horizontal" << "" << true << "圆" << Qt::ToolButtonIconOnly << "画圆";
    QTest::newRow("horizontal variant without tip")
        << "horizontal plain" << "直线" << true << "圆" << Qt::ToolButtonTextBesideIcon << "";
    QTest::newRow("vertical changes only icon and key")
        << "vertical" << "直线" << true << "..." << Qt::ToolButtonIconOnly << "";
    // clang-format on
}

void TestSplitButtons::pickingAVariantOnlyMakesItCurrent() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, showText);
    QFETCH(QString, expectedText);
    QFETCH(Qt::ToolButtonStyle, expectedStyle);
    QFETCH(QString, expectedToolTip);

    SplitButton b = makeButton(kind, text, showText);
    const QString menuButtonText = b.menuButton->text();
    // The widget is held as a QWidget, which has no such signal, so the string form looks it up at
    // run time and serves both classes.
    QSignalSpy clicks(b.widget.get(), SIGNAL(Btnclicked()));

    QVERIFY(pick(b, QStringLiteral("Circle")));
    QCOMPARE(b.current(), QStringLiteral("Circle"));
    QToolButton *execute = b.executeButton();
    QVERIFY(execute);
    // The previous key must be gone, otherwise a lookup by an old key would still find a button.
    QVERIFY(!b.widget->findChild<QToolButton *>(QStringLiteral("Line")));
    QCOMPARE(iconImage(execute->icon()), iconImage(QIcon(kCircleIcon)));
    QCOMPARE(execute->text(), expectedText);
    QCOMPARE(execute->toolButtonStyle(), expectedStyle);
    QCOMPARE(execute->toolTip(), expectedToolTip);
    QCOMPARE(b.menuButton->text(), menuButtonText);
    QCOMPARE(clicks.size(), 0);

    // Picking the current variant again sets the same values.
    QVERIFY(pick(b, QStringLiteral("Circle")));
    // Compares pointers: the same button object is kept, not replaced by a new one.
    QCOMPARE(b.executeButton(), execute);
    QCOMPARE(execute->text(), expectedText);
    QCOMPARE(clicks.size(), 0);
}

void TestSplitButtons::executeClickReportsTheKeyCurrentAtThatMoment_data() {
    // clang-format off
    QTest::addColumn<QString>("kind");
    QTest::newRow("horizontal") << "horizontal";
    QTest::newRow("vertical") << "vertical";
    // clang-format on
}

void TestSplitButtons::executeClickReportsTheKeyCurrentAtThatMoment() {
    QFETCH(QString, kind);
    SplitButton b = makeButton(kind, QStringLiteral("直线"));
    // What an owning panel does: read the key when the click arrives.
    QStringList run;
    // Declared after run, so it is destroyed first and its connections are cut before the list
    // they write to goes away.
    QObject receiver;
    if (auto *h = qobject_cast<HorizontalMenuButton *>(b.widget.get()))
        connect(h, &HorizontalMenuButton::Btnclicked, &receiver,
                [&run, h] { run << h->CurrentActionName(); });
    else if (auto *v = qobject_cast<VerticalMenuButton *>(b.widget.get()))
        connect(v, &VerticalMenuButton::Btnclicked, &receiver, [&run, v] { run << v->CurrentActionName(); });

    // The slots run during the click, so each entry is the key at that moment. This click adds
    // Line, the pick of Arc adds nothing, and the two later clicks add Arc twice.
    QTest::mouseClick(b.executeButton(), Qt::LeftButton);
    QVERIFY(pick(b, QStringLiteral("Arc")));
    QCOMPARE(run, QStringList{"Line"});
    QTest::mouseClick(b.executeButton(), Qt::LeftButton);
    QTest::mouseClick(b.executeButton(), Qt::LeftButton);
    QCOMPARE(run, (QStringList{"Line", "Arc", "Arc"}));
}

// Horizontal: the menu button takes 8 pixels of width and the execute button the rest, so 147
// gives 139. Vertical: both get half the height, rounded down. The icon side is the smaller
// dimension of the execute button, such as min(139, 50) = 50.
void TestSplitButtons::buttonSizeLaysOutTheParts_data() {
    // clang-format off
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("execute");
    QTest::addColumn<QRect>("menuButton");
    QTest::addColumn<int>("iconSide");

    QTest::newRow("horizontal wide") << "horizontal" << QSize(147, 50) << QRect(0, 0, 139, 50)
                                     << QRect(139, 0, 8, 50) << 50;
    QTest::newRow("horizontal narrow") << "horizontal" << QSize(28, 40) << QRect(0, 0, 20, 40)
                                       << QRect(20, 0, 8, 40) << 20;
    // 6 - 8 would be negative, so the execute width stops at 0. The menu button keeps its 8 pixels
    // and reaches past the 6-pixel widget.
    QTest::newRow("horizontal narrower than its arrow")
        << "horizontal" << QSize(6, 20) << QRect(0, 0, 0, 20) << QRect(0, 0, 8, 20) << 0;
    QTest::newRow("vertical") << "vertical" << QSize(70, 88) << QRect(0, 0, 70, 44) << QRect(0, 44, 70, 44) << 44;
    QTest::newRow("vertical narrow") << "vertical" << QSize(40, 88) << QRect(0, 0, 40, 44) << QRect(0, 44, 40, 44)
                                     << 40;
    // An odd height leaves the bottom pixel row to the widget itself.
    QTest::newRow("vertical odd height") << "vertical" << QSize(70, 63) << QRect(0, 0, 70, 31)
                                         << QRect(0, 31, 70, 31) << 31;
    // clang-format on
}

void TestSplitButtons::buttonSizeLaysOutTheParts() {
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    QFETCH(QRect, execute);
    QFETCH(QRect, menuButton);
    QFETCH(int, iconSide);

    SplitButton b = makeButton(kind, QStringLiteral("圆"));
    b.setSize(size.width(), size.height());
    // Equal minimum and maximum sizes mean the widget is fixed at the requested size, so a
    // surrounding layout cannot stretch it.
    QCOMPARE(b.widget->minimumSize(), size);
    QCOMPARE(b.widget->maximumSize(), size);
    QCOMPARE(b.executeButton()->geometry(), execute);
    QCOMPARE(b.executeButton()->iconSize(), QSize(iconSide, iconSide));
    QCOMPARE(b.menuButton->geometry(), menuButton);
    if (kind == QLatin1String("horizontal")) {
        QCOMPARE(b.menuButton->iconSize(), QSize(5, 5));
        QCOMPARE(iconImage(b.menuButton->icon()), iconImage(QIcon(kArrowIcon)));
    }
}

void TestSplitButtons::variantActionsBelongToTheKitAndOutliveTheButton() {
    SplitButton b = makeButton(QStringLiteral("horizontal"), QStringLiteral("直线"));
    // QPointer turns null when its object is destroyed, which lets the check after the reset tell
    // a living action from a deleted one. The lookup goes through this menu because the kit is
    // shared between tests and may hold Circle actions from other buttons.
    QPointer<QAction> circle = variant(b.menu, QStringLiteral("Circle"));
    QVERIFY(circle);
    QCOMPARE(circle->parent(), ToolBarsBase::instance());
    QCOMPARE(circle->text(), QStringLiteral("圆"));
    QCOMPARE(circle->toolTip(), QStringLiteral("画圆"));

    // Destroys the button and its menu. The action survives because its parent is the kit; a menu
    // only lists the actions added to it.
    b.widget.reset();
    QVERIFY(circle);
    circle->trigger(); // reaches no button that is gone
}

// Supplies main with the application object that widgets need. The include after it brings in the
// meta-object code, required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestSplitButtons)
#include "tst_splitbuttons.moc"
