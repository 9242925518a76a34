#include "KPLRepresentationController.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

#include "AppKit/VRNContext/VRNContext.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(KPLRepresentationController, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(KPLRepresentationView, [](platform::Class &c) { c.setVersion(1); })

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
    m_flags = 1;
    setSelectable(true);
}

std::shared_ptr<KPLRepresentation> KPLRepresentationController::representation() const
{
    return std::dynamic_pointer_cast<KPLRepresentation>(controlledObject());
}

void KPLRepresentationController::transferValuesToView()
{
    const auto model = representation();
    const auto shown = view();
    if (!model || !shown)
        return;
    shown->beginEditingWithoutNeedingDisplay(true);
    shown->setPathBounds(model->pathBounds());
    shown->setTransformPrefix(model->transformPrefix());
    representationFlagsSetTo(model->representationFlags());
    shown->endEditing();
}

void KPLRepresentationController::representationFlagsSetTo(quint64 flags)
{
    if (const auto shown = view())
        shown->setViewFlagsFromModel((shown->viewFlags() & ~KPLViewSideMirroredFlags) |
                                     convertFlagsFromRepresentationToView(flags));
}

void KPLRepresentationController::kplRepresentationEdited(KPLObject *object)
{
    const auto shown = view();
    auto *model = dynamic_cast<KPLRepresentation *>(object);
    if (!shown || !model || isLocked())
        return;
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

void KPLRepresentationController::kplRepresentationDataChanged(KPLObject *, KPLObject *)
{
    if (const auto shown = view()) {
        const platform::Rect before = shown->editOversize();
        shown->invalidateBoundsOversize();
        shown->setNeedsDisplayInRect(before);
        shown->setNeedsDisplay();
    }
}

void KPLRepresentationController::kplRepresentationDidInsertSubRepresentation(
    KPLObject *, KPLObject *subRepresentation, qint64 index)
{
    const auto shown = view();
    auto *sub = dynamic_cast<KPLRepresentation *>(subRepresentation);
    if (!(m_flags & 1) || !shown || !sub || !shown->documentView())
        return;
    if (const auto tree = sub->createViewTreeForDocumentView(nullptr)) {
        // The subview goes where its representation sits among the others.
        qint64 position = 0;
        for (const KPLObjectPtr &object : representation()->objects()) {
            if (object.get() == subRepresentation)
                break;
            if (dynamic_cast<KPLRepresentation *>(object.get()))
                ++position;
        }
        Q_UNUSED(index);
        shown->insertSubview(tree, std::min<qint64>(position, shown->count()));
        shown->invalidateBoundsOversize();
        tree->setNeedsDisplay();
    }
}

void KPLRepresentationController::kplRepresentationDidRemoveSubRepresentation(
    KPLObject *, KPLObject *subRepresentation)
{
    const auto shown = view();
    if (!(m_flags & 1) || !shown)
        return;
    for (const KPXAbstractViewPtr &sub : shown->subviews()) {
        auto *owner = dynamic_cast<KPLController *>(sub->data().get());
        if (owner && owner->controlledObject().get() == subRepresentation) {
            sub->setNeedsDisplay();
            sub->removeFromSuperview();
        }
    }
    shown->invalidateBoundsOversize();
}

void KPLRepresentationController::viewFlagChangedToState(KPXAbstractView *, quint64 viewFlag,
                                                         bool state)
{
    if (isLocked())
        return;
    if (const auto model = representation()) {
        if (const quint64 flag = convertFlagsFromViewToRepresentation(viewFlag))
            model->changeRepresentationFlag(flag, state);
    }
}

void KPLRepresentationController::viewFlagsSetTo(KPXAbstractView *, quint64 viewFlags)
{
    if (isLocked())
        return;
    if (const auto model = representation())
        model->setRepresentationFlags(
            (model->representationFlags() & ~KPLRepresentationSideMirroredFlags) |
            convertFlagsFromViewToRepresentation(viewFlags));
}

void KPLRepresentationController::drawRect(const platform::Rect &rect, quint64 flags, int phase,
                                           KPXAbstractView *shown)
{
    if (const auto model = representation())
        model->drawRect(rect, flags, phase, shown);
}

std::optional<platform::Rect> KPLRepresentationController::recalcBoundsOversize() const
{
    if (const auto model = representation())
        return model->boundsOversize();
    return std::nullopt;
}

void KPLRepresentationView::displayWillBegin(quint64 flags, int phase)
{
    if (auto *owner = dynamic_cast<KPLRepresentationController *>(controller())) {
        if (const auto model = owner->representation())
            model->displayWillBegin(flags, phase, this);
    }
}

void KPLRepresentationView::setToContext(VRNContext &context)
{
    if (auto *owner = dynamic_cast<KPLRepresentationController *>(controller()))
        context.setObjectToStateForKey(platform::toVariant(owner->representation()),
                                       QStringLiteral("Representation"));
}
