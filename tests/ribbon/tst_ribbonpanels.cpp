/*
 * Clicks through the ribbon's panels and checks what arrives at the engine. One drawing view lives
 * for the whole run, while the row of panels and the call recorder are built anew for every case,
 * because a split button remembers its last variant. clickTable feeds two tests: one expects the
 * listed command strings in order, the other takes the drawing away and expects no engine call at
 * all. Both go through clickRow, which drops down the page if needed, picks variants and clicks,
 * and commandsSent reads the result from the recorder. The remaining cases check looks: texts,
 * tooltips, sizes, icons and the handling of stray presses.
 */
#include "axcallobserver.h"
#include "drawingtoolsbar.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "execommand.h"
#include "horizontalmenubutton.h"
#include "modaldriver.h"
#include "modifytoolbar.h"
#include "notestoolbar.h"
#include "piecetoolbar.h"
#include "testprogramdir.h"
#include "verticalmenubutton.h"
#include "viewfixture.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

#include <memory>

// The draw, modify, annotation and block panels and their drop-down pages on the real engine:
// every button and every split-button variant clicked as a user clicks it, and the command
// string the engine receives for it read back from the container's call record.
class TestRibbonPanels : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    // Qt Test runs init and cleanup around every data row, not just around every slot.
    void init();
    void cleanup();
    void cleanupTestCase();

    void clickSendsItsCommand_data();
    void clickSendsItsCommand();
    void withNoDrawingNothingReachesTheEngine_data();
    void withNoDrawingNothingReachesTheEngine();

    void pickShowsTheVariantOnTheExecutePart_data();
    void pickShowsTheVariantOnTheExecutePart();
    void panelsShowOnlyTheirVisibleButtons_data();
    void panelsShowOnlyTheirVisibleButtons();
    void everyIconResolves();
    void mouseOverThePanelStopsThere();
    void renderPanels();

  private:
    void clickTable();
    // Its checks return from clickRow alone, so a caller has to ask whether the test has already
    // failed before it goes on.
    void clickRow(const QString &panel, const QString &button, const QStringList &picks);
    // Takes draw, modify, notes or piece for a panel, and the same name with Page added for its
    // drop-down page.
    QWidget *panel(const QString &name) const;
    QList<QString> commandsSent() const;

    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<TestProgramDir> m_programDir;
    std::unique_ptr<DrawWidget> m_view;
    // What the panels' getter returns at the moment it is asked. Setting it to null takes the
    // drawing away without rebuilding the panels.
    DrawWidget *m_current = nullptr;
    std::unique_ptr<QWidget> m_row; // the four panels side by side, as in the ribbon
    // The four panel pointers do not own anything: m_row is the parent and deletes the panels, so
    // they are valid only between init and cleanup.
    DrawingToolsBar *m_draw = nullptr;
    ModifyToolBar *m_modify = nullptr;
    NotesToolBar *m_notes = nullptr;
    PieceToolBar *m_piece = nullptr;
    std::unique_ptr<AxCallRecorder> m_recorder;
    bool m_dropDownLeftOpen = false; // the last clickRow's page was still down after its click
};

namespace {
// The page a panel's title button drops down.
QWidget *pageOf(QWidget *panel) {
    // The draw, modify and annotation panels all name their menu drawMenu, so the search has to
    // start at one panel and not at the whole row.
    auto *menu = panel->findChild<QMenu *>(QStringLiteral("drawMenu"));
    if (!menu || menu->actions().isEmpty())
        return nullptr;
    // The page is the widget embedded in the menu's first action; an action of another type gives
    // null.
    auto *action = qobject_cast<QWidgetAction *>(menu->actions().first());
    return action ? action->defaultWidget() : nullptr;
}

// The title button is recognised by the menu it opens, so its text can be checked separately. A
// panel without such a menu gives null.
QToolButton *titleButtonOf(QWidget *panel) {
    auto *menu = panel->findChild<QMenu *>(QStringLiteral("drawMenu"));
    for (QToolButton *button : panel->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (menu && button->menu() == menu)
            return button;
    return nullptr;
}

// Buttons are found as a user finds them: by their text, the start of their tooltip, or (split
// buttons) the key their execute part starts with. Only direct children of the widget count,
// so a page's buttons are not mistaken for its panel's.
QToolButton *findButton(QWidget *owner, const QString &locator) {
    // A locator is a kind and a value with a colon between them: split:Trim gives split and Trim.
    // The value takes everything after the first colon, so it may contain colons itself.
    const QString how = locator.section(QLatin1Char(':'), 0, 0);
    const QString what = locator.section(QLatin1Char(':'), 1);
    for (QToolButton *button : owner->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Text must match in full, but a tooltip only by its start, since it can run on over
        // further lines. The first match wins.
        if ((how == QLatin1String("text") && button->text() == what) ||
            (how == QLatin1String("tip") && button->toolTip().startsWith(what)))
            return button;
    }
    // A split button is a widget of its own around two tool buttons, so the loop above, which
    // looks at direct children, does not meet its parts.
    if (how == QLatin1String("split")) {
        for (QWidget *split : owner->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<HorizontalMenuButton *>(split) || qobject_cast<VerticalMenuButton *>(split)) {
                // The execute part carries the key of the current variant as its object name.
                // After a pick it answers only to the new key.
                if (auto *execute = split->findChild<QToolButton *>(what))
                    return execute;
            }
        }
    }
    return nullptr;
}

// The part of a split button that opens its variant menu.
QToolButton *menuButtonOf(QWidget *split) {
    // The two kinds of split button use different names for their menu part, so both are tried.
    for (const char *name : {"HmenuBtn", "VMenuBtn"})
        if (auto *button = split->findChild<QToolButton *>(QLatin1String(name)))
            return button;
    return nullptr;
}

// Presses the menu part, which opens the variant menu at once, and clicks the variant in it.
bool pickVariant(QWidget *split, const QString &key) {
    QToolButton *menuButton = menuButtonOf(split);
    QMenu *menu = menuButton ? menuButton->menu() : nullptr;
    if (!menu)
        return false;
    // The keys are the object names of the menu's actions, not their visible texts.
    QAction *variant = nullptr;
    for (QAction *action : menu->actions())
        if (action->objectName() == key)
            variant = action;
    if (!variant)
        return false;
    bool clicked = false;
    // Has to be queued before the press: the press opens the menu and stays in the menu's own
    // event loop until it closes, so a click written after it would come too late. The timer fires
    // inside that loop, while the locals captured by reference still exist.
    QTimer::singleShot(0, menu, [&] {
        if (menu->isVisible()) {
            // A click at the action's place in the menu, not a direct trigger, so a disabled
            // action or one that cannot be hit is noticed by the checks that follow.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(variant).center());
            clicked = true;
        }
        // A menu left open would keep the press below from returning and hang the test.
        if (menu->isVisible())
            menu->close();
    });
    QTest::mousePress(menuButton, Qt::LeftButton);
    // Completes the click once the menu has closed, so the button is not left pressed.
    QTest::mouseRelease(menuButton, Qt::LeftButton);
    // True says only that the menu was open and got the click; whether the variant took effect is
    // for the caller to check.
    return clicked;
}

// Turns one table line into the four columns. Button texts are Chinese and are read as UTF-8; the
// rest is plain Latin. Skipping empty parts makes "" an empty list of picks instead of a list with
// one empty key.
void addRow(const char *name, const char *panel, const char *button, const char *picks, const char *command) {
    QTest::newRow(name) << QString::fromLatin1(panel) << QString::fromUtf8(button)
                        << QString::fromLatin1(picks).split(QLatin1Char(','), Qt::SkipEmptyParts)
                        << QString::fromLatin1(command);
}
} // namespace

void TestRibbonPanels::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_programDir = std::make_unique<TestProgramDir>();
    // One view serves all cases, so a command started in one row can still be running when the
    // next row begins.
    m_view = std::make_unique<DrawWidget>(FileParam());
    m_view->resize(900, 600);
    m_view->show();
    // The clicks need an engine that can take commands, so no case starts before the view is
    // ready.
    QVERIFY(ViewFixture::waitUntilReady(m_view.get()));
}

void TestRibbonPanels::init() {
    // A global that outlives the case; the test without a drawing relies on finding it empty.
    g_lastCommand.clear();
    // Puts the view back after a case that set it to null.
    m_current = m_view.get();
    // Fresh panels for every case, so every split button starts at its first variant.
    const DrawWidgetGetter getter = [this] { return m_current; };
    // Replacing the row would delete the old panels as well, though cleanup has normally done so
    // already.
    m_row = std::make_unique<QWidget>();
    auto *layout = new QHBoxLayout(m_row.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_draw = new DrawingToolsBar(getter, m_row.get());
    m_modify = new ModifyToolBar(getter, m_row.get());
    m_notes = new NotesToolBar(getter, m_row.get());
    m_piece = new PieceToolBar(getter, m_row.get());
    // The order of this list is the order from left to right in the row.
    for (QWidget *w : {static_cast<QWidget *>(m_draw), static_cast<QWidget *>(m_modify),
                       static_cast<QWidget *>(m_notes), static_cast<QWidget *>(m_piece)})
        layout->addWidget(w);
    m_row->setStyleSheet(QStringLiteral("background:#2b2b2b;"));
    m_row->show();
    // Made last, so that engine calls during the building of the panels are not counted against
    // the case.
    m_recorder = std::make_unique<AxCallRecorder>();
}

void TestRibbonPanels::cleanup() {
    // The recorder goes before the panels, so nothing they do while being destroyed is recorded.
    m_recorder.reset();
    m_row.reset();
}

void TestRibbonPanels::cleanupTestCase() {
    // The view is destroyed here, ahead of the engine module and the program directory, which stay
    // until the test object itself goes.
    m_view.reset();
}

QWidget *TestRibbonPanels::panel(const QString &name) const {
    QWidget *owner = nullptr;
    if (name.startsWith(QLatin1String("draw")))
        owner = m_draw;
    else if (name.startsWith(QLatin1String("modify")))
        owner = m_modify;
    else if (name.startsWith(QLatin1String("notes")))
        owner = m_notes;
    else if (name.startsWith(QLatin1String("piece")))
        owner = m_piece;
    // The suffix chooses between the panel and its page: drawPage starts with draw and so leads to
    // the page of m_draw.
    return name.endsWith(QLatin1String("Page")) ? pageOf(owner) : owner;
}

QList<QString> TestRibbonPanels::commandsSent() const {
    QList<QString> sent;
    for (const AxCall &call : m_recorder->calls()) {
        // The recorded member name includes its parameter list, hence the comparison by its start.
        // Other records, such as calls to different members, are left out.
        if (call.kind == AxCall::Call && call.member.startsWith("SendStringToExecute"))
            sent << call.args.value(0).toString();
    }
    return sent;
}

// Every shown button and every variant of every split button; "" = nothing may reach the
// engine. picks: the variants chosen in the menu, in order, before the click. command: what the
// engine receives, the command and then the variant's option typed for it, comma-separated.
void TestRibbonPanels::clickTable() {
    // The order of the columns must match the order in which addRow streams its values.
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("picks");
    QTest::addColumn<QString>("command");

    addRow("line", "draw", "text:直线", "", "Vx_Line");
    addRow("polyline", "draw", "text:多段线", "", "Vx_Pline");
    // Two rows for one command: this one clicks without a pick and so pins the variant a fresh
    // button starts with; the next picks that same variant from the menu.
    addRow("circle first variant", "draw", "split:Center_radius", "", "Vx_Circle");
    addRow("circle centre radius", "draw", "split:Center_radius", "Center_radius", "Vx_Circle");
    addRow("circle centre diameter", "draw", "split:Center_radius", "Center_diameter", "Vx_CircleCenterDiam");
    addRow("circle two points", "draw", "split:Center_radius", "Two_point", "Vx_CircleTwoPoint");
    addRow("circle three points", "draw", "split:Center_radius", "Three_point", "Vx_CircleThreePoint");
    // Keys and command strings are compared letter by letter, so unusual spellings in this table
    // have to stay as the panels use them.
    addRow("circle tangent tangent radius", "draw", "split:Center_radius", "Ta_ta_radius",
           "Vx_CircleTowTangentPoint");
    addRow("arc first variant", "draw", "split:AcThreePoints", "", "Vx_Arc");
    addRow("arc three points", "draw", "split:AcThreePoints", "AcThreePoints", "Vx_Arc");
    addRow("arc start centre end", "draw", "split:AcThreePoints", "sP_cP_eP", "Vx_ArcStartCenterPt");
    addRow("arc start centre angle", "draw", "split:AcThreePoints", "sP_cP_Angle", "Vx_ArcStartCenterAngle");
    addRow("arc start centre length", "draw", "split:AcThreePoints", "sP_cP_length",
           "Vx_ArcStartCenterLength");
    addRow("arc start end angle", "draw", "split:AcThreePoints", "sP_eP_Angle", "Vx_StartPointAngle");
    addRow("arc start end direction", "draw", "split:AcThreePoints", "sP_eP_direction",
           "Vx_StartPointDirection");
    addRow("arc start end radius", "draw", "split:AcThreePoints", "sP_eP_radius", "Vx_StartPointRadius");
    addRow("arc centre start end", "draw", "split:AcThreePoints", "cP_sP_eP", "Vx_ArcCenterStartPt");
    addRow("arc centre start angle", "draw", "split:AcThreePoints", "cP_sP_Angle", "Vx_ArcCenterStartAngle");
    addRow("arc centre start length", "draw", "split:AcThreePoints", "cP_sP_Length",
           "Vx_ArcCenterStartLength");
    // After the first pick the button is called sP_cP_length and must still offer the full menu.
    // Only the second choice may show in the command.
    addRow("arc choice holds for the next pick", "draw", "split:AcThreePoints", "sP_cP_length,cP_sP_Length",
           "Vx_ArcCenterStartLength");
    addRow("rectangle first variant", "draw", "split:rectangleAct", "", "Vx_Rectang");
    addRow("rectangle", "draw", "split:rectangleAct", "rectangleAct", "Vx_Rectang");
    addRow("polygon", "draw", "split:rectangleAct", "polygonAct", "Vx_Polygon");
    addRow("ellipse first variant", "draw", "split:CenterCircle", "", "_DrawEllipse");
    addRow("ellipse centre", "draw", "split:CenterCircle", "CenterCircle", "_DrawEllipse");
    addRow("elliptical arc", "draw", "split:CenterCircle", "EllipticalArc", "_DrawEllipseArc");
    addRow("hatch first variant", "draw", "split:PatternFilling", "", "Vx_Hatch");
    addRow("hatch", "draw", "split:PatternFilling", "PatternFilling", "Vx_Hatch");

    // These page buttons have no text, so they are found by the start of their tooltip.
    addRow("spline", "drawPage", "tip:样条曲线拟合(SPLINE)", "", "_DrawSpline");
    addRow("divide", "drawPage", "tip:定数等分(DIVIDE)", "", "divide");
    addRow("measure", "drawPage", "tip:定距等分(MEASURE)", "", "measure");
    // The comma separates two strings expected one after the other: first _Revcloud, then R as the
    // answer to its option prompt.
    addRow("revision cloud first variant", "drawPage", "split:RevCloudBtn", "", "_Revcloud,R");
    addRow("revision cloud rectangle", "drawPage", "split:RevCloudBtn", "RevCloudBtn", "_Revcloud,R");
    addRow("revision cloud polygon", "drawPage", "split:RevCloudBtn", "polygonCloudBtn", "_Revcloud,P");
    addRow("revision cloud freehand", "drawPage", "split:RevCloudBtn", "SKETCHCloudBtn", "_Revcloud,F");
    // The row goes away from the first variant and back, which shows that the option follows the
    // latest pick and does not stick at F.
    addRow("revision cloud rectangle again", "drawPage", "split:RevCloudBtn", "SKETCHCloudBtn,RevCloudBtn",
           "_Revcloud,R");

    addRow("move", "modify", "text:移动", "", "_Move");
    addRow("rotate", "modify", "text:旋转", "", "_Rotation");
    addRow("copy", "modify", "text:复制", "", "_Copy");
    addRow("mirror", "modify", "text:镜像", "", "_Mirror");
    addRow("scale", "modify", "text:缩放", "", "_Scale");
    // Erase, explode and offset show a single letter as their text, and that letter is what the
    // locator matches.
    addRow("erase", "modify", "text:D", "", "_Erase");
    addRow("explode", "modify", "text:E", "", "Vx_Explode");
    addRow("offset", "modify", "text:O", "", "Vx_Offset");
    addRow("trim first variant", "modify", "split:Trim", "", "Vx_Trim");
    addRow("trim", "modify", "split:Trim", "Trim", "Vx_Trim");
    addRow("extend", "modify", "split:Trim", "Extend", "Vx_Extend");
    addRow("fillet first variant", "modify", "split:Fillet", "", "Vx_Fillet");
    addRow("chamfer", "modify", "split:Fillet", "Chamfering", "Vx_Chamfer");
    // Returning to the first variant after another one must bring its command back.
    addRow("fillet again after chamfer", "modify", "split:Fillet", "Chamfering,Fillet", "Vx_Fillet");
    addRow("array first variant", "modify", "split:RectangleArray", "", "Vx_Array,R");
    addRow("rectangular array", "modify", "split:RectangleArray", "RectangleArray", "Vx_Array,R");
    addRow("polar array", "modify", "split:RectangleArray", "RingArray", "Vx_Array,PO");

    // The texts in and me are what the break and join buttons carry.
    addRow("break", "modifyPage", "text:in", "", "Vx_Break");
    addRow("join", "modifyPage", "text:me", "", "Vx_Join");
    addRow("draw order first variant", "modifyPage", "split:Preposition", "", "Vx_DrawOrderTopmost");
    addRow("bring to front", "modifyPage", "split:Preposition", "Preposition", "Vx_DrawOrderTopmost");
    addRow("send to back", "modifyPage", "split:Preposition", "Postposition", "Vx_DrawOrderButtomost");
    addRow("bring above object", "modifyPage", "split:Preposition", "bring_above_object", "Vx_DrawOrderTop");
    addRow("send under object", "modifyPage", "split:Preposition", "Put_under_object", "Vx_DrawOrderButtom");

    addRow("text first variant", "notes", "split:MultilineText", "", "VxPE_DrawMText");
    addRow("multi-line text", "notes", "split:MultilineText", "MultilineText", "VxPE_DrawMText");
    addRow("single-line text", "notes", "split:MultilineText", "Singlelinetext", "_DrawText");
    addRow("dimension first variant", "notes", "split:linear", "", "_DrawRotatedDimension");
    addRow("linear dimension", "notes", "split:linear", "linear", "_DrawRotatedDimension");
    addRow("aligned dimension", "notes", "split:linear", "alignment", "_DrawAlignedDimension");
    addRow("angular dimension", "notes", "split:linear", "angle", "_Draw2LineAngularDimension");
    addRow("radius dimension", "notes", "split:linear", "radius", "_DrawRadialDimension");
    addRow("diameter dimension", "notes", "split:linear", "diameter", "_DrawDiametricDimension");

    addRow("text style", "notesPage", "text:文字样式", "", "Vx_Style");
    addRow("dimension style", "notesPage", "text:标注样式", "", "Vx_Dimstyle");

    addRow("insert block", "piece", "text:插入", "", "Vx_Insert");
    addRow("create block", "piece", "text:创建", "", "Vx_Block");
    // The caption is a tool button like the others and can be clicked, but an empty command says
    // that nothing may be sent.
    addRow("block caption runs nothing", "piece", "text:块", "", "");
}

void TestRibbonPanels::clickRow(const QString &panelName, const QString &button, const QStringList &picks) {
    QWidget *owner = panel(panelName);
    QVERIFY2(owner, qPrintable(panelName));
    // A page is reached as the user reaches it: its panel's title button drops it down.
    QMenu *dropDown = nullptr;
    if (panelName.endsWith(QLatin1String("Page"))) {
        // Cutting the four letters of Page leaves the panel's name: modifyPage becomes modify.
        dropDown = panel(panelName.chopped(4))->findChild<QMenu *>(QStringLiteral("drawMenu"));
        // popup returns at once, unlike exec, so the test can go on and click inside the open
        // page. The point lies 20 pixels below the top of the title button.
        dropDown->popup(titleButtonOf(panel(panelName.chopped(4)))->mapToGlobal(QPoint(0, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(dropDown));
    }
    QToolButton *target = findButton(owner, button);
    QVERIFY2(target, qPrintable(button));
    // Guards against a click on a button the user could not see, for instance on a page that did
    // not open.
    QVERIFY2(target->isVisible(), qPrintable(button));
    for (const QString &key : picks) {
        // The split button is the parent of its execute part, and that is where the variant menu
        // hangs.
        QVERIFY2(pickVariant(target->parentWidget(), key), qPrintable(key));
        // The pick renamed the execute part, so it is looked up again under the new key. After
        // picking Extend from Trim, split:Trim finds nothing and split:Extend does.
        target = findButton(owner, QStringLiteral("split:") + key);
        QVERIFY(target);
    }
    // Choosing variants sends nothing.
    QCOMPARE(commandsSent(), QList<QString>());
    // Some engine commands may open a dialog of their own; it must not hold the test up.
    whenModalShown(
        [](QWidget *modal) {
            // Arranged before the click because a modal dialog runs its own event loop, and the
            // click would not return until the dialog is closed.
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        },
        200);
    QTest::mouseClick(target, Qt::LeftButton);
    // Read before the page is closed below, since afterwards it would be hidden in any case.
    m_dropDownLeftOpen = dropDown && dropDown->isVisible();
    if (dropDown)
        dropDown->close();
}

void TestRibbonPanels::clickSendsItsCommand_data() {
    clickTable();
}

void TestRibbonPanels::clickSendsItsCommand() {
    QFETCH(QString, panel);
    QFETCH(QString, button);
    QFETCH(QStringList, picks);
    QFETCH(QString, command);
    clickRow(panel, button, picks);
    // A failed check inside clickRow left only that method; going on would compare the commands of
    // a click that never took place.
    if (QTest::currentTestFailed())
        return;
    // The lists must be equal, so a missing, extra, repeated or misplaced string fails. An empty
    // command splits into an empty list and so demands silence.
    QCOMPARE(commandsSent(), command.split(QLatin1Char(','), Qt::SkipEmptyParts));
    // A page that started a command is gone, so the next click lands in the drawing.
    if (!command.isEmpty())
        QVERIFY(!m_dropDownLeftOpen);
}

void TestRibbonPanels::withNoDrawingNothingReachesTheEngine_data() {
    clickTable();
}

void TestRibbonPanels::withNoDrawingNothingReachesTheEngine() {
    QFETCH(QString, panel);
    QFETCH(QString, button);
    QFETCH(QStringList, picks);
    // Set after init has built the panels, so they have to ask the getter at the click and cannot
    // rely on a view kept from before. The command column is not fetched, because the answer is
    // the same for every row.
    m_current = nullptr;
    clickRow(panel, button, picks);
    if (QTest::currentTestFailed())
        return;
    // Stricter than commandsSent: any call to the engine counts, not just command strings.
    QCOMPARE(m_recorder->members(), QList<QByteArray>());
    // The command must not be remembered either when there was no drawing to run it in.
    QVERIFY(g_lastCommand.isEmpty());
}

void TestRibbonPanels::pickShowsTheVariantOnTheExecutePart_data() {
    // The split column names the variant the button starts with, pick the one chosen from its
    // menu.
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("split");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("text");         // the execute part's text after the pick
    QTest::addColumn<QString>("menuText");     // the vertical buttons' name under the icon
    QTest::addColumn<QString>("toolTipStart"); // the execute part's own tooltip

    // On this kind of button the name sits on the menu part, so the execute part keeps its text
    // and has no tooltip. An empty last column demands an empty tooltip.
    QTest::newRow("circle keeps its name") << "draw"
                                           << "Center_radius"
                                           << "Two_point"
                                           << "..."
                                           << "圆"
                                           << "";
    QTest::newRow("arc keeps its name") << "draw"
                                        << "AcThreePoints"
                                        << "cP_sP_Length"
                                        << "..."
                                        << "圆弧"
                                        << "";
    // An empty menuText means that the menu part's text is not checked.
    QTest::newRow("polygon shows its tip") << "draw"
                                           << "rectangleAct"
                                           << "polygonAct"
                                           << "多边形"
                                           << ""
                                           << "多边形(POLYGON)";
    QTest::newRow("revision cloud stays icon only") << "drawPage"
                                                    << "RevCloudBtn"
                                                    << "polygonCloudBtn"
                                                    << "..."
                                                    << ""
                                                    << "矩形修订云线(REVCLOUD)";
    // Here the text follows the pick, from trim to 延伸, and the tooltip with it.
    QTest::newRow("extend shows its text") << "modify"
                                           << "Trim"
                                           << "Extend"
                                           << "延伸"
                                           << ""
                                           << "2>延伸(EXTEND)";
    // The counterpart: the text stays 阵列 for each variant and only the tooltip tells which one is
    // current.
    QTest::newRow("polar array keeps 阵列") << "modify"
                                            << "RectangleArray"
                                            << "RingArray"
                                            << "阵列"
                                            << ""
                                            << "“环形阵列”";
    QTest::newRow("draw order keeps 前置") << "modifyPage"
                                           << "Preposition"
                                           << "Put_under_object"
                                           << "前置"
                                           << ""
                                           << "置于对象之下";
    QTest::newRow("dimension shows its text") << "notes"
                                              << "linear"
                                              << "angle"
                                              << "角度"
                                              << ""
                                              << "角度(DIMANGULAR)";
    QTest::newRow("text keeps its name") << "notes"
                                         << "MultilineText"
                                         << "Singlelinetext"
                                         << "..."
                                         << "文字"
                                         << "";
}

void TestRibbonPanels::pickShowsTheVariantOnTheExecutePart() {
    QFETCH(QString, panel);
    QFETCH(QString, split);
    QFETCH(QString, pick);
    QFETCH(QString, text);
    QFETCH(QString, menuText);
    QFETCH(QString, toolTipStart);
    // The fetched column hides the method of the same name, hence the explicit this.
    QWidget *owner = this->panel(panel);
    QToolButton *execute = findButton(owner, QStringLiteral("split:") + split);
    QVERIFY(execute);
    QWidget *splitButton = execute->parentWidget();
    // Taken before the pick, because the tooltip of the split button as a whole must stay the same
    // while that of its execute part may change.
    const QString splitTip = splitButton->toolTip();
    // Icons cannot be compared directly, so both states are rendered to images of the same size.
    const QImage before = execute->icon().pixmap(20, 20).toImage();
    QVERIFY(pickVariant(splitButton, pick));
    // The rename is what findButton and clickRow depend on when they look for the button after a
    // pick.
    QCOMPARE(execute->objectName(), pick);
    QCOMPARE(execute->text(), text);
    if (!menuText.isEmpty())
        QCOMPARE(menuButtonOf(splitButton)->text(), menuText);
    if (toolTipStart.isEmpty())
        QVERIFY(execute->toolTip().isEmpty()); // a vertical pick leaves the tooltips alone
    else
        QVERIFY(execute->toolTip().startsWith(toolTipStart));
    QCOMPARE(splitButton->toolTip(), splitTip);
    // Picking the variant already shown would rightly leave the icon as it was, so the check
    // applies only to a different one.
    if (pick != split)
        QVERIFY(execute->icon().pixmap(20, 20).toImage() != before);
}

void TestRibbonPanels::panelsShowOnlyTheirVisibleButtons_data() {
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("shown"); // direct children shown: buttons by text/tooltip, splits by key
    QTest::addColumn<QSize>("menuSize");
    QTest::addColumn<QString>("title");

    // The names follow the order of the panel's child widgets, so a reordered construction fails
    // even if it looks the same. The title button is listed too, here as 绘图.
    QTest::newRow("draw") << "draw" << QSize(280, 112)
                          << QStringList{"直线",         "多段线",       "Center_radius",  "AcThreePoints",
                                         "rectangleAct", "CenterCircle", "PatternFilling", "绘图"}
                          << QSize(200, 30) << "绘图";
    // The empty string stands for a button with neither text nor tooltip. Pages have no title
    // button, so an empty title skips the menu checks and the null size is not used.
    QTest::newRow("draw page") << "drawPage" << QSize(190, 94)
                               << QStringList{"样条曲线拟合(SPLINE)", "定数等分(DIVIDE)", "定距等分(MEASURE)",
                                              "RevCloudBtn", ""}
                               << QSize() << "";
    QTest::newRow("modify") << "modify" << QSize(268, 112)
                            << QStringList{"移动",   "旋转",           "复制", "镜像", "缩放", "Trim",
                                           "Fillet", "RectangleArray", "D",    "E",    "O",    "修改"}
                            << QSize(200, 30) << "修改";
    QTest::newRow("modify page") << "modifyPage" << QSize(190, 94) << QStringList{"in", "me", "Preposition"}
                                 << QSize() << "";
    QTest::newRow("annotation") << "notes" << QSize(162, 112)
                                << QStringList{"MultilineText", "linear", "注释"} << QSize(200, 50) << "注释";
    QTest::newRow("annotation page") << "notesPage" << QSize(190, 48) << QStringList{"文字样式", "标注样式"}
                                     << QSize() << "";
    // The block panel has no drop-down page; its last entry 块 is just a caption.
    QTest::newRow("block") << "piece" << QSize(164, 112) << QStringList{"插入", "创建", "块"} << QSize()
                           << "";
}

void TestRibbonPanels::panelsShowOnlyTheirVisibleButtons() {
    QFETCH(QString, panel);
    QFETCH(QSize, size);
    QFETCH(QStringList, shown);
    QFETCH(QSize, menuSize);
    QFETCH(QString, title);
    QWidget *owner = this->panel(panel);
    QVERIFY(owner);
    QCOMPARE(owner->size(), size);
    // What a user can see (pages and hidden widgets are not visible to their panel).
    QStringList visible;
    for (QWidget *child : owner->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // isHidden is true only for widgets hidden in their own right. isVisible would be false
        // for every child of a page that is not dropped down, and the page rows would come out
        // empty.
        if (child->isHidden())
            continue;
        if (auto *button = qobject_cast<QToolButton *>(child)) {
            // Only the first line of the tooltip is taken, so the expected lists need not repeat
            // the longer help text.
            visible << (button->text().isEmpty() ? button->toolTip().section(QLatin1Char('\n'), 0, 0)
                                                 : button->text());
        } else if (qobject_cast<HorizontalMenuButton *>(child) || qobject_cast<VerticalMenuButton *>(child)) {
            // A split button is listed once, by the key on its execute part; the menu part is
            // passed over.
            for (QToolButton *part : child->findChildren<QToolButton *>())
                if (part->objectName() != QLatin1String("HmenuBtn") &&
                    part->objectName() != QLatin1String("VMenuBtn"))
                    visible << part->objectName();
        }
    }
    QCOMPARE(visible, shown);
    if (!title.isEmpty()) {
        QToolButton *titleButton = titleButtonOf(owner);
        QVERIFY(titleButton);
        QCOMPARE(titleButton->text(), title);
        // With an instant popup the page opens on the press itself, without a delay or a separate
        // arrow.
        QCOMPARE(titleButton->popupMode(), QToolButton::InstantPopup);
        QCOMPARE(titleButton->contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(titleButton->width(), owner->width());
        // Equal minimum and maximum sizes fix the menu, whatever size its page would ask for.
        QCOMPARE(titleButton->menu()->minimumSize(), menuSize);
        QCOMPARE(titleButton->menu()->maximumSize(), menuSize);
    }
}

void TestRibbonPanels::everyIconResolves() {
    // A misspelt icon path (several hold two or three blanks in a row) leaves a button blank.
    QList<QWidget *> owners{m_draw, m_modify, m_notes, m_piece};
    // The block panel is left out because it has no page to add.
    for (QWidget *owner :
         {static_cast<QWidget *>(m_draw), static_cast<QWidget *>(m_modify), static_cast<QWidget *>(m_notes)})
        owners << pageOf(owner);
    int checked = 0;
    for (QWidget *owner : owners) {
        for (QToolButton *button : owner->findChildren<QToolButton *>()) {
            // isNull is true for a button that was never given an icon. An icon made from a wrong
            // path is not null, so the two skips here cannot hide a misspelt one.
            if (button->icon().isNull() && button->menu() &&
                button->menu()->objectName() == QLatin1String("drawMenu"))
                continue; // the title buttons have no icon
            if (button->icon().isNull() && button->text().isEmpty() && button->toolTip().isEmpty())
                continue; // the draw page's blank button
            if (button->text() == QStringLiteral("块") || button->objectName() == QLatin1String("VMenuBtn") ||
                button->objectName() == QLatin1String("HmenuBtn"))
                continue; // the caption and the split buttons' menu parts (their arrow is not ours)
            // Only asking for a pixmap loads the file, so this is where a path that leads nowhere
            // shows.
            QVERIFY2(
                !button->icon().pixmap(20, 20).isNull(),
                qPrintable(owner->objectName() + QLatin1Char(' ') + button->text() + button->objectName()));
            ++checked;
        }
        for (QMenu *menu : owner->findChildren<QMenu *>()) {
            for (QAction *action : menu->actions()) {
                // Separators carry no icon, and a widget action holds a whole page rather than an
                // entry.
                if (action->isSeparator() || qobject_cast<QWidgetAction *>(action))
                    continue;
                QVERIFY2(!action->icon().pixmap(20, 20).isNull(), qPrintable(action->objectName()));
                ++checked;
            }
        }
    }
    // Shows that the loops found something; with no buttons or actions the test would otherwise
    // pass unnoticed.
    QVERIFY(checked > 0);
}

void TestRibbonPanels::mouseOverThePanelStopsThere() {
    // A press on an empty spot of a panel must not reach the window behind it (which would
    // start moving the frameless window).
    for (QWidget *owner : {static_cast<QWidget *>(m_draw), static_cast<QWidget *>(m_modify),
                           static_cast<QWidget *>(m_notes), static_cast<QWidget *>(m_piece)}) {
        // A point two pixels in from the top right corner: for the draw panel, 280 wide, that is
        // (278, 2), which no button covers.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(owner->width() - 2, 2), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // Sent directly so that the event's accepted flag can be read afterwards.
        QCoreApplication::sendEvent(owner, &press);
        // Qt hands an ignored press on to the parent. The row is a plain widget that ignores it as
        // well, so an accepted press must have been taken by the panel.
        QVERIFY(press.isAccepted());
    }
}

void TestRibbonPanels::renderPanels() {
    // For a look by eye: the row of panels and each drop-down page, on the ribbon's dark grey.
    const QString folder = qEnvironmentVariable("TW_RIBBON_RENDER_DIR");
    // Without the variable the case is skipped, so an ordinary run writes no images.
    if (folder.isEmpty())
        QSKIP("set TW_RIBBON_RENDER_DIR to write the images");
    m_row->adjustSize();
    // save returns false when the folder does not exist, which fails the case; the folder is not
    // created here.
    QVERIFY(m_row->grab().save(folder + QStringLiteral("/ribbon-panels.png")));
    for (QWidget *owner : {static_cast<QWidget *>(m_draw), static_cast<QWidget *>(m_modify),
                           static_cast<QWidget *>(m_notes)}) {
        auto *menu = owner->findChild<QMenu *>(QStringLiteral("drawMenu"));
        menu->popup(titleButtonOf(owner)->mapToGlobal(QPoint(0, 20)));
        // The page has to be on screen before it is grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // The file name starts with the panel's object name, which keeps the three page images
        // apart.
        QVERIFY(
            menu->grab().save(folder + QLatin1Char('/') + owner->objectName() + QStringLiteral("-page.png")));
        // Closed before the next turn, so only one popup is open at a time.
        menu->close();
    }
}

// Supplies main with a QApplication; the test object is created after it and destroyed before it.
QTEST_MAIN(TestRibbonPanels)
#include "tst_ribbonpanels.moc"
