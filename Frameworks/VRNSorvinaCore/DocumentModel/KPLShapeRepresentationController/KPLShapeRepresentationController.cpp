/*
 * Connects a shape representation in the document with the view that shows it. Property reads go
 * through shapeValue to the representation, and property writes go through setShapeValue as a
 * set-property command. In the other direction, the edit and data-change callbacks read the
 * changed representation and bring the view's bounds, grab points and display up to date. Nothing
 * of the representation is copied here. The state kept is a lazily made store of view models for
 * inspectors, checked against the current outline or style when read. Further queries decide
 * whether content may be replaced or opened, and drawing first drops caches that hold stale
 * shadows.
 */
#include "KPLShapeRepresentationController.h"

#include "KPLShapeRepresentationView.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"
#include "ViewModels/VRNKPLFillStyleViewModel/VRNKPLFillStyleViewModel.h"
#include "ViewModels/VRNKPLLineStyleViewModel/VRNKPLLineStyleViewModel.h"
#include "ViewModels/VRNKPLShadowStyleViewModel/VRNKPLShadowStyleViewModel.h"
#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <algorithm>

namespace {
// The subset of shapeKeys() that gets a setter: 8 of the 14 keys. The class definition below loops
// over shapeKeys(), so a key added here takes effect only if it is listed there as well.
const QStringList writableShapeKeys{QStringLiteral("windingRule"),
                                    QStringLiteral("shape"),
                                    QStringLiteral("contentRepresentation"),
                                    QStringLiteral("lineStyle"),
                                    QStringLiteral("fillStyle"),
                                    QStringLiteral("lineOverprintColor"),
                                    QStringLiteral("fillOverprintColor"),
                                    QStringLiteral("contentOverprintColor")};
} // namespace

PLATFORM_DEFINE_CLASS(KPLShapeRepresentationController, [](platform::Class &c) {
    c.setVersion(1);
    for (const QString &key : KPLShapeRepresentationController::shapeKeys()) {
        // Both accessors capture the key by value, because they outlive the loop in which key is
        // just a reference. The static casts inside them rely on being registered on this class,
        // so the object they receive is one of its instances.
        platform::PropertyAccessor accessor;
        accessor.get = [key](const platform::Object &object) {
            return static_cast<const KPLShapeRepresentationController &>(object).shapeValue(key);
        };
        if (writableShapeKeys.contains(key))
            accessor.set = [key](platform::Object &object, const QVariant &value) {
                static_cast<KPLShapeRepresentationController &>(object).setShapeValue(value, key);
            };
        c.addProperty(key, std::move(accessor));
        c.addKeyPathsAffecting(key, {QStringLiteral("representation.") + key});
    }
    c.addProperty(QStringLiteral("shapeViewModel"),
                  &KPLShapeRepresentationController::shapeViewModel);
    c.addKeyPathsAffecting(QStringLiteral("shapeViewModel"), {QStringLiteral("shape")});
    c.addProperty(QStringLiteral("fillStyleViewModel"),
                  &KPLShapeRepresentationController::fillStyleViewModel);
    c.addKeyPathsAffecting(QStringLiteral("fillStyleViewModel"), {QStringLiteral("fillStyle")});
    c.addProperty(QStringLiteral("lineStyleViewModel"),
                  &KPLShapeRepresentationController::lineStyleViewModel);
    c.addKeyPathsAffecting(QStringLiteral("lineStyleViewModel"), {QStringLiteral("lineStyle")});
    c.addProperty(QStringLiteral("shadowStyleViewModel"),
                  &KPLShapeRepresentationController::shadowStyleViewModel);
    c.addKeyPathsAffecting(QStringLiteral("shadowStyleViewModel"), {QStringLiteral("shadowStyle")});
})

KPLShapeRepresentationController::ViewModels &KPLShapeRepresentationController::viewModels() const
{
    // Made on demand from const getters, which is why the member is mutable. Once made, the store
    // stays for the controller's lifetime, so references into it remain valid.
    if (!m_viewModels)
        m_viewModels = std::make_unique<ViewModels>();
    return *m_viewModels;
}

std::shared_ptr<VRNKPLFillStyleViewModel>
KPLShapeRepresentationController::fillStyleViewModel() const
{
    // The static cast holds because the entry under this name is filled by the factory below and
    // by no other. Sharing one map key between two kinds of style would make the cast wrong. The
    // first access inserts an empty entry, and std::map keeps references to the other entries
    // valid.
    return std::static_pointer_cast<VRNKPLFillStyleViewModel>(
        viewModels().styles[QStringLiteral("fillStyleViewModel")].get(
            *this, QStringLiteral("fillStyleViewModel"),
            [this] { return platform::objectFromVariant(shapeValue(QStringLiteral("fillStyle"))); },
            [](const platform::ObjectPtr &style) -> std::shared_ptr<VRNViewModel> {
                // The dynamic cast turns an object that is not a generic style into null, so the
                // factory may be called with null and has to accept it.
                return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLFillStyleViewModel>(
                    std::dynamic_pointer_cast<KPLGenericStyle>(style));
            }));
}

std::shared_ptr<VRNKPLLineStyleViewModel>
KPLShapeRepresentationController::lineStyleViewModel() const
{
    return std::static_pointer_cast<VRNKPLLineStyleViewModel>(
        viewModels().styles[QStringLiteral("lineStyleViewModel")].get(
            *this, QStringLiteral("lineStyleViewModel"),
            [this] { return platform::objectFromVariant(shapeValue(QStringLiteral("lineStyle"))); },
            [](const platform::ObjectPtr &style) -> std::shared_ptr<VRNViewModel> {
                return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLLineStyleViewModel>(
                    std::dynamic_pointer_cast<KPLGenericStyle>(style));
            }));
}

std::shared_ptr<VRNKPLShadowStyleViewModel>
KPLShapeRepresentationController::shadowStyleViewModel() const
{
    return std::static_pointer_cast<VRNKPLShadowStyleViewModel>(
        viewModels().styles[QStringLiteral("shadowStyleViewModel")].get(
            *this, QStringLiteral("shadowStyleViewModel"),
            [this] {
                return platform::objectFromVariant(shapeValue(QStringLiteral("shadowStyle")));
            },
            [](const platform::ObjectPtr &style) -> std::shared_ptr<VRNViewModel> {
                return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLShadowStyleViewModel>(
                    std::dynamic_pointer_cast<KPLGenericStyle>(style));
            }));
}

// Answers from the type alone, before any new content exists. The cases run from most to least
// permissive: nothing to replace, then a pipeable content whose pipes are hardly shared, then a
// matching type.
bool KPLShapeRepresentationController::canReplaceContentWithContentType(
    const std::shared_ptr<KPLContentType> &type) const
{
    // The representation's rule (KPLShapeRepresentation::canReplaceContentWithContent)
    // for a content of the type.
    const auto representation = shapeRepresentation();
    const auto contentRepresentation =
        representation ? representation->contentRepresentation() : nullptr;
    const auto content = contentRepresentation ? contentRepresentation->content() : nullptr;
    if (!content || content->isEmpty())
        return true;
    if (content->isPipeable()) {
        const auto pipes = content->contentPipes();
        // Passes when no pipe is shown by more than one frame. Pipes with counts 1 and 1 pass.
        // Counts 1 and 2 do not, and the decision falls through to the type comparison. A content
        // without pipes passes too, since all_of is true for an empty range.
        if (std::all_of(pipes.begin(), pipes.end(), [](const KPLObjectPtr &pipe) {
                return static_cast<KPLContentPipe &>(*pipe).countOfPipedContentRepresentations() <=
                       1;
            }))
            return true;
    }
    const auto own = content->contentType();
    // Types are compared by identifier, so two type objects with the same identifier count as
    // equal. A null type on either side gives false.
    return type && own && type->typeIdentifier() == own->typeIdentifier();
}

bool KPLShapeRepresentationController::canReplaceContentWithContentOfType(
    const QString &uti, const std::shared_ptr<KPLDoc> &documentModel) const
{
    PLATFORM_ASSERT(!uti.isNull(), QStringLiteral("aUTI != nil"));
    PLATFORM_ASSERT(documentModel, QStringLiteral("documentModel != nil"));
    const auto registry = documentModel->contentTypeRegistry();
    const auto type = registry ? registry->contentTypeForUTI(uti) : nullptr;
    // The test of type has to come first: for a frame without content,
    // canReplaceContentWithContentType answers true before it looks at its argument, so an unknown
    // type would be accepted there. The URL and pasteboard variants need the same guard.
    return type && canReplaceContentWithContentType(type);
}

bool KPLShapeRepresentationController::canReplaceContentWithFileAtURL(
    const QUrl &url, const std::shared_ptr<KPLDoc> &documentModel) const
{
    PLATFORM_ASSERT(!url.isEmpty(), QStringLiteral("aURL != nil"));
    PLATFORM_ASSERT(documentModel, QStringLiteral("documentModel != nil"));
    const auto registry = documentModel->contentTypeRegistry();
    const auto type = registry ? registry->contentTypeForURL(url) : nullptr;
    return type && canReplaceContentWithContentType(type);
}

bool KPLShapeRepresentationController::canReplaceContentUsingPasteboard(
    const platform::Pasteboard &pasteboard, const std::shared_ptr<KPLDoc> &documentModel) const
{
    PLATFORM_ASSERT(documentModel, QStringLiteral("documentModel != nil"));
    const auto registry = documentModel->contentTypeRegistry();
    const auto type = registry ? registry->contentTypeForPasteboard(pasteboard) : nullptr;
    return type && canReplaceContentWithContentType(type);
}

// With a real content at hand, the registry is not consulted and the representation applies its
// own rule. Without a representation the answer is false.
bool KPLShapeRepresentationController::canReplaceContentWithContent(
    const std::shared_ptr<KPLContent> &content, const std::shared_ptr<KPLDoc> &documentModel) const
{
    PLATFORM_ASSERT(content, QStringLiteral("otherContent != nil"));
    PLATFORM_ASSERT(documentModel, QStringLiteral("documentModel != nil"));
    const auto representation = shapeRepresentation();
    return representation && representation->canReplaceContentWithContent(content);
}

const QStringList &KPLShapeRepresentationController::shapeKeys()
{
    // Built at the first call, so the list is ready whenever the class definition asks for it,
    // whatever the order of static initialisation between files.
    static const QStringList keys{QStringLiteral("isRectangular"),
                                  QStringLiteral("windingRule"),
                                  QStringLiteral("shape"),
                                  QStringLiteral("contentRepresentation"),
                                  QStringLiteral("hasPipeableContent"),
                                  QStringLiteral("contentType"),
                                  QStringLiteral("contentTypeHandler"),
                                  QStringLiteral("lineStyle"),
                                  QStringLiteral("fillStyle"),
                                  QStringLiteral("shadowStyle"),
                                  QStringLiteral("lineOverprintColor"),
                                  QStringLiteral("fillOverprintColor"),
                                  QStringLiteral("contentOverprintColor"),
                                  QStringLiteral("isEmpty")};
    return keys;
}

QString KPLShapeRepresentationController::viewClassName() const
{
    return KPLShapeRepresentationView::staticClass().name();
}

std::shared_ptr<KPLShapeRepresentation>
KPLShapeRepresentationController::shapeRepresentation() const
{
    // Null when there is no matching controlled object, so callers test the result before using
    // it.
    return platform::cachedPointerCast<KPLShapeRepresentation>(controlledObject());
}

KPLShapeRepresentationView *KPLShapeRepresentationController::shapeView() const
{
    return platform::cachedCast<KPLShapeRepresentationView>(view().get());
}

std::shared_ptr<VRNKPLVectorShapeViewModel> KPLShapeRepresentationController::shapeViewModel() const
{
    const auto representation = shapeRepresentation();
    const std::shared_ptr<KPLVectorShape> shape =
        representation ? representation->shape() : nullptr;
    if (!shape) {
        // Without an outline the cached view model is released. The member is tested directly
        // because viewModels() would create the store just to clear it.
        if (m_viewModels)
            m_viewModels->shape = {};
        return nullptr;
    }
    ShapeViewModelCache &cache = viewModels().shape;
    // The outline is compared through a locked weak pointer, so a new shape at a freed one's
    // address does not match. Creator name and identifier are compared as well, because the same
    // shape object can be given another creator or another identifier, which may call for a
    // different view model.
    if (cache.viewModel && cache.shape.lock() == shape &&
        cache.creatorClassName == shape->creatorClassName() &&
        cache.shapeIdentifier == shape->shapeIdentifier())
        return cache.viewModel;
    std::shared_ptr<VRNKPLVectorShapeViewModel> viewModel;
    // The creator is asked only for a shape it manages. If it returns null or a view model of
    // another class, the cast gives null and the plain vector shape view model is used instead.
    if (KPLVectorShapeCreatorProtocol *creator =
            shape->isManagedByCreator() ? shape->creator() : nullptr)
        viewModel = std::dynamic_pointer_cast<VRNKPLVectorShapeViewModel>(
            creator->vectorShapeViewModelForShape(*shape));
    if (!viewModel)
        viewModel = VRNKPLVectorShapeViewModel::viewModelForVectorShape(shape);
    // The values follow the declaration order of ShapeViewModelCache: outline, creator name,
    // identifier, view model. Reordering the struct's fields means changing this line too.
    cache = {shape, shape->creatorClassName(), shape->shapeIdentifier(), viewModel};
    return viewModel;
}

QVariant KPLShapeRepresentationController::shapeValue(const QString &key) const
{
    // Without a representation the result is an invalid QVariant, which the style view model
    // getters pass on to objectFromVariant.
    const auto shape = shapeRepresentation();
    return shape ? shape->valueForKey(key) : QVariant();
}

void KPLShapeRepresentationController::setShapeValue(const QVariant &value, const QString &key)
{
    const auto shape = shapeRepresentation();
    if (!shape)
        return;
    platform::Error error;
    if (!VRNSetPropertyCmd::processSetPropertyCmdWithValue(value, key, shape, &error))
        platform::log(QStringLiteral("Could not set property %1 of %2. Error:%3")
                          .arg(key, shape->description(), error.localizedDescription()));
}

bool KPLShapeRepresentationController::hasContent() const
{
    const auto shape = shapeRepresentation();
    return shape && shape->hasContent();
}

bool KPLShapeRepresentationController::hasValidContent() const
{
    const auto shape = shapeRepresentation();
    return shape && shape->hasValidContent();
}

bool KPLShapeRepresentationController::shouldOpenForContentEditing() const
{
    const auto shape = shapeRepresentation();
    // A protected shape, or a missing one, is refused before any handler is asked.
    if (!shape || shape->isProtected())
        return false;
    // The handler is reached through what is on screen: shape view, content view, its controller,
    // then the content representation. A missing link leaves the handler null, and opening is then
    // allowed. Where a handler is found, the view passed to it cannot be null.
    KPLShapeRepresentationView *shown = shapeView();
    const auto contentView = shown ? shown->contentRepresentationView() : nullptr;
    auto *contentController =
        contentView ? platform::cachedCast<KPLRepresentationController>(contentView->controller())
                    : nullptr;
    const auto representation = contentController
                                    ? platform::cachedPointerCast<KPLContentRepresentation>(
                                          contentController->representation())
                                    : nullptr;
    KPLContentTypeHandler *handler =
        representation ? representation->contentTypeHandler() : nullptr;
    if (!handler)
        return true;
    return handler->shouldOpenShapeRepresentationViewForContentEditing(shown);
}

void KPLShapeRepresentationController::kplShapeRepresentationEdited(KPLObject *object)
{
    const auto shown = view();
    auto *shape = platform::cachedCast<KPLShapeRepresentation>(object);
    if (!shown || !shape)
        return;
    // The flags are a bit mask, so one call can report several edits. With 9 (1 + 8), both the
    // outline and the outline path branches run, and synchronise is called twice.
    const quint64 flags = shape->editFlagsForClass(KPLShapeRepresentation::staticClass());
    // Display is requested on both sides of the geometry change: here while the view still has its
    // old bounds, and at the end with the new ones.
    shown->setNeedsDisplay();
    if ((flags & KPLShapeRepresentationEditContent) && shown->isSelected())
        shown->contentDidChange();
    const auto synchronise = [&] {
        // An outline can change while its bounds stay the same, for example a rectangle replaced
        // by an ellipse of equal size. Setting equal bounds would not express that edit, so it is
        // flagged and processed explicitly.
        if (shown->pathBounds() == shape->pathBounds()) {
            shown->addEditFlag(2, KPXAbstractView::staticClass());
            if (shown->shouldProcessEditing())
                shown->processEditing();
        } else {
            shown->setPathBounds(shape->pathBounds());
        }
        shown->currentGeometryDidChange();
    };
    if (flags & KPLShapeRepresentationEditOutline)
        synchronise();
    if (flags & KPLShapeRepresentationEditOutlinePath) {
        // Flagged here as well because synchronise adds this flag only when the bounds are equal.
        // Both flags must be set before synchronise, which may process the view's pending edits.
        shown->addEditFlag(2, KPXAbstractView::staticClass());
        const auto outline = shape->shape();
        if ((shown->editStateOptions() & 2) && outline && !outline->isManagedByCreator())
            shown->addEditFlag(16, KPXAbstractView::staticClass());
        synchronise();
    }
    if (flags & (KPLShapeRepresentationEditLineOverprint | KPLShapeRepresentationEditFillOverprint |
                 KPLShapeRepresentationEditContentOverprint))
        shown->selectionDidChange();
    shown->setNeedsDisplay();
}

void KPLShapeRepresentationController::kplObjectDataChangedFrom(KPLObject *object,
                                                                const platform::ObjectPtr &oldData,
                                                                const platform::ObjectPtr &newData)
{
    // The base class handles the change first. The view is then updated from the shape itself, not
    // from oldData or newData.
    Super::kplObjectDataChangedFrom(object, oldData, newData);
    const auto shown = view();
    auto *shape = platform::cachedCast<KPLShapeRepresentation>(object);
    if (!shown || !shape)
        return;
    shown->setNeedsDisplay();
    // The bounds are set before the grab points are recreated and updated, so those steps run with
    // the view already at the new outline's bounds.
    shown->setPathBounds(shape->pathBounds());
    shown->recreateGrabpoints();
    shown->updateGrabpoints();
    shown->invalidateOversizes();
    shown->setNeedsDisplay();
    shown->selectionDidChange();
    shown->currentGeometryDidChange();
}

void KPLShapeRepresentationController::drawRect(const platform::Rect &rect, quint64 flags,
                                                int phase, KPXAbstractView *view)
{
    auto *shown = platform::cachedCast<KPLShapeRepresentationView>(view);
    if (!shown) {
        platform::log(QStringLiteral("Warning: cannot draw shape. No view specified."));
        return;
    }
    // The caches are dropped before the base class draws, so this pass cannot reuse a stale
    // shadow. The view's mark is cleared after drawing, and later passes keep their caches until
    // it is set again.
    if (shown->hasInvalidShadows()) {
        if (const auto shape = shapeRepresentation())
            shape->invalidateAllCaches(); // the cached shadow images among them
    }
    Super::drawRect(rect, flags, phase, view);
    shown->setHasInvalidShadows(false);
}
