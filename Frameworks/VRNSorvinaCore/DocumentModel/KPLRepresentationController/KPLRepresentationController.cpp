/*
 * Stands between a representation and the view that shows it. Changes reported by the
 * representation arrive in the kplRepresentation callbacks and are written into the view, while
 * flag changes made on the view travel back to the model through one shared table of flag pairs.
 * Property access by key reads straight from the representation but writes through a command. A
 * locked controller ignores edits and view flag changes, which lets a view stand still while its
 * representation moves. Without a view the representation's callbacks do nothing; without a
 * representation recalcBoundsOversize raises.
 */
#include "KPLRepresentationController.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLGroupFrameTypeHandler/KPLGroupFrameTypeHandler.h"
#include "DocumentModel/KPLObjectType/KPLObjectType.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKit/VRNContext/VRNContext.h"
#include "AppKitExtensions/BezierPathDrawing.h"

#include "Geometry/BezierPath.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "Runtime/ObjectCast.h"

#include <utility>

PLATFORM_DEFINE_CLASS(KPLRepresentationController, [](platform::Class &c) {
    c.addProperty(QStringLiteral("representation"), &KPLRepresentationController::representation);
    c.addProperty(QStringLiteral("representationControllerFlags"),
                  &KPLRepresentationController::representationControllerFlags,
                  &KPLRepresentationController::setRepresentationControllerFlags);
    // One loop registers the whole pass-through list, so a key added to passThroughKeys() becomes
    // a property without further code here. The lambdas capture the key by value because they
    // outlive the loop.
    for (const QString &key : KPLRepresentationController::passThroughKeys()) {
        platform::PropertyAccessor accessor;
        accessor.get = [key](const platform::Object &object) {
            return static_cast<const KPLRepresentationController &>(object).passThroughValue(key);
        };
        accessor.set = [key](platform::Object &object, const QVariant &value) {
            static_cast<KPLRepresentationController &>(object).setPassThroughValue(value, key);
        };
        c.addProperty(key, std::move(accessor));
        // Makes a key such as "hidden" depend on "representation.hidden", so that observers of the
        // controller hear of a change made on the representation itself.
        c.addKeyPathsAffecting(key, {QStringLiteral("representation.") + key});
    }
})
namespace {

// (representation flag, view flag)
constexpr std::pair<quint64, quint64> MirroredFlags[] = {
    {KPLRepresentationHidden, KPXViewHidden},
    {KPLRepresentationProtected, KPXViewProtected},
    {KPLRepresentationProportional, KPXViewProportional},
    {KPLRepresentationOutlineIsClippingPath, KPXViewClipToPathBounds},
    {KPLRepresentationNonprinting, KPXViewNonprinting},
};

} // namespace

// A flag without a pair in the table is dropped from the result. A new pair also needs its bits in
// KPLViewSideMirroredFlags and KPLRepresentationSideMirroredFlags: the setters clear old state
// with those masks, and a bit outside them could be switched on but never off again.
quint64 convertFlagsFromRepresentationToView(quint64 representationFlags)
{
    quint64 result = 0;
    for (const auto &[model, view] : MirroredFlags)
        if (representationFlags & model)
            result |= view;
    return result;
}

quint64 convertFlagsFromViewToRepresentation(quint64 viewFlags)
{
    quint64 result = 0;
    for (const auto &[model, view] : MirroredFlags)
        if (viewFlags & view)
            result |= model;
    return result;
}

QString KPLRepresentationController::viewClassName() const
{
    return KPLRepresentationView::staticClass().name();
}

void KPLRepresentationController::initForRepresentation(
    const std::shared_ptr<KPLRepresentation> &representation)
{
    initWithControlledObject(representation);
    // Assigned directly, so no key-value notification goes out during set-up. Bit 1 starts on:
    // subviews follow inserted and removed sub-representations from the first moment.
    m_flags = 1;
    setSelectable(true);
}

std::shared_ptr<KPLRepresentation> KPLRepresentationController::representation() const
{
    // Straight from the controlled object by its registered class: drawing
    // asks for it several times per view.
    return platform::objectCast<KPLRepresentation>(data());
}

namespace {

// The controlled representation without taking a share of it, for calls
// that pass straight on to it while the controller holds it.
KPLRepresentation *heldRepresentation(const KPLRepresentationController &controller)
{
    // The pointer is borrowed from the controlled object and must not be kept beyond the call it
    // is fetched for.
    return platform::objectCast<KPLRepresentation>(controller.data().get());
}

} // namespace

void KPLRepresentationController::setRepresentationControllerFlags(quint64 flags)
{
    if (flags == m_flags)
        return;
    const QString key = QStringLiteral("representationControllerFlags");
    willChangeValueForKey(key);
    m_flags = flags;
    didChangeValueForKey(key);
}

void KPLRepresentationController::changeRepresentationControllerFlag(quint64 flag, bool state)
{
    if (flag == 0)
        return;
    // The two tests differ on purpose for masks of several bits: setting acts when at least one
    // bit is missing, clearing when at least one is present. With flags 1, setting 3 gives 3, and
    // clearing 3 gives 0. A mask of 0 was turned away above.
    if (state && (m_flags & flag) != flag)
        setRepresentationControllerFlags(m_flags | flag);
    else if (!state && (m_flags & flag))
        setRepresentationControllerFlags(m_flags & ~flag);
}

std::shared_ptr<KPLObjectType> KPLRepresentationController::typeOfRepresentedData() const
{
    const KPLRepresentation *model = heldRepresentation(*this);
    return model ? model->typeOfRepresentedData() : nullptr;
}

KPLObjectTypeHandler *KPLRepresentationController::typeHandlerOfRepresentedData() const
{
    const auto type = typeOfRepresentedData();
    return type ? type->typeHandler() : nullptr;
}

// ---- Pass-through properties

const QStringList &KPLRepresentationController::passThroughKeys()
{
    static const QStringList keys = {QStringLiteral("transformPrefix"),
                                     QStringLiteral("shadowVisiblyState"),
                                     QStringLiteral("outlineVisiblyState"),
                                     QStringLiteral("interiorVisiblyState"),
                                     QStringLiteral("outlineIsClippingPathState"),
                                     QStringLiteral("hidden"),
                                     QStringLiteral("shadowStyle"),
                                     QStringLiteral("blendMode"),
                                     QStringLiteral("alpha"),
                                     QStringLiteral("nonprinting"),
                                     QStringLiteral("isProtected"),
                                     QStringLiteral("proportional"),
                                     QStringLiteral("representationFlags")};
    return keys;
}

QVariant KPLRepresentationController::passThroughValue(const QString &key) const
{
    const auto model = representation();
    // Without a representation the variant is empty, so the typed getters below fall back to its
    // conversions: false for isHidden, 0 for alpha, blendMode and representationFlags.
    return model ? model->valueForKey(key) : QVariant();
}

void KPLRepresentationController::setPassThroughValue(const QVariant &value, const QString &key)
{
    const auto model = representation();
    if (!model)
        return;
    platform::Error error;
    // The value is handed to the command under the same key that the getter reads. The setter
    // returns nothing, so the log is the one place where a failed command shows.
    if (!VRNSetPropertyCmd::processSetPropertyCmdWithValue(value, key, model, &error))
        platform::log(QStringLiteral("Could not set property %1 of %2. Error:%3")
                          .arg(key, model->description(), error.localizedDescription()));
}

VRNTransformPrefixPtr KPLRepresentationController::transformPrefix() const
{
    return platform::objectFromVariant<VRNTransformPrefix>(
        passThroughValue(QStringLiteral("transformPrefix")));
}

void KPLRepresentationController::setTransformPrefix(const VRNTransformPrefixPtr &prefix)
{
    setPassThroughValue(platform::toVariant(prefix), QStringLiteral("transformPrefix"));
}

bool KPLRepresentationController::isHidden() const
{
    return passThroughValue(QStringLiteral("hidden")).toBool();
}

void KPLRepresentationController::setHidden(bool hidden)
{
    setPassThroughValue(hidden, QStringLiteral("hidden"));
}

double KPLRepresentationController::alpha() const
{
    return passThroughValue(QStringLiteral("alpha")).toDouble();
}

void KPLRepresentationController::setAlpha(double alpha)
{
    setPassThroughValue(alpha, QStringLiteral("alpha"));
}

qint64 KPLRepresentationController::blendMode() const
{
    return passThroughValue(QStringLiteral("blendMode")).toLongLong();
}

void KPLRepresentationController::setBlendMode(qint64 mode)
{
    setPassThroughValue(mode, QStringLiteral("blendMode"));
}

quint64 KPLRepresentationController::representationFlags() const
{
    return passThroughValue(QStringLiteral("representationFlags")).toULongLong();
}

void KPLRepresentationController::setRepresentationFlags(quint64 flags)
{
    setPassThroughValue(flags, QStringLiteral("representationFlags"));
}

namespace {
// The view that a live MadeViewScope names, until its first transfer.
thread_local const KPXAbstractView *madeView = nullptr;
} // namespace

// Scopes may nest: each remembers the view named before it and puts it back at its end. The name
// is kept per thread, so a view being made on one thread does not affect transfers on another.
KPLRepresentationController::MadeViewScope::MadeViewScope(const KPXAbstractView &view)
    : m_outer(std::exchange(madeView, &view))
{
}

KPLRepresentationController::MadeViewScope::~MadeViewScope()
{
    madeView = m_outer;
}

void KPLRepresentationController::transferValuesToView()
{
    const auto model = representation();
    const auto shown = view();
    if (!model || !shown)
        return;
    // Bounds, transform and flags go over inside one view edit, so the view takes them together
    // and not as three separate changes.
    shown->beginEditingWithoutNeedingDisplay(true);
    // The name is cleared as soon as it is used. A second transfer to the same view inside the
    // same scope therefore takes the other branch and reads the path bounds afresh.
    if (madeView == shown.get())
        madeView = nullptr; // made with these path bounds a moment ago
    else
        shown->setPathBounds(model->pathBounds());
    shown->setTransformPrefix(model->transformPrefix());
    representationFlagsSetTo(model->representationFlags());
    shown->endEditing();
}

namespace {

// Spreads, their layers and groups hold frames, and never cut those frames
// at their own outline: a sheet cuts what it shows (its work area on screen,
// the paper or the bleed in print), and a group shows its members' strokes,
// shadows and effects whole, beyond the members' outlines.
bool holdsFrames(const KPLRepresentation &model)
{
    // Works from the kind of the object: a representation that is not a content representation
    // holds no frames by this test, page containers and their layers do, and other contents count
    // when their type handler is the group one.
    const auto *shown = platform::cachedCast<const KPLContentRepresentation>(&model);
    if (!shown)
        return false;
    if (platform::cachedCast<const KPLPageContainerRepresentation>(shown) ||
        platform::cachedCast<const KPLPageContainerLayerRepresentation>(shown))
        return true;
    return platform::cachedCast<KPLGroupFrameTypeHandler>(shown->contentTypeHandler()) != nullptr;
}

} // namespace

void KPLRepresentationController::representationFlagsSetTo(quint64 flags)
{
    const auto shown = view();
    if (!shown)
        return;
    // The clipping bit is removed from the local copy of the flags alone. The representation keeps
    // its own flag, and only the view is told not to clip.
    if (const auto model = representation(); model && holdsFrames(*model))
        flags &= ~quint64(KPLRepresentationOutlineIsClippingPath);
    // Clears the mirrored bits of the view before adding the translated ones, so that a flag
    // switched off in the model goes off in the view too, while view flags outside the mask keep
    // their state.
    shown->setViewFlagsFromModel((shown->viewFlags() & ~KPLViewSideMirroredFlags) |
                                 convertFlagsFromRepresentationToView(flags));
}

void KPLRepresentationController::kplRepresentationEdited(KPLObject *object)
{
    const auto shown = view();
    auto *model = platform::cachedCast<KPLRepresentation>(object);
    // The lock test is what holds a drag's ghost still: the grabpoint controller locks the ghost's
    // controller, and the edits made during the drag then pass it by.
    if (!shown || !model || isLocked())
        return;
    // These are the edit flags recorded for the KPLRepresentation class, and each one decides
    // which part of the view is brought up to date. The last branch covers edits that touch none
    // of bounds, transform or flags, such as one made in a subclass.
    const quint64 f = model->editFlagsForClass(KPLRepresentation::staticClass());
    shown->beginEditingWithoutNeedingDisplay(f & KPLRepresentationEditWithoutDisplay);
    // The view's edit asks for one redisplay of where it was and where it is.
    shown->invalidateBoundsOversize();
    if (f & KPLRepresentationEditPathBounds)
        shown->setPathBounds(model->pathBounds());
    if (f & KPLRepresentationEditTransform)
        shown->setTransformPrefix(model->transformPrefix());
    if (f & KPLRepresentationEditFlags)
        representationFlagsSetTo(model->representationFlags());
    if (!(f & (KPLRepresentationEditPathBounds | KPLRepresentationEditTransform |
               KPLRepresentationEditFlags)))
        shown->addEditFlag(0x40, KPXAbstractView::staticClass()); // redisplay as it stands
    shown->endEditing();
    // Inspectors show the selection's geometry: an undo, a redo or a typed
    // value moves or turns it as much as a drag does.
    if ((f & (KPLRepresentationEditPathBounds | KPLRepresentationEditTransform)) &&
        shown->isSelected())
        shown->currentGeometryDidChange();
}

void KPLRepresentationController::kplRepresentationDidChange(KPLObject *)
{
    if (const auto shown = view()) {
        shown->invalidateBoundsOversize();
        shown->setNeedsDisplay();
    }
}

void KPLRepresentationController::kplRepresentationDidChangeInRect(KPLObject *,
                                                                   const platform::Rect &rect)
{
    if (const auto shown = view()) {
        shown->invalidateBoundsOversize();
        shown->setNeedsDisplayInRect(rect);
    }
}

void KPLRepresentationController::kplRepresentationDataChanged(KPLObject *, KPLObject *data)
{
    const auto shown = view();
    if (!shown)
        return;
    // A style (a shadow among them) may change the drawn extent: redraw
    // where it was and where it is, in one request.
    if (platform::cachedCast<KPLGenericStyle>(data)) {
        // The old extent has to be read before the invalidation, since the later call works it out
        // anew. If a shadow is shortened so that the drawn width falls from 120 to 105, the union
        // still covers 120 and the old edge is erased.
        const platform::Rect before = shown->editOversize();
        shown->invalidateBoundsOversize();
        shown->setNeedsDisplayInRect(before.united(shown->editOversize()));
        return;
    }
    shown->invalidateBoundsOversize();
    shown->setNeedsDisplay();
}

void KPLRepresentationController::kplRepresentationDidInsertSubRepresentation(
    KPLObject *, KPLObject *subRepresentation, qint64 index)
{
    const auto shown = view();
    auto *sub = platform::cachedCast<KPLRepresentation>(subRepresentation);
    // With bit 1 off nothing is inserted here. The grabpoint controller switches it off while it
    // carries a view to another container by hand, as the same object would otherwise get a second
    // view.
    if (!(m_flags & 1) || !shown || !sub || !shown->documentView())
        return;
    if (const auto tree = sub->createViewTreeForDocumentView(nullptr)) {
        // The subview goes where its representation sits among the others.
        qint64 position = 0;
        // Counts only the representations that stand before the new one, because other objects in
        // the list have no subview. In a list of a non-representation, A and the new object the
        // position is 1, although the list index is 2. The clamp to count() keeps the insertion
        // inside the present subviews.
        for (const KPLObjectPtr &object : representation()->objects()) {
            if (object.get() == subRepresentation)
                break;
            if (platform::cachedCast<KPLRepresentation>(object.get()))
                ++position;
        }
        Q_UNUSED(index);
        shown->insertSubview(tree, std::min<qint64>(position, shown->count()));
        shown->invalidateBoundsOversize();
        shown->setNeedsGrabpointRecreation(true);
        tree->setNeedsDisplay();
    }
}

void KPLRepresentationController::kplRepresentationDidRemoveSubRepresentation(
    KPLObject *, KPLObject *subRepresentation)
{
    const auto shown = view();
    if (!(m_flags & 1) || !shown)
        return;
    // Subviews are matched by the object their controller holds, not by position, and the loop
    // runs on after a match. Each is marked for redisplay before it is taken out, while it still
    // has a place to redraw.
    for (const KPXAbstractViewPtr &sub : shown->subviews()) {
        auto *owner = platform::cachedCast<KPLController>(sub->data().get());
        if (owner && owner->controlledObject().get() == subRepresentation) {
            sub->setNeedsDisplay();
            sub->removeFromSuperview();
        }
    }
    shown->invalidateBoundsOversize();
    shown->setNeedsGrabpointRecreation(true);
    shown->setNeedsDisplay();
}

void KPLRepresentationController::viewFlagChangedToState(KPXAbstractView *, quint64 viewFlag,
                                                         bool state)
{
    if (isLocked())
        return;
    if (const auto model = representation()) {
        // A view flag that is not mirrored converts to 0 and is left alone, so purely view-side
        // state never reaches the model.
        if (const quint64 flag = convertFlagsFromViewToRepresentation(viewFlag))
            model->changeRepresentationFlag(flag, state);
    }
}

void KPLRepresentationController::viewFlagsSetTo(KPXAbstractView *, quint64 viewFlags)
{
    if (isLocked())
        return;
    // Replaces the five mirrored bits and keeps the others. With model flags 0x24D1 and view flags
    // 0, the result is 0x1.
    if (const auto model = representation())
        model->setRepresentationFlags(
            (model->representationFlags() & ~KPLRepresentationSideMirroredFlags) |
            convertFlagsFromViewToRepresentation(viewFlags));
}

void KPLRepresentationController::drawRect(const platform::Rect &rect, quint64 flags, int phase,
                                           KPXAbstractView *shown)
{
    if (KPLRepresentation *model = heldRepresentation(*this))
        model->drawRect(rect, flags, phase, shown);
}

std::optional<platform::Rect> KPLRepresentationController::recalcBoundsOversize() const
{
    if (const auto model = representation())
        return model->boundsOversize();
    // An extent cannot be made up for a missing model, so the call ends in an exception rather
    // than in an empty optional.
    platform::raise(
        QStringLiteral("recalcBoundsOversize() error"),
        QStringLiteral("Cannot get bounds oversize, because representation is missing!"));
}

void KPLRepresentationController::displayWillBegin(quint64 flags, int phase, KPXAbstractView *shown)
{
    if (KPLRepresentation *model = heldRepresentation(*this))
        model->displayWillBegin(flags, phase, shown);
}

void KPLRepresentationController::displayDidEnd(quint64 flags, int phase, KPXAbstractView *shown)
{
    if (KPLRepresentation *model = heldRepresentation(*this))
        model->displayDidEnd(flags, phase, shown);
}

void KPLRepresentationController::addClip()
{
    if (const auto model = representation())
        model->addClip();
}
