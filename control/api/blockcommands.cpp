/*
 * Runs three commands that open a dialog and then go on in the drawing. The block command moves
 * between its dialog and picking, and its members carry the values across. The two insert commands
 * settle a block name, a placement and options, then pass them to a shared base class. There
 * next() asks for one open item at a time, the input handlers store the answer and call next()
 * again, and the last call makes the change. Lists for the dialogs are read under the drawing lock
 * in scopes that close before the dialog opens.
 */
#include "blockcommands.h"

#include "blockdefinitiondialog.h"
#include "blockreferences.h"
#include "commanddispatcher.h"
#include "dialogcommand.h"
#include "drawcontrol.h"
#include "drawgeometry.h"
#include "dxfreader.h"
#include "engineclipboard.h"
#include "entitytransform.h"
#include "insertblockdialog.h"
#include "renderer.h"
#include "selectionquery.h"

#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <cmath>
#include <new>

namespace {

using blockrefs::Placement;

// Ten significant digits keep rounding noise out of the prompts: 0.1 + 0.2 shows as 0.3.
QString number(double value) {
    return QString::number(value, 'g', 10);
}

// ---------------------------------------------------------------- Vx_Block

class BlockCommand : public DialogCommand {
  public:
    explicit BlockCommand(DrawControl &control) : DialogCommand(QStringLiteral("Vx_Block"), control) {}

    void start() override {
        // Objects picked before the command are its objects.
        {
            auto lock = context().drawingLock();
            const cad::Document *doc = context().document();
            for (cad::ObjectId id : context().pickFirst())
                if (const cad::Entity *e = doc ? doc->entity(id) : nullptr;
                    e && selectionquery::isPickable(*doc, *e))
                    m_objects.append(id);
        }
        // The picked set is cleared only when the command took something from it; a set with no
        // usable object stays as it was.
        if (!m_objects.isEmpty())
            context().setPickFirst({});
        showDialog();
    }

  protected:
    void onPoint(const QPointF &point) override {
        m_base = point;
        backToDialog();
    }
    // An empty selection keeps the objects chosen earlier, so going to the drawing and picking
    // nothing loses no work.
    void onSelection(const QVector<cad::ObjectId> &ids) override {
        if (!ids.isEmpty())
            m_objects = ids;
        backToDialog();
    }
    // Enter without an answer reopens the dialog with the base point and objects it had before.
    void onEnter() override { backToDialog(); }

  private:
    void backToDialog() {
        askKeyword(QString()); // nothing more to type while the dialog is on its way
        setPrompt(QString());
        later([this] { showDialog(); });
    }

    // Each showing builds a new dialog, fills it from the members and copies its fields back
    // before the result is looked at. That is why a name typed before picking a point is still
    // there afterwards. The two picking results end this method with a question open; onPoint,
    // onSelection or onEnter brings the dialog back.
    void showDialog() {
        QStringList blocks;
        {
            auto lock = context().drawingLock();
            if (const cad::Document *doc = context().document())
                blocks = blockrefs::insertableBlocks(*doc);
        }
        auto *dialog = new BlockDefinitionDialog(blocks, blockrefs::blockNameProblem, &control());
        dialog->setName(m_name);
        dialog->setBasePoint(m_base);
        dialog->setOriginals(m_originals);
        dialog->setDescription(m_description);
        dialog->setObjectCount(m_objects.size());
        const int result = runDialog<BlockDefinitionDialog>(dialog, [this](BlockDefinitionDialog &d) {
            m_name = d.name();
            m_base = d.basePoint();
            m_originals = d.originals();
            m_description = d.description();
        });
        switch (result) {
        // After kGone the method leaves without a message, finish() or any use of a member; code
        // added after runDialog must keep to that.
        case kGone:
            return;
        case BlockDefinitionDialog::PickBasePoint:
            return askPoint(QStringLiteral("指定插入基点:"));
        case BlockDefinitionDialog::SelectObjects:
            return askSelection();
        case QDialog::Accepted:
            define();
            return finish();
        default:
            message(QStringLiteral("*取消*"));
            return finish();
        }
    }

    void define() {
        blockrefs::BlockDefinition definition;
        definition.name = m_name;
        definition.basePoint = m_base;
        definition.description = m_description;
        definition.objects = m_objects;
        // The dialog and the block code have separate enums; a value that is neither Retain nor
        // Delete becomes Convert.
        definition.originals =
            m_originals == BlockDefinitionDialog::Originals::Retain   ? blockrefs::Originals::Retain
            : m_originals == BlockDefinitionDialog::Originals::Delete ? blockrefs::Originals::Delete
                                                                      : blockrefs::Originals::Convert;
        // The properties come from a throwaway insert, so the insert that may replace the objects
        // looks like any entity made now. They are gathered before the change begins.
        const cad::EntityProps props = *makeEntity(cad::InsertGeom()).props;
        const cad::ObjectId space = context().currentSpace();
        // The message appears only when the change reports success; the count is of the objects
        // handed in.
        if (change([&](cad::Document &doc) { return blockrefs::defineBlock(doc, space, definition, props); }))
            message(QStringLiteral("块“%1”已定义，含 %2 个对象。").arg(m_name).arg(m_objects.size()));
    }

    // These values live as long as the command, across each closing and reopening of the dialog.
    QString m_name;
    QPointF m_base;
    BlockDefinitionDialog::Originals m_originals = BlockDefinitionDialog::Originals::Convert;
    QString m_description;
    QVector<cad::ObjectId> m_objects;
};

// ---------------------------------------------------------------- placing a block

// The steps that place a block once it is known: the insertion point (with scale and rotation as
// options), the scale and rotation when they are given on screen, the attribute values; then one
// change that adds whatever the block needs and the insert (or its pieces).
class PlaceBlockCommand : public DialogCommand {
  public:
    using DialogCommand::DialogCommand;

  protected:
    // With these defaults only the insertion point and the attribute values are asked for, and
    // scale and rotation stay as the placement gives them.
    struct Options {
        bool pointOnScreen = true, scaleOnScreen = false, rotationOnScreen = false, explode = false;
    };

    // The block to place: a block of the drawing, or the content of a file that becomes one.
    void place(const QString &block, const Placement &placement, const Options &options) {
        m_block = block;
        m_placement = placement;
        m_options = options;
        // The questions must match the definition that will be placed. They come from the file
        // when it defines the block, and from the drawing when the user kept the block already
        // there.
        if (m_fromFile && m_redefine) {
            m_questions = blockrefs::attributeQuestions(m_content.entities);
        } else {
            auto lock = context().drawingLock();
            if (const cad::Document *doc = context().document())
                m_questions = blockrefs::attributeQuestions(*doc, block);
        }
        if (m_options.explode)
            m_questions.clear(); // the definitions go in as they are
        if (m_options.pointOnScreen)
            return askInsertionPoint();
        next();
    }
    // The file's drawing becomes the block `name` (redefining one of that name when `redefine`).
    void useFileContent(ClipboardContent content, bool redefine) {
        m_content = std::move(content);
        m_fromFile = true;
        m_redefine = redefine;
    }

    void onPoint(const QPointF &point) override {
        m_placement.point = point;
        m_pointGiven = true;
        next();
    }
    // m_step stays at Point, so the number typed next arrives in the Point case of onValue, and
    // m_typed tells there which of the two values it is.
    void onKeyword(const QString &key) override {
        m_typed = key == QLatin1String("S") ? Typed::Scale : Typed::Rotation;
        if (m_typed == Typed::Scale)
            askNumber(QStringLiteral("指定比例因子 <%1>:").arg(number(m_placement.scaleX)));
        else
            askNumber(QStringLiteral("指定旋转角度 <%1>:").arg(number(m_placement.rotation)));
    }
    void onValue(double value) override {
        switch (m_step) {
        case Step::Point: // a scale or rotation typed at the insertion point
            if (m_typed == Typed::Scale) {
                // Zero would collapse the block, so the question is put again. A negative factor
                // passes here: -2 is stored for both axes, while the Scale step below takes only
                // values above 0.
                if (value == 0) {
                    fail(QStringLiteral("比例不能为 0。"));
                    return onKeyword(QStringLiteral("S"));
                }
                m_placement.scaleX = m_placement.scaleY = value;
            } else {
                m_placement.rotation = value;
            }
            return askInsertionPoint();
        case Step::Scale:
            // Written as a negated test so that a value that is not a number is refused as well.
            if (!(value > 0)) {
                fail(QStringLiteral("比例必须大于 0。"));
                return askScale();
            }
            m_placement.scaleX = m_placement.scaleY = value;
            // Clearing the flag is what moves the command on; if it stayed set, next() would ask
            // for the scale again without end. The rotation flag works the same way.
            m_options.scaleOnScreen = false;
            return next();
        case Step::Rotation:
            m_placement.rotation = value;
            m_options.rotationOnScreen = false;
            return next();
        case Step::Attribute:
            break;
        }
    }
    // Enter accepts the value shown in the prompt, except for the point, which has none. The index
    // used for an attribute is in range because next() enters that step only while there are fewer
    // answers than questions.
    void onEnter() override {
        switch (m_step) {
        case Step::Point:
            return askInsertionPoint(); // a point is needed; typed options keep their values
        case Step::Scale:
            m_options.scaleOnScreen = false;
            return next();
        case Step::Rotation:
            m_options.rotationOnScreen = false;
            return next();
        case Step::Attribute:
            return onText(m_questions[m_answers.size()].defaultValue);
        }
    }
    // Answers are appended in the order of the questions, so the number of answers is also the
    // index of the next question.
    void onText(const QString &text) override {
        m_answers.append(text);
        next();
    }

    // Works on a copy of the placement, so moving the cursor changes nothing that will be applied.
    // In the scale step the distance from the insertion point is the factor: from (10,10) to a
    // cursor at (13,14) it is 5. With the cursor on the point itself the earlier scale stays, as a
    // factor of 0 would show nothing.
    QVector<cad::Entity> previewAt(const QPointF &at) const override {
        Placement p = m_placement;
        QVector<cad::Entity> band;
        switch (m_step) {
        case Step::Point:
            p.point = at;
            break;
        case Step::Scale:
            if (const double d = drawgeometry::distance(p.point, at); d > 0)
                p.scaleX = p.scaleY = d;
            band.append(makeEntity(cad::LineGeom{p.point, at}));
            break;
        case Step::Rotation:
            p.rotation = drawgeometry::angleOf(p.point, at);
            band.append(makeEntity(cad::LineGeom{p.point, at}));
            break;
        case Step::Attribute:
            return {};
        }
        return placedEntities(p) + band;
    }

  private:
    // The open question. The meaning of a value, of Enter and of the rubber band depends on it, so
    // it is set before each question is asked.
    enum class Step { Point, Scale, Rotation, Attribute };
    enum class Typed { Scale, Rotation };
    static constexpr int kPreviewEntities = 5000; // a larger file previews without its detail

    void askInsertionPoint() {
        m_step = Step::Point;
        askPoint(QStringLiteral("指定插入点或 [比例(S)/旋转(R)]:"));
    }
    void askScale() {
        m_step = Step::Scale;
        askDistance(QStringLiteral("指定比例因子 <%1>:").arg(number(m_placement.scaleX)), m_placement.point);
    }

    // Asks for the first thing still open, in the order scale, rotation, attributes, or applies
    // and finishes when nothing is left. With the scale on screen and two attributes it runs four
    // times after the point: scale, first value, second value, apply.
    void next() {
        if (m_options.scaleOnScreen)
            return askScale();
        if (m_options.rotationOnScreen) {
            m_step = Step::Rotation;
            return askAngle(QStringLiteral("指定旋转角度 <%1>:").arg(number(m_placement.rotation)),
                            m_placement.point);
        }
        if (m_answers.size() < m_questions.size()) {
            m_step = Step::Attribute;
            const blockrefs::AttributeQuestion &q = m_questions[m_answers.size()];
            return askText(QStringLiteral("输入属性值 %1 <%2>:").arg(q.prompt, q.defaultValue));
        }
        apply();
        finish();
    }

    // What the placement puts in the drawing, as values (the rubber band and the result).
    QVector<cad::Entity> placedEntities(const Placement &p) const {
        auto lock = context().drawingLock();
        const cad::Document *doc = context().document();
        if (!doc)
            return {};
        // A block already in the drawing is shown as a reference to it. If the user chose to keep
        // the drawing's block but it is no longer there, the file's entities are shown instead,
        // which agrees with the test in apply().
        if (!m_fromFile || !m_redefine) {
            if (!m_fromFile || doc->blockId(m_block))
                return {makeEntity(blockrefs::placedInsert(*doc, m_block, p, m_answers))};
        }
        // The file's entities where the block will put them (its nested blocks are not in the
        // drawing yet: references show once placed).
        const cad::Transform2D t = cad::Transform2D::scaling(QPointF(), std::abs(p.scaleX))
                                       .then(cad::Transform2D::rotation(QPointF(), p.rotation))
                                       .then(cad::Transform2D::translation(p.point));
        QVector<cad::Entity> out;
        // A placement that gives no usable transform shows no entities.
        if (!t.isValid())
            return out;
        // Scaling and turning happen about the origin before the move, so the insertion point
        // itself is not scaled. With scale 2, no rotation and the point (10,5), a file point (1,0)
        // goes to (2,0) and then (12,5); moving first would give (22,10).
        for (const cad::Entity &e : m_content.entities) {
            // The limit counts entities put out, so skipped ones do not use it up.
            if (out.size() >= kPreviewEntities)
                break;
            if (!cad::referencedBlock(e).isEmpty() || e.type() == cad::EntityType::AttributeDefinition)
                continue;
            out.append(cad::transformed(e, t));
        }
        return out;
    }

    // Definition and placement happen inside one change, which makes them one undo step. The first
    // step that fails returns its status and the later ones do not run.
    void apply() {
        const cad::ObjectId space = context().currentSpace();
        const cad::EntityProps props = *makeEntity(cad::InsertGeom()).props;
        change([&](cad::Document &doc) -> cad::Status {
            // The block is looked up again in the document being changed, so the file defines it
            // when the name is new or has gone since the question was answered.
            if (m_fromFile && (m_redefine || !doc.blockId(m_block)))
                if (const cad::Status s = defineFromFile(doc); !s)
                    return s;
            cad::Entity insert;
            insert.props = props;
            // Built after the definition from the file, so the block it names is in the drawing by
            // now.
            insert.geom = blockrefs::placedInsert(doc, m_block, m_placement, m_answers);
            if (!m_options.explode)
                return doc.addEntity(space, insert);
            // The insert itself is not added in this case; it serves only as the source of the
            // pieces.
            QVector<cad::Entity> pieces;
            if (const cad::Status s = blockrefs::explodedInsert(doc, insert, &pieces); !s)
                return s;
            for (const cad::Entity &piece : qAsConst(pieces))
                if (const cad::Status s = doc.addEntity(space, piece); !s)
                    return s;
            return cad::Status::success();
        });
    }

    // The file's records the drawing lacks, then the block of its entities.
    cad::Status defineFromFile(cad::Document &doc) {
        // Works on a copy, so m_content stays as it was read, whatever is done to the records
        // here.
        ClipboardContent content = m_content;
        // The file's drawing and a block inside it cannot share one name. A file Door.dxf that
        // holds a block DOOR is refused, since case does not count.
        for (const ClipboardBlock &b : qAsConst(content.blocks))
            if (b.block.name.compare(m_block, Qt::CaseInsensitive) == 0)
                return cad::Status::failure(
                    QStringLiteral("图形文件中含有同名的块“%1”，不能再作为块“%1”插入。").arg(m_block));
        // The records go in before the entities, which may refer to them by name.
        if (const cad::Status s = engineclipboard::addMissingRecords(doc, content); !s)
            return s;
        cad::ObjectId block = doc.blockId(m_block);
        // Redefining empties the block and refills it under the same id, so inserts already in the
        // drawing show the new content.
        if (block) {
            for (cad::ObjectId inner : doc.entities(block))
                if (const cad::Status s = doc.eraseEntity(inner); !s)
                    return s;
            // Starting from the existing record keeps its other fields. The base point becomes the
            // origin, so the file's (0,0) lands on the insertion point.
            cad::Block value = *doc.block(block);
            value.basePoint = QPointF();
            if (const cad::Status s = doc.setBlock(block, value); !s)
                return s;
        } else {
            cad::Block value;
            value.name = m_block;
            if (const cad::Status s = doc.addBlock(value, &block); !s)
                return s;
        }
        for (const cad::Entity &e : qAsConst(content.entities))
            if (const cad::Status s = doc.addEntity(block, e); !s)
                return s;
        return cad::Status::success();
    }

    QString m_block;
    // Also holds the defaults shown in the scale and rotation prompts.
    Placement m_placement;
    Options m_options;
    Step m_step = Step::Point;
    Typed m_typed = Typed::Scale;
    bool m_pointGiven = false;
    // The two lists run in parallel: m_answers[i] belongs to m_questions[i].
    QVector<blockrefs::AttributeQuestion> m_questions;
    QStringList m_answers;
    // m_redefine has a meaning only together with m_fromFile.
    bool m_fromFile = false, m_redefine = false;
    ClipboardContent m_content;
};

// ---------------------------------------------------------------- Vx_Insert

class InsertCommand : public PlaceBlockCommand {
  public:
    explicit InsertCommand(DrawControl &control) : PlaceBlockCommand(QStringLiteral("Vx_Insert"), control) {}

    void start() override {
        QStringList blocks;
        {
            auto lock = context().drawingLock();
            if (const cad::Document *doc = context().document())
                blocks = blockrefs::insertableBlocks(*doc);
        }
        // The preview function holds the control and not the command. It takes the drawing lock
        // for each picture, because the dialog calls it while it is open.
        DrawControl *control = &this->control();
        const InsertBlockDialog::Preview preview = [control](const QString &block, const QSize &size) {
            auto lock = control->drawingLock();
            const cad::Document *doc = control->document();
            const cad::ObjectId id = doc ? doc->blockId(block) : cad::kNoObject;
            // An unknown name or an area without size gives an empty image.
            if (!id || size.isEmpty())
                return QImage();
            cad::RenderOptions options = cad::RenderOptions::fromDocument(*doc, QColor(Qt::white));
            options.antialias = true;
            try {
                return cad::renderImage(*doc, id, size, options);
            } catch (const std::bad_alloc &) {
                return QImage(); // no preview of a block too large for the memory there is
            }
        };
        // The values are copied out by the reader function during runDialog, so the code below
        // does not need the dialog.
        InsertBlockDialog::Values values;
        const int result =
            runDialog<InsertBlockDialog>(new InsertBlockDialog(blocks, preview, control),
                                         [&values](InsertBlockDialog &d) { values = d.values(); });
        if (result == kGone)
            return;
        if (result != QDialog::Accepted) {
            message(QStringLiteral("*取消*"));
            return finish();
        }
        // Values for items left to the screen are still passed on: a scale of 2 in the dialog with
        // the on-screen option set becomes the default in the prompt.
        Options options;
        options.pointOnScreen = values.pointOnScreen;
        options.scaleOnScreen = values.scaleOnScreen;
        options.rotationOnScreen = values.rotationOnScreen;
        options.explode = values.explode;
        place(values.block, Placement{values.point, values.scaleX, values.scaleY, values.rotation}, options);
    }
};

// ---------------------------------------------------------------- Vx_InsertBlockFromDWG

// A block name made of a file's name: the characters a block name cannot hold become "_".
QString blockNameOfFile(const QString &path) {
    // Only the last extension is removed: plan.v2.dxf gives plan.v2, and a=b.dxf gives a_b.
    QString name = QFileInfo(path).completeBaseName().trimmed();
    for (QChar &c : name)
        if (QStringLiteral("<>/\\\":;?*|=`").contains(c))
            c = QLatin1Char('_');
    // A file called just .dxf leaves an empty name, which becomes 块.
    if (name.startsWith(QLatin1Char('*')) || name.isEmpty())
        name.prepend(QStringLiteral("块"));
    return name;
}

// Another drawing's entities as new ones of this drawing: they keep none of their file's handles
// (those name other objects here), and kinds kept as raw groups that refer to other objects of their
// file (a picture's definition, a table's block, the block of an insert or dimension in a plane that
// is not the plan's) stay out, counted in `dropped`.
QVector<cad::Entity> asNewEntities(const QVector<cad::Entity> &entities, int *dropped) {
    QVector<cad::Entity> out;
    // Each entity is taken by value, so the edits below do not reach the list passed in.
    for (cad::Entity e : entities) {
        if (const cad::RawGeom *raw = e.as<cad::RawGeom>(); raw && raw->records) {
            // In DXF, groups 5 and 105 carry an object's own handle, so they do not count as
            // references. Group 2 counts only in INSERT and DIMENSION records, where it names a
            // block.
            const bool refers =
                std::any_of(raw->records->begin(), raw->records->end(), [](const cad::RawRecord &r) {
                    const bool namesBlock = r.type == "INSERT" || r.type == "DIMENSION";
                    return std::any_of(r.groups.begin(), r.groups.end(), [&](const cad::RawGroup &g) {
                        return (cad::isHandleGroupCode(g.code) && g.code != 5 && g.code != 105) ||
                               (namesBlock && g.code == 2);
                    });
                });
            if (refers) {
                ++*dropped;
                continue;
            }
        }
        // Only entities that carry a handle or application data need a changed copy; the others
        // pass as they are.
        if (e.keep.hasHandle() || !e.keep.appData().empty()) {
            cad::EntityKeep keep = e.keep.value();
            keep.handle.clear();
            keep.appData.clear();
            e.keep = std::move(keep);
        }
        out.append(e);
    }
    return out;
}

class InsertFileCommand : public PlaceBlockCommand {
  public:
    explicit InsertFileCommand(DrawControl &control)
        : PlaceBlockCommand(QStringLiteral("Vx_InsertBlockFromDWG"), control) {}

    // The file is read, filtered and checked before anything is asked in the drawing, so a file
    // that cannot be used ends the command early. The order matters at the end too: the name
    // decides whether the question about redefining is needed.
    void start() override {
        QString folder;
        {
            // The file dialog starts in the drawing's own folder; a drawing without a path gives
            // an empty folder.
            auto lock = context().drawingLock();
            if (const cad::Document *doc = context().document(); doc && !doc->filePath().isEmpty())
                folder = QFileInfo(doc->filePath()).absolutePath();
        }
        QString path;
        const int result = chooseExistingFile(QStringLiteral("选择要插入的图形文件"), folder,
                                              QStringLiteral("图形文件 (*.dxf *.dwg);;所有文件 (*)"),
                                              QStringLiteral("insertFileDialog"), path);
        if (result == kGone)
            return;
        if (result != QDialog::Accepted) {
            message(QStringLiteral("*取消*"));
            return finish();
        }
        cad::ReadResult read = cad::readDxf(path);
        if (!read.ok()) {
            fail(QStringLiteral("无法插入“%1”：%2").arg(QFileInfo(path).fileName(), read.error));
            return finish();
        }
        const QString name = blockNameOfFile(path);
        const cad::Document &source = *read.document;
        // Only the model space is captured; what lies in the file's other layouts is not inserted.
        ClipboardContent content = engineclipboard::capture(source, source.entities(source.modelSpace()));
        // One counter runs over the model space and the nested blocks: two objects left out of the
        // first and one out of a nested block are reported as 3.
        int dropped = 0;
        content.entities = asNewEntities(content.entities, &dropped);
        for (ClipboardBlock &block : content.blocks)
            block.entities = asNewEntities(block.entities, &dropped);
        if (dropped > 0)
            message(
                QStringLiteral("图形文件中有 %1 个对象引用了该文件中的其他对象（如图像定义），未随块插入。")
                    .arg(dropped));
        // Tested after the filter, so a file left with nothing to insert is refused as well.
        if (content.isEmpty()) {
            fail(
                QStringLiteral("图形文件“%1”的模型空间中没有对象，未插入。").arg(QFileInfo(path).fileName()));
            return finish();
        }
        bool exists = false;
        {
            auto lock = context().drawingLock();
            exists = context().document() && context().document()->blockId(name);
        }
        // Stays true for a new name, where the file defines the block and no question is asked.
        bool redefine = true;
        if (exists) {
            auto *ask = new QMessageBox(QMessageBox::Question, QStringLiteral("插入"),
                                        QStringLiteral("块“%1”已存在。是否用文件中的图形重新定义它？\n"
                                                       "选“否”则插入图形中已有的块。")
                                            .arg(name),
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &control());
            const int answer = runDialog<QMessageBox>(ask, nullptr);
            if (answer == kGone)
                return;
            // Cancel and closing the box both end the command; only an explicit No goes on with
            // the drawing's block.
            if (answer != QMessageBox::Yes && answer != QMessageBox::No) {
                message(QStringLiteral("*取消*"));
                return finish();
            }
            redefine = answer == QMessageBox::Yes;
        }
        // Must come before place(), which looks at the file's content to find the attribute
        // questions.
        useFileContent(std::move(content), redefine);
        place(name, Placement(), Options());
    }
};

// Each call makes a new command object, so no answers carry over from an earlier run. The control
// is held by reference and must outlive the factory.
template <typename C> CommandDispatcher::Factory factory(DrawControl &control) {
    return [&control](CommandContext &) { return std::make_unique<C>(control); };
}

} // namespace

void registerBlockCommands(DrawControl &control) {
    CommandDispatcher &commands = control.commands();
    commands.registerCommand(QStringLiteral("Vx_Block"), factory<BlockCommand>(control));
    commands.registerCommand(QStringLiteral("Vx_Insert"), factory<InsertCommand>(control));
    commands.registerCommand(QStringLiteral("Vx_InsertBlockFromDWG"), factory<InsertFileCommand>(control));
}
