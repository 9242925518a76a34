#include "KPLContentPipe.h"

#include "KPLPipeableContentTypeProtocol.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "Runtime/Exception.h"
#include "Runtime/Range.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(KPLContentPipe, [](platform::Class &c) { c.setVersion(2); })

KPLContentPipePtr KPLContentPipe::contentPipeForContent(const std::shared_ptr<KPLContent> &content)
{
    auto pipe = platform::create<KPLContentPipe>();
    if (content)
        pipe->setContent(content);
    return pipe;
}

KPLContentPipePtr KPLContentPipe::emptyPipeOfType(const std::shared_ptr<KPLContentType> &type)
{
    return contentPipeForContent(KPLContent::contentOfContentType(type));
}

std::shared_ptr<KPLContent> KPLContentPipe::content() const
{
    return std::dynamic_pointer_cast<KPLContent>(data());
}

void KPLContentPipe::setContent(const std::shared_ptr<KPLContent> &content)
{
    if (!content)
        platform::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
    if (content == this->content())
        return;
    setData(content);
}

QList<std::shared_ptr<KPLContentRepresentation>> KPLContentPipe::pipedContentRepresentations() const
{
    QList<std::shared_ptr<KPLContentRepresentation>> members;
    for (const KPLObjectPtr &owner : ownersOfKind(KPLContentRepresentation::staticClass()))
        members.append(std::static_pointer_cast<KPLContentRepresentation>(owner));
    // Chain order: a member before each of its successors. The index in the
    // chain (its number of predecessors) orders a consistent chain totally.
    std::stable_sort(members.begin(), members.end(), [](const auto &a, const auto &b) {
        return a->predecessors().size() < b->predecessors().size();
    });
    return members;
}

qint64 KPLContentPipe::countOfPipedContentRepresentations() const
{
    return ownersOfKind(KPLContentRepresentation::staticClass()).size();
}

std::shared_ptr<KPLContentRepresentation> KPLContentPipe::firstContentRepresentationInPipe() const
{
    const auto members = pipedContentRepresentations();
    return members.isEmpty() ? nullptr : members.first();
}

std::shared_ptr<KPLContentRepresentation> KPLContentPipe::lastContentRepresentationInPipe() const
{
    const auto members = pipedContentRepresentations();
    return members.isEmpty() ? nullptr : members.last();
}

qint64 KPLContentPipe::indexOfPipedContentRepresentation(
    const KPLContentRepresentation *representation) const
{
    if (!representation || representation->contentPipe().get() != this)
        return platform::Range::NotFound;
    return representation->predecessors().size();
}

platform::ObjectPtr KPLContentPipe::firstContentRepresentationViewForDocumentView(
    const KPLDocumentViewRoot *documentView) const
{
    const auto first = firstContentRepresentationInPipe();
    if (!first || !documentView)
        return nullptr;
    for (const KPLObjectPtr &object :
         first->controllersOfKind(KPLContentRepresentationController::staticClass())) {
        const auto view = static_cast<KPLController &>(*object).view();
        if (view && view->documentView() == documentView)
            return view;
    }
    return nullptr;
}

void KPLContentPipe::invalidateAllCaches()
{
    for (const auto &member : pipedContentRepresentations())
        member->invalidateAllCaches();
}

void KPLContentPipe::kplContentDidChange(KPLObject *changed)
{
    propagate([&](KPLObjectChangePropagation &receiver) { receiver.kplContentDidChange(changed); });
}

void KPLContentPipe::kplContentDidInsertSubRepresentation(KPLObject *changed,
                                                          KPLObject *representation, qint64 index)
{
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplContentDidInsertSubRepresentation(changed, representation, index);
    });
}

void KPLContentPipe::kplContentWillRemoveSubRepresentation(KPLObject *changed,
                                                           KPLObject *representation)
{
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplContentWillRemoveSubRepresentation(changed, representation);
    });
}

void KPLContentPipe::kplContentDidRemoveSubRepresentation(KPLObject *changed,
                                                          KPLObject *representation)
{
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplContentDidRemoveSubRepresentation(changed, representation);
    });
}

void KPLContentPipe::kplContentDidChangeBounds(KPLObject *changed, const platform::Rect &oldBounds,
                                               const platform::Rect &newBounds)
{
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplContentDidChangeBounds(changed, oldBounds, newBounds);
    });
}
