// Vx_Fillet and Vx_Chamfer: two objects picked (the picks say which parts stay), or a whole polyline,
// with their settings (radius; distances or length and angle; trim mode) kept for the next run, as a
// desktop CAD keeps them. Shift with the second pick makes a sharp corner.
#include "commanddispatcher.h"
#include "cornergeometry.h"
#include "curveeditcommand.h"
#include "document.h"
#include "selectionquery.h"

namespace {

// For prompts and messages only: 2.5 is shown as "2.5000", while the stored setting keeps its full
// precision.
QString number(double value) {
    return QString::number(value, 'f', 4);
}

// What fillet and chamfer share: the two picks, the polyline option, trim mode, multiple and undo.
class CornerCommand : public CurveEditCommand {
  public:
    // First and Second are the main path; the other steps are detours that options open from it.
    enum class Step { First, Second, Polyline, TrimMode, Setting };

    using CurveEditCommand::CurveEditCommand;

    // The settings are printed before the first prompt because they may come from an earlier run.
    void start() override {
        clearPickFirst();
        message(currentSettings());
        go(Step::First);
    }

  protected:
    // ---- what fillet and chamfer each say and do
    virtual QString currentSettings() const = 0;
    virtual QString firstPrompt() const = 0;
    virtual QString secondPrompt() const = 0;
    virtual QString polylinePrompt() const = 0;
    // Options of their own (R; D, A, E): true when taken (they ask their own steps, then call back()).
    virtual bool settingKeyword(const QString &key) = 0;
    // These three defaults suit a command whose only setting is a number: Enter keeps the old
    // value and returns to the interrupted pick, and keywords are ignored.
    virtual void onSettingValue(double value) { Q_UNUSED(value); }
    virtual void onSettingEnter() { back(); }
    virtual void onSettingKeyword(const QString &key) { Q_UNUSED(key); }
    // The corner of two different objects, or inside one polyline; the whole polyline.
    virtual cad::Status corner(const cad::CornerSide &first, const cad::CornerSide &second, bool sharp,
                               cad::CornerResult *result) const = 0;
    // Used when both picks fall on the same object; the picks tell which two parts of it meet at
    // the corner.
    virtual cad::Status polylineCorner(const cad::Entity &polyline, const QPointF &first, const QPointF &second,
                                       bool sharp, cad::Entity *result) const = 0;
    // Must set both counters: wholePolylineOf() reports them and changes the drawing only when
    // done is above zero.
    virtual cad::PolylineGeom wholePolyline(const cad::PolylineGeom &polyline, int *done, int *tooShort) const = 0;
    virtual QString doneMessage(int done) const = 0;

    // One variable for both commands, so switching trimming off in fillet also switches it off in
    // chamfer. It outlives the command object.
    static inline bool s_trim = true;

    // Back to the pick the options interrupted.
    void back() { go(m_resume); }
    // Only the two picks are remembered as places to resume. If R is typed at the second prompt,
    // m_resume stays Second, so back() asks for the second object again and the first pick is
    // still held.
    void go(Step step) {
        if (step == Step::First || step == Step::Second)
            m_resume = step;
        m_step = step;
        switch (step) {
        case Step::First:
            return askObject(firstPrompt(), selectionquery::isCurve);
        case Step::Second:
            return askObject(secondPrompt(), selectionquery::isCurve);
        case Step::Polyline:
            return askObject(polylinePrompt(), selectionquery::isCurve);
        case Step::TrimMode:
            return askKeyword(QStringLiteral("输入修剪模式选项 [修剪(T)/不修剪(N)] <%1>:")
                                  .arg(s_trim ? QStringLiteral("修剪") : QStringLiteral("不修剪")));
        // Whoever enters this step must ask its own question right after go() returns, or the
        // command has no prompt for it.
        case Step::Setting:
            break; // the setting asks itself
        }
    }
    Step step() const { return m_step; }

    // Takes a picked object for the current step. A missing object repeats the prompt at the two
    // corner picks, but at the polyline prompt it leads to next(), which ends a single run.
    void onObjectAt(cad::ObjectId id, const QPointF &at, Qt::KeyboardModifiers modifiers) override {
        switch (m_step) {
        case Step::First:
            if (!id)
                return go(Step::First);
            // Keeps a copy of the object for previewAt(); an id that can no longer be read counts
            // as a missed pick.
            if (!value(id, &m_firstValue))
                return go(Step::First);
            m_first = id;
            m_firstPick = at;
            return go(Step::Second);
        case Step::Second:
            if (!id)
                return go(Step::Second);
            // makeCorner() reports its own failures and returns nothing, so next() follows either
            // way: a refused corner ends a single run, and in multiple mode leads to a new first
            // pick.
            makeCorner(id, at, modifiers & Qt::ShiftModifier);
            return next();
        case Step::Polyline:
            if (id)
                wholePolylineOf(id);
            return next();
        default:
            break;
        }
    }
    // The order of the tests matters because letters are reused. T opens the trim prompt at a pick
    // but means "trim" once that prompt is open, and chamfer's D and A start new questions at a
    // pick but choose the method inside its method prompt. The open prompt therefore gets the key
    // first.
    void onKeyword(const QString &key) override {
        if (m_step == Step::TrimMode) {
            // Every key but T switches trimming off.
            s_trim = key == QLatin1String("T");
            message(currentSettings());
            return back();
        }
        if (m_step == Step::Setting)
            return onSettingKeyword(key);
        if (settingKeyword(key))
            return;
        if (key == QLatin1String("T"))
            return go(Step::TrimMode);
        if (key == QLatin1String("P"))
            return go(Step::Polyline);
        if (key == QLatin1String("M")) {
            // Stays set for the rest of the run, so next() keeps returning to the first pick until
            // Enter ends the command.
            m_multiple = true;
            return go(Step::First);
        }
        // Both outcomes restart at the first pick, since undoing may have changed the object held
        // from an earlier pick.
        if (key == QLatin1String("U")) {
            if (!undoStep())
                message(QStringLiteral("没有可放弃的修改。"));
            return go(Step::First);
        }
    }
    void onValue(double value) override {
        if (m_step == Step::Setting)
            onSettingValue(value);
    }
    // Enter accepts the current value while an option is open; at a pick or at the polyline prompt
    // it ends the command.
    void onEnter() override {
        if (m_step == Step::Setting)
            return onSettingEnter();
        if (m_step == Step::TrimMode)
            return back();
        finish();
    }
    // The rubber band at the second pick: the corner the object under the cursor would make.
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (m_step != Step::Second)
            return {};
        cad::ObjectId id = cad::kNoObject;
        {
            // The inner block limits the lock to the pick; reading the object and computing the
            // corner come after it ends.
            auto lock = context().drawingLock();
            if (const cad::Document *doc = context().document())
                id = selectionquery::pickPreferring(*doc, context().currentSpace(), point,
                                                    context().apertureRadius() * context().pixelSize(),
                                                    selectionquery::isCurve);
        }
        cad::Entity second;
        if (!id || !value(id, &second))
            return {};
        // The same object twice means a corner inside one polyline, as in makeCorner(). Both
        // preview branches pass sharp as false, so the preview shows the corner with the current
        // settings even while Shift is held.
        if (id == m_first) {
            cad::Entity result;
            if (!polylineCorner(m_firstValue, m_firstPick, point, false, &result))
                return {};
            return {ghost(result)};
        }
        cad::CornerResult result;
        if (!corner({m_firstValue, m_firstPick}, {second, point}, false, &result))
            return {};
        // The two changed objects are drawn as ghosts, while the joint, the new piece between
        // them, is added as it is. A result without a joint is valid.
        QVector<cad::Entity> out{ghost(result.first), ghost(result.second)};
        if (result.joint)
            out.append(*result.joint);
        return out;
    }

  private:
    void next() {
        if (m_multiple)
            return go(Step::First);
        finish();
    }
    // Computes the whole result before touching the drawing, so each early return leaves both
    // objects as they were.
    void makeCorner(cad::ObjectId id, const QPointF &at, bool sharp) {
        cad::Entity first, second;
        // The first object is read again instead of using m_firstValue, which dates from the pick.
        // If either object is gone, nothing happens.
        if (!value(m_first, &first) || !value(id, &second))
            return;
        // One locked side is enough to refuse the corner, whatever the trim mode, because both
        // objects are replaced below.
        if (onLockedLayer(first) || onLockedLayer(second))
            return fail(QStringLiteral("对象位于锁定的图层上。"));
        if (id == m_first) {
            cad::Entity result;
            const cad::Status made = polylineCorner(first, m_firstPick, at, sharp, &result);
            if (!made)
                return fail(made.message);
            replaceByPieces(id, {result});
            return;
        }
        cad::CornerResult result;
        const cad::Status made = corner({first, m_firstPick}, {second, at}, sharp, &result);
        if (!made)
            return fail(made.message);
        // Two replacements and possibly an added joint belong to one edit; the begin and end calls
        // bracket them so that they count as a single step.
        beginStep();
        replaceByPieces(m_first, {result.first});
        replaceByPieces(id, {result.second});
        if (result.joint)
            addToStep(*result.joint);
        endStep();
    }
    // Applies the current settings to all corners of one polyline. The pick filter is the general
    // curve test, so the object's geometry is checked here.
    void wholePolylineOf(cad::ObjectId id) {
        cad::Entity source;
        if (!value(id, &source))
            return;
        const auto *pl = source.as<cad::PolylineGeom>();
        if (!pl)
            return fail(QStringLiteral("选定的对象不是多段线。"));
        if (onLockedLayer(source))
            return fail(QStringLiteral("对象位于锁定的图层上。"));
        int done = 0, tooShort = 0;
        // Starting from a copy keeps the other properties of the source; only the geometry is
        // exchanged.
        cad::Entity result = source;
        result.geom = wholePolyline(*pl, &done, &tooShort);
        message(doneMessage(done));
        if (tooShort > 0)
            message(QStringLiteral("%1 条太短").arg(tooShort));
        // With no corner done the count is still reported, but the object is not replaced by an
        // identical one.
        if (done > 0)
            replaceByPieces(id, {result});
    }

    Step m_step = Step::First;
    // Holds only First or Second; go() never stores an option step here.
    Step m_resume = Step::First;
    bool m_multiple = false;
    cad::ObjectId m_first = cad::kNoObject;
    // The object as it was when picked, for previews; the edit itself reads it afresh through
    // m_first.
    cad::Entity m_firstValue;
    // Tells which part of the first object is meant to stay, so it must be kept along with the id.
    QPointF m_firstPick;
};

// Vx_Fillet: an arc of the radius tangent to both objects.
class FilletCommand : public CornerCommand {
  public:
    explicit FilletCommand(CommandContext &context) : CornerCommand(QStringLiteral("Vx_Fillet"), context) {}

  protected:
    QString currentSettings() const override {
        return QStringLiteral("当前设置: 模式 = %1，半径 = %2")
            .arg(s_trim ? QStringLiteral("修剪") : QStringLiteral("不修剪"), number(s_radius));
    }
    QString firstPrompt() const override {
        return QStringLiteral("选择第一个对象或 [放弃(U)/多段线(P)/半径(R)/修剪(T)/多个(M)]:");
    }
    QString secondPrompt() const override {
        return QStringLiteral("选择第二个对象，或按住 Shift 键选择对象以应用角点或 [半径(R)]:");
    }
    QString polylinePrompt() const override { return QStringLiteral("选择二维多段线:"); }
    bool settingKeyword(const QString &key) override {
        if (key != QLatin1String("R"))
            return false;
        // go() comes first: it sets the step that makes onValue() pass the typed number on, and
        // asks nothing itself.
        go(Step::Setting);
        askNumber(QStringLiteral("指定圆角半径 <%1>:").arg(number(s_radius)));
        return true;
    }
    void onSettingValue(double value) override {
        // Written as a negated comparison so that NaN is refused along with negative numbers. Zero
        // is allowed. The step does not change, so asking again is enough.
        if (!(value >= 0)) {
            fail(QStringLiteral("值必须为正或零。"));
            return askNumber(QStringLiteral("指定圆角半径 <%1>:").arg(number(s_radius)));
        }
        s_radius = value;
        back();
    }
    cad::Status corner(const cad::CornerSide &first, const cad::CornerSide &second, bool sharp,
                       cad::CornerResult *result) const override {
        // A sharp corner is a fillet of radius 0 for this one call; s_radius keeps its value for
        // the next corner.
        return cad::filletCorner(first, second, sharp ? 0 : s_radius, s_trim, result);
    }
    cad::Status polylineCorner(const cad::Entity &polyline, const QPointF &first, const QPointF &second, bool sharp,
                               cad::Entity *result) const override {
        // Trim mode is not passed on here: the result is one polyline that takes the place of the
        // old one.
        return cad::filletPolylineCorner(polyline, first, second, sharp ? 0 : s_radius, result);
    }
    cad::PolylineGeom wholePolyline(const cad::PolylineGeom &polyline, int *done, int *tooShort) const override {
        // With radius 0 there is nothing to round, so the polyline comes back unchanged. Both
        // counters are set to zero, which makes the caller report 0 and leave the drawing alone.
        if (!(s_radius > 0)) {
            *done = *tooShort = 0;
            return polyline;
        }
        return cad::filletPolyline(polyline, s_radius, done, tooShort);
    }
    QString doneMessage(int done) const override { return QStringLiteral("%1 条直线已被圆角").arg(done); }

  private:
    static inline double s_radius = 0;
};

// Vx_Chamfer: a line across the corner of two lines, by two distances or by a length and an angle.
class ChamferCommand : public CornerCommand {
  public:
    explicit ChamferCommand(CommandContext &context) : CornerCommand(QStringLiteral("Vx_Chamfer"), context) {}

  protected:
    // The questions form two chains, FirstDistance then SecondDistance and Length then Angle;
    // Method stands alone and only chooses which stored pair is used.
    enum class Setting { FirstDistance, SecondDistance, Length, Angle, Method };

    QString currentSettings() const override {
        const QString mode = s_trim ? QStringLiteral("修剪") : QStringLiteral("不修剪");
        if (s_byAngle)
            return QStringLiteral("(\"%1\"模式) 当前倒角长度 = %2，角度 = %3").arg(mode, number(s_length), number(s_angle));
        return QStringLiteral("(\"%1\"模式) 当前倒角距离 1 = %2，距离 2 = %3").arg(mode, number(s_first), number(s_second));
    }
    QString firstPrompt() const override {
        return QStringLiteral("选择第一条直线或 [放弃(U)/多段线(P)/距离(D)/角度(A)/修剪(T)/方式(E)/多个(M)]:");
    }
    QString secondPrompt() const override {
        return QStringLiteral("选择第二条直线，或按住 Shift 键选择直线以应用角点或 [距离(D)/角度(A)/方式(E)]:");
    }
    QString polylinePrompt() const override { return QStringLiteral("选择二维多段线:"); }
    bool settingKeyword(const QString &key) override {
        if (key == QLatin1String("D"))
            askSetting(Setting::FirstDistance);
        else if (key == QLatin1String("A"))
            askSetting(Setting::Length);
        else if (key == QLatin1String("E"))
            askSetting(Setting::Method);
        else
            return false;
        return true;
    }
    void onSettingValue(double value) override {
        if (m_setting == Setting::Method)
            return;
        // Lengths need only be zero or more, while an angle must lie from 0 up to but not
        // including 180: 0 and 179.9 pass, 180 is refused. The same question is then asked again.
        if (!(value >= 0) || (m_setting == Setting::Angle && !(value < 180))) {
            fail(m_setting == Setting::Angle ? QStringLiteral("角度必须在 0 和 180 度之间。")
                                             : QStringLiteral("值必须为正或零。"));
            return askSetting(m_setting);
        }
        switch (m_setting) {
        case Setting::FirstDistance:
            // Typing 5 makes both distances 5, so the second prompt offers <5.0000>. Enter there
            // gives 5 and 5; typing 3 gives 5 and 3.
            s_first = value;
            s_second = value; // offered as the second's default, as a desktop CAD does
            return askSetting(Setting::SecondDistance);
        case Setting::SecondDistance:
            s_second = value;
            // The method changes only once the second value of a pair is answered; stopping
            // halfway leaves the old method in force, though the values already typed are kept.
            s_byAngle = false;
            return back();
        case Setting::Length:
            s_length = value;
            return askSetting(Setting::Angle);
        case Setting::Angle:
            s_angle = value;
            s_byAngle = true;
            return back();
        case Setting::Method:
            break;
        }
    }
    void onSettingEnter() override {
        // Enter keeps the offered value.
        switch (m_setting) {
        case Setting::FirstDistance:
            // Enter counts as typing the offered value, so the second distance follows the first
            // here too: with 5 and 3 stored, Enter makes the next offer 5, not 3.
            s_second = s_first;
            return askSetting(Setting::SecondDistance);
        case Setting::SecondDistance:
            // Needed even though no number changed: after working by angle, accepting both old
            // distances still selects the distance method.
            s_byAngle = false;
            return back();
        case Setting::Length:
            return askSetting(Setting::Angle);
        case Setting::Angle:
            s_byAngle = true;
            return back();
        case Setting::Method:
            return back();
        }
    }
    void onSettingKeyword(const QString &key) override {
        if (m_setting == Setting::Method)
            s_byAngle = key == QLatin1String("A");
        back();
    }
    cad::Status corner(const cad::CornerSide &first, const cad::CornerSide &second, bool sharp,
                       cad::CornerResult *result) const override {
        // Both start at zero because distances() leaves them untouched for a sharp corner.
        double d1 = 0, d2 = 0;
        const cad::Status sized = distances(first, second, sharp, &d1, &d2);
        if (!sized)
            return sized;
        return cad::chamferCorner(first, second, d1, d2, s_trim, result);
    }
    cad::Status polylineCorner(const cad::Entity &polyline, const QPointF &first, const QPointF &second, bool sharp,
                               cad::Entity *result) const override {
        double d1 = 0, d2 = 0;
        // One polyline stands on both sides, told apart only by the two pick points.
        const cad::Status sized = distances({polyline, first}, {polyline, second}, sharp, &d1, &d2);
        if (!sized)
            return sized;
        return cad::chamferPolylineCorner(polyline, first, second, d1, d2, result);
    }
    cad::PolylineGeom wholePolyline(const cad::PolylineGeom &polyline, int *done, int *tooShort) const override {
        // The angle method hands over length and angle as they are, since the second distance
        // depends on the lines meeting at each corner.
        if (s_byAngle)
            return cad::chamferPolylineByAngle(polyline, s_length, s_angle, done, tooShort);
        return cad::chamferPolyline(polyline, s_first, s_second, done, tooShort);
    }
    QString doneMessage(int done) const override { return QStringLiteral("%1 条直线已被倒角").arg(done); }

  private:
    // Works out how far to cut back along each object. The first value belongs to the object
    // picked first, so with 5 and 3 stored, swapping the picks swaps the cuts.
    cad::Status distances(const cad::CornerSide &first, const cad::CornerSide &second, bool sharp, double *d1,
                          double *d2) const {
        if (sharp)
            return cad::Status::success();
        // Fixed distances cannot fail here; the angle method below can, and its status goes back
        // to the caller before any chamfer is tried.
        if (!s_byAngle) {
            *d1 = s_first;
            *d2 = s_second;
            return cad::Status::success();
        }
        *d1 = s_length;
        return cad::chamferDistanceByAngle(first, second, s_length, s_angle, d2);
    }
    // Opens one question. m_setting has to be set before the prompt because onSettingValue(),
    // onSettingEnter() and onSettingKeyword() use it to tell what is being answered.
    void askSetting(Setting setting) {
        m_setting = setting;
        go(Step::Setting);
        switch (setting) {
        case Setting::FirstDistance:
            return askNumber(QStringLiteral("指定第一个倒角距离 <%1>:").arg(number(s_first)));
        case Setting::SecondDistance:
            return askNumber(QStringLiteral("指定第二个倒角距离 <%1>:").arg(number(s_second)));
        case Setting::Length:
            return askNumber(QStringLiteral("指定第一条直线的倒角长度 <%1>:").arg(number(s_length)));
        case Setting::Angle:
            return askNumber(QStringLiteral("指定第一条直线的倒角角度 <%1>:").arg(number(s_angle)));
        case Setting::Method:
            return askKeyword(QStringLiteral("输入修剪方法 [距离(D)/角度(A)] <%1>:")
                                  .arg(s_byAngle ? QStringLiteral("角度") : QStringLiteral("距离")));
        }
    }

    // Each method has its own pair, so changing the method and back brings the earlier values up
    // again. Like the trim mode, they last beyond a single run.
    static inline double s_first = 0, s_second = 0, s_length = 0, s_angle = 0;
    static inline bool s_byAngle = false;
    // Belongs to one run and has meaning only while the step is Setting.
    Setting m_setting = Setting::FirstDistance;
};

} // namespace

// Each factory call makes a new command object, so picks and multiple mode start fresh while the
// static settings carry over. The names are those resolveCommandName() returns for "F" and "CHA".
void registerCornerCommands(CommandDispatcher &dispatcher) {
    dispatcher.registerCommand(QStringLiteral("Vx_Fillet"),
                               [](CommandContext &c) { return std::make_unique<FilletCommand>(c); });
    dispatcher.registerCommand(QStringLiteral("Vx_Chamfer"),
                               [](CommandContext &c) { return std::make_unique<ChamferCommand>(c); });
}
