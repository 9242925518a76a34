/*
 * Fills a content with frames, measures and scales it, and derives one combined outline from its
 * members. The class declares no fields of its own: the operation code lives as an attribute of
 * each content representation, and the result is written into the group frame's shape. Inserting,
 * removing, moving and reshaping members all lead to updateOutlineOfContent, which calls
 * updateShapeRepresentation for each representation with a nonzero operation. Setting the
 * operation runs the same rebuild directly and then switches the visibility flags of group and
 * members. Inspector access is registered during static initialisation, and member shape edits are
 * hooked up in init.
 */
#include "KPLGroupFrameTypeHandler.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLFrameController/KPLFrameController.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationView.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "MediaSystem/KPLMediaFrameTypeHandler/KPLMediaFrameTypeHandler.h"

#include "AppKit/VRNPasteboardObject/VRNPasteboardObject.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"
#include "Runtime/CachedCast.h"

// The class registers while the program's globals are made, when the constant
// KPLGroupContentType of another source may not be made yet: its value is
// spelled out here.
PLATFORM_DEFINE_CLASS(KPLGroupFrameTypeHandler, [](platform::Class &c) {
    c.setVersion(1);
    c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(KPLObjectTypeHandlerClassSide{
        QStringLiteral("KPLGroupContentType"), &KPLContentType::staticClass()}));
})

namespace {

// The attribute name is the only link between setter and getter. A value stored under another name
// reads back as 0, meaning no operation.
const QString AreaOperationKey = QStringLiteral("TH:AreaOp");

// Shape edits that change a member's outline.
constexpr quint64 ShapeEditOutline = 1 | 8;
// These bits belong to the flag set of KPLRepresentation, while ShapeEditOutline belongs to that
// of KPLShapeRepresentation. Each mask has to be tested against editFlagsForClass of its own
// class, since the same bit can mean something else in the other set.
constexpr quint64 MemberGeometryEdits =
    KPLRepresentationEditTransform | KPLRepresentationEditPathBounds;

// Reports a failure twice: to the current error tracker, if there is one, and to the caller's
// error. The selector text is fixed, so the helper fits failures of setContentData only, and the
// description is what tells them apart.
void trackGroupError(const QString &description, platform::Error *error)
{
    if (const auto tracker = VRNErrorTracker::currentTracker())
        tracker->addError(0, __FILE__, __LINE__, nullptr, &KPLGroupFrameTypeHandler::staticClass(),
                          QStringLiteral("setContentData:ofType:sourceURL:toContent:error:"),
                          description);
    platform::setError(error,
                       platform::Error::withDescription(
                           QStringLiteral("KPLGroupFrameTypeHandlerErrorDomain"), 1, description));
}

// Goes from the view through its controller to the representation, giving null when the view is
// missing or its controller is of another kind. The pointer returned does not own the
// representation.
KPLRepresentation *representationOfGroupView(KPXAbstractView *view)
{
    auto *controller =
        view ? platform::cachedCast<KPLRepresentationController>(view->controller()) : nullptr;
    return controller ? controller->representation().get() : nullptr;
}

// The outline operation as an inspector property of content
// representations and frame controllers (changed there by an undoable
// command).
[[maybe_unused]] const bool registeredGroupProperties = [] {
    using H = KPLMediaFrameTypeHandler;
    const QString key = QStringLiteral("groupOutlineAreaOperation");
    H::addInspectorProperty(
        KPLContentRepresentation::staticClass(), key,
        [](const platform::Object &o) {
            const auto &rep = static_cast<const KPLContentRepresentation &>(o);
            // The property is registered for the whole representation class, so the object may
            // show content of another type. Its handler then fails the cast, reading gives 0 and
            // writing does nothing.
            auto *handler =
                platform::cachedCast<KPLGroupFrameTypeHandler>(rep.contentTypeHandler());
            return QVariant(
                handler ? handler->groupOutlineAreaOperationOfContentRepresentation(&rep) : 0ull);
        },
        [](platform::Object &o, const QVariant &value) {
            auto &rep = static_cast<KPLContentRepresentation &>(o);
            if (auto *handler =
                    platform::cachedCast<KPLGroupFrameTypeHandler>(rep.contentTypeHandler()))
                handler->setGroupOutlineAreaOperation(value.toULongLong(), &rep);
        });
    // The frame controller forwards to the content representation of its frame under the same key.
    // The key is captured by value because the accessors outlive this initialiser's local
    // variable.
    H::addInspectorProperty(
        KPLFrameController::staticClass(), key,
        [key](const platform::Object &o) {
            const auto frame = static_cast<const KPLFrameController &>(o).shapeRepresentation();
            const auto rep = frame ? frame->contentRepresentation() : nullptr;
            return rep ? rep->valueForKey(key) : QVariant(0ull);
        },
        [key](platform::Object &o, const QVariant &value) {
            const auto frame = static_cast<KPLFrameController &>(o).shapeRepresentation();
            const auto rep = frame ? frame->contentRepresentation() : nullptr;
            H::setPropertyThroughCommand(QVariant(value.toULongLong()), key, rep, rep.get());
        },
        {QStringLiteral("representation.contentRepresentation.groupOutlineAreaOperation")});
    return true;
}();

} // namespace

void KPLGroupFrameTypeHandler::init()
{
    Super::init();
    // A member frame's outline edit reaches the group through its content.
    addContentOperation(
        extendedSelector(QStringLiteral("kplShapeRepresentationEdited:")),
        [](KPLContentTypeHandler &handler, const QVariantList &arguments, KPLContent *content) {
            // A missing argument gives an empty variant and so a null member, which is ignored.
            // The mask is 9, so edit flags of 8 or 12 rebuild the outline, while 2 or 4 alone do
            // not.
            const auto member = platform::cachedPointerCast<KPLShapeRepresentation>(
                arguments.value(0).value<platform::ObjectPtr>());
            if (member && (member->editFlagsForClass(KPLShapeRepresentation::staticClass()) &
                           ShapeEditOutline))
                static_cast<KPLGroupFrameTypeHandler &>(handler).updateOutlineOfContent(content);
            return QVariant();
        });
}

// Reading the bounds also refreshes the stored ones, so this is not a pure getter. They are
// written only when the union differs, which keeps repeated reads from setting the same value
// again.
platform::Rect KPLGroupFrameTypeHandler::boundsOfContent(KPLContent *content,
                                                         KPLContentRepresentation *)
{
    if (!content)
        return {};
    const platform::Rect united = content->unionOfSubRepresentationsBounds();
    if (united != content->bounds())
        content->setBounds(united);
    return united;
}

void KPLGroupFrameTypeHandler::setBoundsOfContent(const platform::Rect &bounds, KPLContent *content,
                                                  KPLContentRepresentation *representation)
{
    // Measured afresh from the members, so the factors below do not depend on a stale stored size.
    // The size tests keep the divisions from meeting zero and refuse negative sizes.
    const platform::Rect current = boundsOfContent(content, representation);
    if (!representation || current.width() <= 0 || current.height() <= 0 || bounds.width() <= 0 ||
        bounds.height() <= 0)
        return;
    // A group of 200 by 100 asked to become 300 by 50 is scaled by 1.5 and 0.5. Only the sizes
    // count here; the position in the requested bounds is not used.
    representation->scaleBy(bounds.width() / current.width(), bounds.height() / current.height(),
                            {0, 0}, KPLTransformMode::Carry);
}

bool KPLGroupFrameTypeHandler::isContentValid(KPLContent *content)
{
    // A group without shape representations counts as invalid, even if it holds
    // sub-representations of other classes.
    return content &&
           content->subRepresentationCountWithClass(&KPLShapeRepresentation::staticClass()) > 0;
}

QORCopySpec KPLGroupFrameTypeHandler::contentCopySpec(QORCopySpec copySpec, KPLContent *)
{
    // Specs 1 and 4 become 3; any other value, such as 2 or 5, passes through unchanged.
    return copySpec == 1 || copySpec == 4 ? 3 : copySpec;
}

bool KPLGroupFrameTypeHandler::setContentData(const QVariant &data, const QString &type,
                                              const QUrl &, KPLContent *content,
                                              platform::Error *error)
{
    QList<platform::ObjectPtr> objects;
    // Kept apart from the list itself, so that an empty list is accepted as success while data of
    // the wrong kind is an error. Both failures return before the content is touched.
    bool haveList = false;
    if (!type.isEmpty()) {
        // The type id is compared exactly: a string, which a variant could convert to bytes, is
        // refused here.
        if (data.typeId() != QMetaType::QByteArray) {
            trackGroupError(QStringLiteral("Content data has to be a kind of NSData"), error);
            return false;
        }
        // Data that does not unarchive to a pasteboard object leaves haveList false and ends in
        // the second error below.
        const auto pasted = platform::cachedPointerCast<VRNPasteboardObject>(
            VRNKeyedUnarchiver::unarchiveObjectWithData(data.toByteArray(), nullptr));
        if (pasted) {
            objects = pasted->objects();
            haveList = true;
        }
    } else if (data.canConvert<QVariantList>()) {
        for (const QVariant &value : data.toList())
            objects.append(value.value<platform::ObjectPtr>());
        haveList = true;
    }
    if (!haveList) {
        trackGroupError(QStringLiteral("Cannot set content data. No representations available!"),
                        error);
        return false;
    }
    // Objects that are null or not shape representations are skipped without an error. Members are
    // added to those already present, not put in their place.
    for (const platform::ObjectPtr &object : objects)
        if (auto shape = platform::cachedPointerCast<KPLShapeRepresentation>(object))
            content->addSubRepresentation(shape);
    // Set once after the loop, when the union covers all the added members.
    content->setBounds(content->unionOfSubRepresentationsBounds());
    return true;
}

void KPLGroupFrameTypeHandler::initContentRepresentation(KPLContentRepresentation *representation,
                                                         KPLContent *content,
                                                         KPLShapeRepresentation *)
{
    // The representation takes a shared pointer, which selfObject supplies for the raw one. The
    // unchecked cast holds because the object is the content itself.
    representation->setContent(std::static_pointer_cast<KPLContent>(content->selfObject()));
}

// ---- Outline operation

quint64 KPLGroupFrameTypeHandler::groupOutlineAreaOperationOfContentRepresentation(
    const KPLContentRepresentation *representation) const
{
    return representation ? representation->attribute(AreaOperationKey).toULongLong() : 0;
}

// Stores the operation, rebuilds the outline and then switches flags. With an operation the group
// shows and clips by its outline while member frames hide theirs; with 0 this is reversed and the
// group's shape stays as last set. Setting the current value again returns early, so flags changed
// elsewhere are not restored that way.
void KPLGroupFrameTypeHandler::setGroupOutlineAreaOperation(
    quint64 operation, KPLContentRepresentation *representation)
{
    if (!representation ||
        operation == groupOutlineAreaOperationOfContentRepresentation(representation))
        return;
    representation->setAttribute(AreaOperationKey, operation);
    auto group =
        platform::cachedPointerCast<KPLShapeRepresentation>(representation->shapeRepresentation());
    if (group)
        updateShapeRepresentation(group.get(), representation, operation);
    constexpr quint64 groupFlags =
        KPLRepresentationOutlineVisible | KPLRepresentationOutlineIsClippingPath;
    if (group)
        group->setRepresentationFlags(operation != 0 ? group->representationFlags() | groupFlags
                                                     : group->representationFlags() & ~groupFlags);
    const auto content = representation->content();
    if (!content)
        return;
    // This covers all member frames, including those with content that take no part in the
    // outline. The mask is widened to 64 bits before inversion, as a narrower unsigned one would
    // clear the upper flags too.
    for (const auto &member :
         content->subRepresentationsOfClass(&KPLFrameRepresentation::staticClass()))
        member->setRepresentationFlags(
            operation != 0
                ? member->representationFlags() & ~quint64(KPLRepresentationOutlineVisible)
                : member->representationFlags() | KPLRepresentationOutlineVisible);
}

// Combines the outlines of the taking members into a new shape for the group frame. Every early
// return leaves the present outline in place, also when no member qualifies or the operation
// yields nothing.
void KPLGroupFrameTypeHandler::updateShapeRepresentation(KPLShapeRepresentation *group,
                                                         KPLContentRepresentation *representation,
                                                         quint64 operation)
{
    const auto content = representation ? representation->content() : nullptr;
    const auto groupShape = group ? group->shape() : nullptr;
    if (operation == 0 || !content || !groupShape || !groupShape->isValid())
        return;
    QList<KPLShapeRepresentationPtr> taking;
    for (const auto &member :
         content->subRepresentationsOfClass(&KPLFrameRepresentation::staticClass())) {
        auto frame = platform::cachedPointerCast<KPLShapeRepresentation>(member);
        const auto shown = frame ? frame->contentRepresentation() : nullptr;
        const auto shownContent = shown ? shown->content() : nullptr;
        // The order of the tests matters, as isEmpty may only be reached with a content at hand.
        // With empty frames A and B and a picture frame C, the list becomes A, B.
        if (frame &&
            (!shown || !shown->contentTypeHandler() || !shownContent || shownContent->isEmpty()))
            taking.append(frame);
    }
    if (taking.isEmpty())
        return;
    auto result =
        KPLShapeRepresentation::resultingShapeForShapeRepresentations(taking, int(operation));
    if (!result)
        return;
    // The first taking frame supplies the transform that places the result, so the list order
    // matters and must match the order handed to the operation. The point transform is carried
    // over from the shape being replaced.
    result->transformUsingAffineTransform(taking.first()->transform());
    result->setPointTransform(groupShape->pointTransform());
    group->setShape(result);
}

void KPLGroupFrameTypeHandler::updateOutlineOfContent(KPLContent *content)
{
    if (!content)
        return;
    // One content may have several representations, each with its own operation and frame, so each
    // is rebuilt separately. A failed cast reads as operation 0 and is skipped.
    for (const KPLObjectPtr &object : content->contentRepresentations()) {
        auto *representation = platform::cachedCast<KPLContentRepresentation>(object.get());
        const quint64 operation = groupOutlineAreaOperationOfContentRepresentation(representation);
        const auto group = representation ? platform::cachedPointerCast<KPLShapeRepresentation>(
                                                representation->shapeRepresentation())
                                          : nullptr;
        if (group && operation != 0)
            updateShapeRepresentation(group.get(), representation, operation);
    }
}

// ---- Members' edits

void KPLGroupFrameTypeHandler::kplContentDidInsertSubRepresentation(KPLContent *content,
                                                                    KPLRepresentation *, qint64)
{
    // The outline is recomputed from the full member list, so neither the new member nor its index
    // is needed.
    updateOutlineOfContent(content);
}

void KPLGroupFrameTypeHandler::kplContentDidRemoveSubRepresentation(KPLContent *content,
                                                                    KPLRepresentation *)
{
    // The rebuild reads the content's current members, so it relies on the removed one having left
    // the list by now.
    updateOutlineOfContent(content);
}

void KPLGroupFrameTypeHandler::kplContentSubRepresentationEdited(KPLContent *content,
                                                                 KPLRepresentation *member)
{
    // Only transform and path bounds edits matter here; outline edits of the member's shape arrive
    // through the operation added in init.
    if (member &&
        (member->editFlagsForClass(KPLRepresentation::staticClass()) & MemberGeometryEdits))
        updateOutlineOfContent(content);
}

// ---- Editing policy

bool KPLGroupFrameTypeHandler::allowShapeEditingOfShapeRepresentationView(KPXAbstractView *view)
{
    auto *group = platform::cachedCast<KPLShapeRepresentation>(representationOfGroupView(view));
    if (!group)
        return false;
    // While an operation is set the outline is derived, and a shape edited by hand would be
    // replaced at the next rebuild. A frame without a content representation reads as 0 and may be
    // edited.
    return groupOutlineAreaOperationOfContentRepresentation(group->contentRepresentation().get()) ==
           0;
}

bool KPLGroupFrameTypeHandler::shouldOpenShapeRepresentationViewForContentEditing(
    KPXAbstractView *view)
{
    // The question has a side effect: the content view inside the frame view is opened as well.
    // The answer is true even if there is no such view.
    if (auto *frameView = platform::cachedCast<KPLShapeRepresentationView>(view))
        if (const auto contentView = frameView->contentRepresentationView())
            contentView->setEditState(KPXEditState::Open);
    return true;
}

bool KPLGroupFrameTypeHandler::shouldOpenContentRepresentationViewForContentEditing(
    KPXAbstractView *view)
{
    // The view must belong to a content representation here, not to the group frame; other views
    // give false.
    auto *representation =
        platform::cachedCast<KPLContentRepresentation>(representationOfGroupView(view));
    const auto content = representation ? representation->content() : nullptr;
    return content && content->isValid();
}
