/*
 * Makes the settings of text frames available under string keys, on the model objects and on the
 * frame controller that an inspector talks to. The model functions look up the text handler and
 * pass the work to it; without a handler, getters return a neutral value and setters do nothing.
 * Writes on the controller take a different path: they are sent as property commands to the table
 * or frame, under the same key. registerProperties connects all this to the classes and has to run
 * before the keys are used; its dependent key paths let observers of the controller hear of
 * changes in the model.
 */
#include "KPLTextFrameTypeHandler.KeyValueAccess.h"

#include "KPLTextFrameTypeHandler.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentFlowRegistry/KPLContentFlowRegistry.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLFrameController/KPLFrameController.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"

#include "Runtime/Class.h"
#include "Runtime/Log.h"

using namespace platform;

namespace TextFrameTypeHandler_KeyValueAccess {

namespace {

// The handler when the representation shows text.
KPLTextFrameTypeHandler *textHandler(const KPLContentRepresentation &representation)
{
    // Null for a representation of any other content, and also when it has no handler. The model
    // functions below depend on this test to leave other frames alone.
    return dynamic_cast<KPLTextFrameTypeHandler *>(representation.contentTypeHandler());
}

KPLContentRepresentation *textTable(const KPLFrameRepresentation &frame)
{
    // The plain pointer outlives the local shared one, so it is good only while the frame keeps
    // its content representation.
    const auto table = frame.contentRepresentation();
    return table && textHandler(*table) ? table.get() : nullptr;
}

std::shared_ptr<KPLFrameRepresentation> frameOf(const KPLFrameController &controller)
{
    // Null when the controller shows something other than a frame; callers have to test for it.
    return std::dynamic_pointer_cast<KPLFrameRepresentation>(controller.representation());
}

std::shared_ptr<KPLContentRepresentation> tableOf(const KPLFrameController &controller)
{
    const auto frame = frameOf(controller);
    return frame ? frame->contentRepresentation() : nullptr;
}

// A property whose setter brackets the change for observers.
template <typename Owner>
void addProperty(const Class &cls, const QString &key, std::function<QVariant(const Owner &)> get,
                 std::function<void(Owner &, const QVariant &)> set = {})
{
    PropertyAccessor accessor;
    // The cast is unchecked, so cls must be the class of Owner or one derived from it.
    accessor.get = [get](const Object &object) { return get(static_cast<const Owner &>(object)); };
    // Without a setter the accessor stays empty and the key is read-only. The key is captured by
    // value because the accessor outlives this call.
    if (set)
        accessor.set = [set, key](Object &object, const QVariant &value) {
            object.willChangeValueForKey(key);
            set(static_cast<Owner &>(object), value);
            object.didChangeValueForKey(key);
        };
    // staticClass() hands out a const reference, while registering has to change the class.
    const_cast<Class &>(cls).addProperty(key, std::move(accessor));
}

// Which side of the distances rectangle a side name is.
double &sideOf(Rect &distances, const QString &side)
{
    // The rectangle serves as four separate numbers, not as an area: top is y, left is x, bottom
    // is the height and right is the width. Top 5, left 3, bottom 7 and right 4 are stored as
    // origin (3, 5) and size (4, 7). Any name not tested here means right. The result is a
    // reference, so assigning to it changes the rectangle.
    if (side == QStringLiteral("top"))
        return distances.origin.y;
    if (side == QStringLiteral("bottom"))
        return distances.size.height;
    if (side == QStringLiteral("left"))
        return distances.origin.x;
    return distances.size.width;
}

} // namespace

// ---- Model side

double hyphenationFactor(const KPLContentRepresentation &representation)
{
    KPLTextFrameTypeHandler *handler = textHandler(representation);
    const auto pipe = representation.contentPipe();
    // The factor belongs to the pipe, so all tables in a chain share it, and setting it through
    // one of them changes it for the others. 1.0 stands in when there is no text handler or no
    // pipe.
    return handler && pipe ? handler->hyphenationFactorOfContentPipe(*pipe) : 1.0;
}

void setHyphenationFactor(KPLContentRepresentation &representation, double factor)
{
    KPLTextFrameTypeHandler *handler = textHandler(representation);
    // The handler takes a float, so some precision is lost: 0.9 arrives as about 0.89999998.
    if (const auto pipe = representation.contentPipe(); handler && pipe)
        handler->setHyphenationFactor(float(factor), *pipe);
}

quint64 textColumnNumber(const KPLContentRepresentation &representation)
{
    KPLTextFrameTypeHandler *handler = textHandler(representation);
    return handler ? handler->textColumnNumberOfContentRepresentation(representation) : 1;
}

void setTextColumnNumber(KPLContentRepresentation &representation, quint64 count)
{
    if (KPLTextFrameTypeHandler *handler = textHandler(representation))
        handler->setTextColumnNumber(representation, count);
}

bool hasFixedTextColumnWidth(const KPLContentRepresentation &representation)
{
    KPLTextFrameTypeHandler *handler = textHandler(representation);
    return handler && (handler->flagsOfTextContentRepresentation(representation) &
                       KPLTextFrameFixedColumnWidth);
}

void setHasFixedTextColumnWidth(KPLContentRepresentation &representation, bool fixed)
{
    KPLTextFrameTypeHandler *handler = textHandler(representation);
    if (!handler)
        return;
    // The flags share one number, so the current value is read first and only this bit changed.
    // The mask is widened to 64 bits before it is inverted, so that clearing the bit keeps the
    // upper half of the flags.
    const quint64 flags = handler->flagsOfTextContentRepresentation(representation);
    handler->setFlags(fixed ? flags | KPLTextFrameFixedColumnWidth
                            : flags & ~quint64(KPLTextFrameFixedColumnWidth),
                      representation);
}

double textFrameBarWidth(const KPLContentRepresentation &representation)
{
    KPLTextFrameTypeHandler *handler = textHandler(representation);
    return handler ? handler->barWidthOfContentRepresentation(representation) : 0.0;
}

void setTextFrameBarWidth(KPLContentRepresentation &representation, double width)
{
    if (KPLTextFrameTypeHandler *handler = textHandler(representation))
        handler->setBarWidth(width, representation);
}

double textColumnWidth(const KPLContentRepresentation &representation)
{
    KPLTextFrameTypeHandler *handler = textHandler(representation);
    // Content that is not text has no columns to measure; 100 is returned in that case.
    if (!handler)
        return 100.0;
    Size size;
    // Called for the size it fills in; the answer whether the cells are identical is not used.
    handler->contentRepresentationHasIdenticalTextCellSizes(representation, &size);
    return size.width;
}

void setTextColumnWidth(KPLContentRepresentation &representation, double width)
{
    KPLTextFrameTypeHandler *handler = textHandler(representation);
    if (!handler)
        return;
    Size size;
    // Cell sizes are set as a whole, so the present height is read first and handed back with the
    // new width.
    handler->contentRepresentationHasIdenticalTextCellSizes(representation, &size);
    handler->setTextCellSizes(representation, {width, size.height});
}

QString localeIdentifier(const KPLContentRepresentation &representation)
{
    KPLTextFrameTypeHandler *handler = textHandler(representation);
    const auto content = representation.content();
    // The locale is kept by the content, not by the representation, so it applies wherever that
    // content is shown.
    return handler && content ? handler->localeIdentifierOfContent(content.get()) : QString();
}

void setLocaleIdentifier(KPLContentRepresentation &representation, const QString &identifier)
{
    KPLTextFrameTypeHandler *handler = textHandler(representation);
    if (const auto content = representation.content(); handler && content)
        handler->setLocaleIdentifier(identifier, content.get());
}

bool doNotFlowAround(const KPLFrameRepresentation &frame)
{
    // A frame that holds no text is never excluded from the flow by this flag: the result is
    // false.
    KPLContentRepresentation *table = textTable(frame);
    return table && (textHandler(*table)->flagsOfTextContentRepresentation(*table) &
                     KPLTextFrameDoNotFlowAround);
}

void setDoNotFlowAround(KPLFrameRepresentation &frame, bool state)
{
    KPLContentRepresentation *table = textTable(frame);
    if (!table)
        return;
    KPLTextFrameTypeHandler *handler = textHandler(*table);
    const quint64 flags = handler->flagsOfTextContentRepresentation(*table);
    handler->setFlags(state ? flags | KPLTextFrameDoNotFlowAround
                            : flags & ~quint64(KPLTextFrameDoNotFlowAround),
                      *table);
    // Changing the flag does not by itself lay out the text around this frame again; the registry
    // has to be told. This comes after setFlags so that an update finds the new state. A frame
    // without a registry only keeps the flag.
    if (const auto registry = frame.contentFlowRegistry())
        registry->setNeedsUpdateOfFrameRepresentationWithFlowableContent(
            std::static_pointer_cast<KPLShapeRepresentation>(frame.selfObject()), true);
}

bool isMultiColumnTextFrame(const KPLFrameRepresentation &frame)
{
    const auto table = frame.contentRepresentation();
    return table && textColumnNumber(*table) > 1;
}

double pipeHyphenationFactor(const KPLContentPipe &pipe)
{
    // A pipe is not asked for its handler as a table is, so the shared text handler does the work.
    KPLTextFrameTypeHandler *handler = KPLTextFrameTypeHandler::sharedHandler();
    return handler ? handler->hyphenationFactorOfContentPipe(pipe) : 1.0;
}

void setPipeHyphenationFactor(KPLContentPipe &pipe, double factor)
{
    if (KPLTextFrameTypeHandler *handler = KPLTextFrameTypeHandler::sharedHandler())
        handler->setHyphenationFactor(float(factor), pipe);
}

// ---- Inspector side

namespace {

// The keys the frame controller passes to the content representation.
const QStringList &tableKeys()
{
    // The list serves twice: setFrameControllerValue routes these keys to the table, and
    // registerProperties declares them on the controller. A key added here also needs a property
    // on KPLContentRepresentation, since reads and commands arrive there under the same name.
    static const QStringList keys{
        QStringLiteral("textColumnNumber"),  QStringLiteral("hasFixedTextColumnWidth"),
        QStringLiteral("textColumnWidth"),   QStringLiteral("textFrameBarWidth"),
        QStringLiteral("hyphenationFactor"), QStringLiteral("localeIdentifier")};
    return keys;
}

bool sendCommand(const ObjectPtr &object, const QString &key, const QVariant &value)
{
    Error error;
    if (VRNSetPropertyCmd::processSetPropertyCmdWithValue(value, key, object, &error))
        return true;
    // A failed command is logged here, with the key, object and reason. The registered setters
    // drop the result, so for them the log is the only trace.
    platform::log(QStringLiteral("Could not set property %1 of %2. Error:%3")
                      .arg(key, object ? object->description() : QStringLiteral("(null)"),
                           error.localizedDescription()));
    return false;
}

} // namespace

bool setFrameControllerValue(KPLFrameController &controller, const QString &key,
                             const QVariant &value)
{
    // Table keys pass the value on unchanged, and the model setter converts it. A missing table or
    // frame, or a key not handled here, gives false without a log entry.
    if (tableKeys().contains(key)) {
        const auto table = tableOf(controller);
        return table && sendCommand(table, key, value);
    }
    if (key == QStringLiteral("doNotFlowAround")) {
        const auto frame = frameOf(controller);
        return frame && sendCommand(frame, key, value.toBool());
    }
    return false;
}

double contentInflowDistance(const KPLFrameController &controller, const QString &side)
{
    const auto frame = frameOf(controller);
    // A copy that can be changed, because sideOf returns a reference into its argument; the frame
    // itself is not touched.
    Rect distances = frame ? frame->contentInflowDistances() : Rect();
    return sideOf(distances, side);
}

bool setContentInflowDistance(KPLFrameController &controller, const QString &side, double distance)
{
    const auto frame = frameOf(controller);
    // Starts from the present distances so that the three other sides keep their values when the
    // rectangle is written back.
    Rect distances = frame ? frame->contentInflowDistances() : Rect();
    sideOf(distances, side) = distance;
    // The whole rectangle, so one undo step restores all four distances.
    return sendCommand(frame, QStringLiteral("contentInflowDistances"),
                       QVariant::fromValue(distances));
}

void registerProperties()
{
    const Class &table = KPLContentRepresentation::staticClass();
    using Table = KPLContentRepresentation;
    // The setters convert the variant to the type they need; a value that cannot be converted
    // arrives as zero, false or an empty string.
    addProperty<Table>(
        table, QStringLiteral("hyphenationFactor"),
        [](const Table &t) { return QVariant(hyphenationFactor(t)); },
        [](Table &t, const QVariant &v) { setHyphenationFactor(t, v.toDouble()); });
    addProperty<Table>(
        table, QStringLiteral("textColumnNumber"),
        [](const Table &t) { return QVariant(textColumnNumber(t)); },
        [](Table &t, const QVariant &v) { setTextColumnNumber(t, v.toULongLong()); });
    addProperty<Table>(
        table, QStringLiteral("hasFixedTextColumnWidth"),
        [](const Table &t) { return QVariant(hasFixedTextColumnWidth(t)); },
        [](Table &t, const QVariant &v) { setHasFixedTextColumnWidth(t, v.toBool()); });
    addProperty<Table>(
        table, QStringLiteral("textFrameBarWidth"),
        [](const Table &t) { return QVariant(textFrameBarWidth(t)); },
        [](Table &t, const QVariant &v) { setTextFrameBarWidth(t, v.toDouble()); });
    addProperty<Table>(
        table, QStringLiteral("textColumnWidth"),
        [](const Table &t) { return QVariant(textColumnWidth(t)); },
        [](Table &t, const QVariant &v) { setTextColumnWidth(t, v.toDouble()); });
    addProperty<Table>(
        table, QStringLiteral("localeIdentifier"),
        [](const Table &t) { return QVariant(localeIdentifier(t)); },
        [](Table &t, const QVariant &v) { setLocaleIdentifier(t, v.toString()); });
    // The bar width also follows from the column mode and the frame's geometry, so changes there
    // must be announced under this key too.
    const_cast<Class &>(table).addKeyPathsAffecting(QStringLiteral("textFrameBarWidth"),
                                                    {QStringLiteral("hasFixedTextColumnWidth"),
                                                     QStringLiteral("transformPrefix"),
                                                     QStringLiteral("pathBounds")});
    // The column width is what the bars and the number of columns leave of the frame, so it
    // depends on both and on the geometry.
    const_cast<Class &>(table).addKeyPathsAffecting(
        QStringLiteral("textColumnWidth"),
        {QStringLiteral("textFrameBarWidth"), QStringLiteral("textColumnNumber"),
         QStringLiteral("transformPrefix"), QStringLiteral("pathBounds")});

    const Class &frames = KPLFrameRepresentation::staticClass();
    using Frame = KPLFrameRepresentation;
    addProperty<Frame>(
        frames, QStringLiteral("doNotFlowAround"),
        [](const Frame &f) { return QVariant(doNotFlowAround(f)); },
        [](Frame &f, const QVariant &v) { setDoNotFlowAround(f, v.toBool()); });
    addProperty<Frame>(
        frames, QStringLiteral("contentInflowDistances"),
        [](const Frame &f) { return QVariant::fromValue(f.contentInflowDistances()); },
        [](Frame &f, const QVariant &v) { f.setContentInflowDistances(v.value<Rect>()); });
    // No setter: the value follows from the column number, being true from two columns on.
    addProperty<Frame>(frames, QStringLiteral("isMultiColumnTextFrame"),
                       [](const Frame &f) { return QVariant(isMultiColumnTextFrame(f)); });

    addProperty<KPLContentPipe>(
        KPLContentPipe::staticClass(), QStringLiteral("hyphenationFactor"),
        [](const KPLContentPipe &p) { return QVariant(pipeHyphenationFactor(p)); },
        [](KPLContentPipe &p, const QVariant &v) { setPipeHyphenationFactor(p, v.toDouble()); });

    const Class &controllers = KPLFrameController::staticClass();
    using Controller = KPLFrameController;
    // The closures capture the key by value, since they live on after the loop has ended.
    for (const QString &key : tableKeys()) {
        addProperty<Controller>(
            controllers, key,
            [key](const Controller &c) {
                // Reads through the table's own property of this name, registered above. Without a
                // table the result is an invalid variant, which differs from a value of 0.
                const auto t = tableOf(c);
                return t ? t->valueForKey(key) : QVariant();
            },
            [key](Controller &c, const QVariant &v) { setFrameControllerValue(c, key, v); });
        // For textColumnNumber the path is representation.contentRepresentation.textColumnNumber,
        // so a change made directly in the model, or by undo, reaches observers of the controller
        // too.
        const_cast<Class &>(controllers)
            .addKeyPathsAffecting(key,
                                  {QStringLiteral("representation.contentRepresentation.") + key});
    }
    // Besides the table's key from the loop, the frame's own outline and transform affect this
    // width, so resizing the frame refreshes the shown value.
    const_cast<Class &>(controllers)
        .addKeyPathsAffecting(QStringLiteral("textColumnWidth"),
                              {QStringLiteral("representation.pathBounds"),
                               QStringLiteral("representation.transformPrefix")});
    const_cast<Class &>(controllers)
        .addKeyPathsAffecting(QStringLiteral("textFrameBarWidth"),
                              {QStringLiteral("representation.pathBounds"),
                               QStringLiteral("representation.transformPrefix")});
    addProperty<Controller>(
        controllers, QStringLiteral("doNotFlowAround"),
        [](const Controller &c) {
            const auto f = frameOf(c);
            // Without a frame the controller reports false, so this key yields a bool in either
            // case.
            return QVariant(f ? doNotFlowAround(*f) : false);
        },
        [](Controller &c, const QVariant &v) {
            setFrameControllerValue(c, QStringLiteral("doNotFlowAround"), v);
        });
    addProperty<Controller>(controllers, QStringLiteral("isMultiColumnTextFrame"),
                            [](const Controller &c) {
                                const auto f = frameOf(c);
                                return QVariant(f ? isMultiColumnTextFrame(*f) : false);
                            });
    const_cast<Class &>(controllers)
        .addKeyPathsAffecting(QStringLiteral("doNotFlowAround"),
                              {QStringLiteral("representation.doNotFlowAround")});
    const_cast<Class &>(controllers)
        .addKeyPathsAffecting(QStringLiteral("isMultiColumnTextFrame"),
                              {QStringLiteral("representation.isMultiColumnTextFrame")});
    for (const QString &side : {QStringLiteral("top"), QStringLiteral("bottom"),
                                QStringLiteral("left"), QStringLiteral("right")}) {
        // Makes keys such as topContentInflowDistance. The closures keep the bare side name, which
        // is what sideOf expects.
        const QString key = side + QStringLiteral("ContentInflowDistance");
        addProperty<Controller>(
            controllers, key,
            [side](const Controller &c) { return QVariant(contentInflowDistance(c, side)); },
            [side](Controller &c, const QVariant &v) {
                setContentInflowDistance(c, side, v.toDouble());
            });
        // All four keys depend on the one rectangle, so a change to one side announces the other
        // three as well.
        const_cast<Class &>(controllers)
            .addKeyPathsAffecting(key, {QStringLiteral("representation.contentInflowDistances")});
    }
}

} // namespace TextFrameTypeHandler_KeyValueAccess
