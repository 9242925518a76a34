/*
 * Ties one content to the run of content representations that share it, and inserts into, removes
 * from, cuts and merges that run. The members are not stored here: they are the owners of the pipe
 * that are content representations, and their order comes from the next and previous links they
 * hold. Restructuring therefore has to set both the links and each member's pipe. Work that
 * depends on the type of content, such as dividing or joining it, goes to the handler of that
 * type, which is also told before members leave and after they join.
 */
#include "KPLContentPipe.h"

#include "KPLPipeableContentTypeProtocol.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "TextSystem/KPLTextContainerRepresentation/KPLTextContainerRepresentation.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"

#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Range.h"

#include <QSet>

#include <algorithm>
#include <limits>

PLATFORM_DEFINE_CLASS(KPLContentPipe, [](platform::Class &c) {
    c.setVersion(2);
    c.addProperty(QStringLiteral("content"), &KPLContentPipe::content);
})

KPLContentPipePtr KPLContentPipe::contentPipeForContent(const std::shared_ptr<KPLContent> &content)
{
    auto pipe = platform::create<KPLContentPipe>();
    // setContent raises on null, so a null content is left out and the pipe stays without one.
    // Inserting and removing then do nothing, and cutting and merging return false.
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
    return platform::cachedPointerCast<KPLContent>(data());
}

void KPLContentPipe::setContent(const std::shared_ptr<KPLContent> &content)
{
    if (!content)
        platform::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
    // Setting the content the pipe already holds sends no notification and does not make the
    // handler write its values again.
    if (content == this->content())
        return;
    // "content" is observable: views that lay the pipe's text out follow it.
    willChangeValueForKey(QStringLiteral("content"));
    setData(content);
    // The handler is looked up after setData, so it is the one for the new content's type. It sets
    // its values before didChangeValueForKey, so observers told of the change find them in place.
    if (auto *handler = pipeableHandler())
        handler->setTypeDependentValuesToContentPipe(this);
    didChangeValueForKey(QStringLiteral("content"));
}

// Null both when the pipe has no content and when the handler of its type does not adopt the
// protocol, so callers need only one test.
KPLPipeableContentTypeProtocol *KPLContentPipe::pipeableHandler() const
{
    const auto c = content();
    return c ? platform::cachedCast<KPLPipeableContentTypeProtocol>(c->contentTypeHandler())
             : nullptr;
}

// The owners say who the members are but not where they stand, so the order is rebuilt from the
// links at each call. The links are walked first; if that does not reach each member, the members
// are sorted by their number of predecessors.
QList<std::shared_ptr<KPLContentRepresentation>> KPLContentPipe::pipedContentRepresentations() const
{
    QList<std::shared_ptr<KPLContentRepresentation>> members;
    for (const KPLObjectPtr &owner : ownersOfKind(KPLContentRepresentation::staticClass()))
        members.append(std::static_pointer_cast<KPLContentRepresentation>(owner));
    if (members.size() < 2)
        return members;
    // A consistent chain is walked once from its first member.
    {
        QSet<const KPLContentRepresentation *> memberSet;
        for (const auto &member : std::as_const(members))
            memberSet.insert(member.get());
        // The first owner may stand anywhere in the chain, so the walk starts at its earliest
        // predecessor. With the chain A, B, C and the owners listed as C, A, B, the predecessors
        // of C start with A, and the walk from A finds all three.
        const auto earlier = members.first()->predecessors();
        KPLContentRepresentationPtr next = earlier.isEmpty() ? members.first() : earlier.first();
        QList<KPLContentRepresentationPtr> chain;
        QSet<const KPLContentRepresentation *> seen;
        // The walk ends at a representation that belongs to another pipe and at one already
        // visited, so links that form a loop cannot keep it running.
        for (; next && memberSet.contains(next.get()) && !seen.contains(next.get());
             next = next->nextInPipe()) {
            seen.insert(next.get());
            chain.append(next);
        }
        // Fewer steps than members mean that some are not linked to the rest. The walked chain is
        // then dropped, because returning it would lose them, while the sort below keeps each one.
        if (chain.size() == members.size())
            return chain;
    }
    // Chain order: a member before each of its successors. The index in the
    // chain (its number of predecessors) orders a consistent chain totally;
    // it is computed once per member, not once per comparison.
    QList<std::pair<qsizetype, std::shared_ptr<KPLContentRepresentation>>> keyed;
    keyed.reserve(members.size());
    for (auto &member : members)
        keyed.append({member->predecessors().size(), std::move(member)});
    // Stable, so members with the same number of predecessors, such as several unlinked ones with
    // 0, stay in the order of the owners.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    members.clear();
    for (auto &entry : keyed)
        members.append(std::move(entry.second));
    return members;
}

// Counts the owners without putting them in order, which spares the walk along the links.
qint64 KPLContentPipe::countOfPipedContentRepresentations() const
{
    return ownersOfKind(KPLContentRepresentation::staticClass()).size();
}

std::shared_ptr<KPLContentRepresentation>
KPLContentPipe::objectInPipedContentRepresentationsAtIndex(qint64 index) const
{
    const auto members = pipedContentRepresentations();
    return index >= 0 && index < members.size() ? members.at(index) : nullptr;
}

QList<std::shared_ptr<KPLContentRepresentation>>
KPLContentPipe::pipedContentRepresentationsAtIndexes(const platform::IndexSet &indexes) const
{
    const auto members = pipedContentRepresentations();
    QList<std::shared_ptr<KPLContentRepresentation>> found;
    // Indexes outside the run are skipped, so the result can be shorter than the set and its
    // places need not match those of the indexes asked for.
    for (const qint64 index : indexes.indexes())
        if (index >= 0 && index < members.size())
            found.append(members.at(index));
    return found;
}

QList<std::shared_ptr<KPLTextContainerRepresentation>>
KPLContentPipe::textContainerRepresentations() const
{
    return KPLTextFrameTypeHandler::textContainerRepresentationsOfContentPipe(*this);
}

qint64 KPLContentPipe::numberOfTextContainerRepresentations() const
{
    return textContainerRepresentations().size();
}

std::shared_ptr<KPLTextContainerRepresentation>
KPLContentPipe::lastTextContainerRepresentation() const
{
    const auto containers = textContainerRepresentations();
    return containers.isEmpty() ? nullptr : containers.last();
}

std::shared_ptr<KPLTextContainerRepresentation>
KPLContentPipe::textContainerRepresentationAtIndex(qint64 index) const
{
    const auto containers = textContainerRepresentations();
    return index >= 0 && index < containers.size() ? containers.at(index) : nullptr;
}

// Compares by identity. A container that is not in the pipe, or a null one, gives NotFound, so the
// result must be tested before it is used as an index.
qint64 KPLContentPipe::indexOfTextContainerRepresentation(
    const KPLTextContainerRepresentation *container) const
{
    const auto containers = textContainerRepresentations();
    for (qsizetype i = 0; i < containers.size(); ++i)
        if (containers.at(i).get() == container)
            return i;
    return platform::Range::NotFound;
}

platform::IndexSet KPLContentPipe::indexesOfTextContainerRepresentations(
    const QList<std::shared_ptr<KPLTextContainerRepresentation>> &containers) const
{
    return KPLTextFrameTypeHandler::indexesOfTextContainerRepresentations(containers, *this);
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
    // Membership is tested first because the number of predecessors is a place in whichever chain
    // the representation is linked into. In the chain A, B, C of this pipe, C has two predecessors
    // and so the index 2.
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
    // The first representation can have several controllers, so they are searched for one whose
    // view lies in the given document view. Controllers without a view are passed over.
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

// This and the four methods that follow hand the message on with its arguments unchanged, so a
// receiver sees the object that changed and not the pipe.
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

// ---- Restructuring

namespace {

// The consecutive indexes from start: 2 and 3 give 2, 3, 4. A count of 0 gives an empty list.
QList<qint64> indexRange(qint64 start, qint64 count)
{
    QList<qint64> indexes;
    for (qint64 i = 0; i < count; ++i)
        indexes.append(start + i);
    return indexes;
}

// The list has to be gathered before the call: giving a member another pipe changes the owners
// from which pipedContentRepresentations finds the members.
void assignPipe(const QList<std::shared_ptr<KPLContentRepresentation>> &members,
                const KPLContentPipePtr &pipe)
{
    for (const auto &member : members)
        member->setContentPipe(pipe);
}

void processEditingIfNeeded(KPLContentRepresentation *member)
{
    if (member->shouldProcessEditing())
        member->processEditing();
}

} // namespace

void KPLContentPipe::insertContentRepresentation(
    const std::shared_ptr<KPLContentRepresentation> &representation, qint64 index)
{
    insertContentRepresentations({representation}, index);
}

// Puts the representations before the member now at the index. An index outside the run, negative
// or too large, appends them at the end. Null entries, repeats and representations already in this
// pipe are left out, and if none remain neither the handler nor the owners are told.
void KPLContentPipe::insertContentRepresentations(
    const QList<std::shared_ptr<KPLContentRepresentation>> &representations, qint64 index)
{
    if (!content())
        return;
    QList<std::shared_ptr<KPLContentRepresentation>> joining;
    QSet<const KPLContentRepresentation *> seen;
    for (const auto &representation : representations) {
        if (!representation || seen.contains(representation.get()) ||
            indexOfPipedContentRepresentation(representation.get()) != platform::Range::NotFound)
            continue;
        seen.insert(representation.get());
        joining.append(representation);
    }
    if (joining.isEmpty())
        return;
    // The joining run is linked among itself first, then spliced in
    // between the member before the place and the member at it.
    for (qsizetype i = 0; i + 1 < joining.size(); ++i) {
        joining[i]->setNextInPipe(joining[i + 1]);
        joining[i + 1]->setPrevInPipe(joining[i]);
    }
    const auto &head = joining.first();
    const auto &tail = joining.last();
    // Read before the joining representations take this pipe. Afterwards they would be among the
    // owners too, and the index would no longer mean a place in the old run.
    const auto members = pipedContentRepresentations();
    // Inserting X, Y at 1 into A, B finds B as the successor and A as the previous member, and
    // links A to X and Y to B, which gives A, X, Y, B. At index 0 there is no previous member, and
    // the null written to the head makes it the first of the run.
    if (index >= 0 && index < members.size()) {
        const auto &successor = members.at(index);
        const auto previous = successor->prevInPipe();
        if (previous)
            previous->setNextInPipe(head);
        head->setPrevInPipe(previous);
        tail->setNextInPipe(successor);
        successor->setPrevInPipe(tail);
    } else {
        const auto last = members.isEmpty() ? nullptr : members.last();
        if (last)
            last->setNextInPipe(head);
        head->setPrevInPipe(last);
        tail->setNextInPipe(nullptr);
    }
    // The pipe is assigned only once the links are complete, so the handler called below finds the
    // joined members in chain order.
    const auto self = std::static_pointer_cast<KPLContentPipe>(selfObject());
    for (const auto &representation : std::as_const(joining))
        representation->setContentPipe(self);
    if (auto *handler = pipeableHandler()) {
        // The indexes asked for: the index, then one more for each that
        // follows (an index at the top of the range, as NotFound, repeats).
        QList<qint64> indexes{index};
        // The bound is tested by subtraction, so index + i is computed only when it cannot
        // overflow. Three representations at index 3 give 3, 4, 5.
        for (qsizetype i = 1; i < joining.size(); ++i)
            indexes.append(index < std::numeric_limits<qint64>::max() - i ? index + i : index);
        handler->didInsertPipedContentRepresentations(joining, this, indexes);
    }
    informOwnersAboutChange();
}

// Takes one member out and closes the gap. Null, or a representation that is not in this pipe,
// changes nothing.
void KPLContentPipe::removeContentRepresentation(
    const std::shared_ptr<KPLContentRepresentation> &representation)
{
    if (!representation || !content())
        return;
    const qint64 index = indexOfPipedContentRepresentation(representation.get());
    if (index == platform::Range::NotFound)
        return;
    // Told while the member is still linked and still an owner, so the index names the place it
    // holds at that moment.
    if (auto *handler = pipeableHandler())
        handler->willRemovePipedContentRepresentations(this, {index});
    const auto previous = representation->prevInPipe();
    const auto next = representation->nextInPipe();
    // Both neighbours are joined to each other: taking B out of A, B, C links A to C and C back to
    // A. At an end of the run one of them is null, and the other becomes the new first or last
    // member.
    if (previous)
        previous->setNextInPipe(next);
    if (next)
        next->setPrevInPipe(previous);
    // The removed member gets a pipe of its own with new content of the same type. This ends its
    // ownership of the present pipe, so it no longer counts as a member here.
    representation->setContentPipe(emptyPipeOfType(content()->contentType()));
    representation->setNextInPipe(nullptr);
    representation->setPrevInPipe(nullptr);
    informOwnersAboutChange();
}

// Dividing the content is left to the handler. Without one the result is false and neither the two
// pipes nor the error is written. The members' links and pipes are not touched here; the two cut
// methods see to them after a successful split.
bool KPLContentPipe::splitContentPipeAtContentIndex(qint64 contentIndex,
                                                    KPLContentPipePtr *leftPipe,
                                                    KPLContentPipePtr *rightPipe,
                                                    unsigned preferredContentPart,
                                                    platform::Error *error)
{
    auto *handler = pipeableHandler();
    if (!handler)
        return false;
    return handler->splitContentPipe(std::static_pointer_cast<KPLContentPipe>(selfObject()),
                                     contentIndex, leftPipe, rightPipe, preferredContentPart,
                                     error);
}

// Ends the run at the member: it and its predecessors take the left pipe, and its successors take
// the right one. If the member is already last, nothing is split and the result is still true,
// with a null successor pipe and the member's present pipe as predecessor pipe.
bool KPLContentPipe::cutPipeAfterContentRepresentation(
    const std::shared_ptr<KPLContentRepresentation> &member, qint64 contentCutIndex,
    KPLContentPipePtr *predecessorPipe, KPLContentPipePtr *successorPipe, platform::Error *error)
{
    if (!content() || !member)
        return false;
    auto *handler = pipeableHandler();
    KPLContentPipePtr rightPipe;
    if (const auto next = member->nextInPipe()) {
        // Collected before the links are cut, because the successors can no longer be reached from
        // the member afterwards.
        const auto successors = member->successors();
        // The indexes are places in the run before the cut. Cutting A, B, C, D after B gives the
        // member's index 1 and two successors, hence 2 and 3.
        if (handler)
            handler->willRemovePipedContentRepresentations(
                this, indexRange(member->indexInPipe() + 1, successors.size()));
        KPLContentPipePtr leftPipe;
        // The links and the members' pipes are changed only after the split has succeeded, so
        // after a failure the run is still linked as before.
        if (!splitContentPipeAtContentIndex(contentCutIndex, &leftPipe, &rightPipe, 0, error))
            return false;
        auto leftMembers = member->predecessors();
        leftMembers.append(member);
        next->setPrevInPipe(nullptr);
        member->setNextInPipe(nullptr);
        assignPipe(leftMembers, leftPipe);
        assignPipe(successors, rightPipe);
        // The successors are now a run of their own, so their indexes start again at 0 in the
        // right pipe.
        if (handler)
            handler->didInsertPipedContentRepresentations(successors, rightPipe.get(),
                                                          indexRange(0, successors.size()));
    }
    if (successorPipe)
        *successorPipe = rightPipe;
    if (predecessorPipe)
        *predecessorPipe = member->contentPipe();
    // There is a right pipe only if something was split off; otherwise no owners are told.
    if (rightPipe)
        rightPipe->informOwnersAboutChange();
    processEditingIfNeeded(member.get());
    return true;
}

// Separates the member and its successors from its predecessors. The content is divided in the
// same way in both modes; isBackPiping decides which side is reported to the handler as leaving
// and joining, and which part is preferred in the split: the predecessors with 1 when it is set,
// the member and its successors with 0 when it is not.
bool KPLContentPipe::cutPipeBeforeContentRepresentation(
    const std::shared_ptr<KPLContentRepresentation> &member, qint64 contentCutIndex,
    KPLContentPipePtr *predecessorPipe, KPLContentPipePtr *successorPipe, bool isBackPiping,
    platform::Error *error)
{
    if (!content() || !member)
        return false;
    const auto self = std::static_pointer_cast<KPLContentPipe>(selfObject());
    auto *handler = pipeableHandler();
    const auto previous = member->prevInPipe();
    KPLContentPipePtr successorResult = self;
    // These results stand when the member is already first and nothing is cut: this pipe is the
    // successor, and the predecessor is null when back piping and this pipe otherwise.
    KPLContentPipePtr predecessorResult = isBackPiping ? nullptr : self;
    if (previous) {
        const auto predecessors = member->predecessors();
        auto tail = member->successors();
        tail.prepend(member);
        // Cutting A, B, C, D before C reports 0 and 1 when back piping, for A and B. Otherwise it
        // reports 2 and 3, from C's index 2 and a tail of two that includes C itself.
        if (handler)
            handler->willRemovePipedContentRepresentations(
                this, isBackPiping ? indexRange(0, predecessors.size())
                                   : indexRange(member->indexInPipe(), tail.size()));
        KPLContentPipePtr leftPipe, rightPipe;
        if (!splitContentPipeAtContentIndex(contentCutIndex, &leftPipe, &rightPipe,
                                            isBackPiping ? 1 : 0, error))
            return false;
        // Both directions of the link are cleared, since each end keeps its own; one left over
        // would still lead a walk along the chain across the cut.
        previous->setNextInPipe(nullptr);
        member->setPrevInPipe(nullptr);
        assignPipe(predecessors, leftPipe);
        assignPipe(tail, rightPipe);
        // The side reported as leaving is the one reported as joining, with indexes counted from 0
        // in the pipe it now has.
        if (handler) {
            if (isBackPiping)
                handler->didInsertPipedContentRepresentations(predecessors, leftPipe.get(),
                                                              indexRange(0, predecessors.size()));
            else
                handler->didInsertPipedContentRepresentations(tail, rightPipe.get(),
                                                              indexRange(0, tail.size()));
        }
        // The pipes the two ends hold now: with a content index the given
        // pipe stays on the left whatever the preferred part.
        successorResult = member->contentPipe();
        predecessorResult = previous->contentPipe();
    }
    if (successorPipe)
        *successorPipe = successorResult;
    if (predecessorPipe)
        *predecessorPipe = predecessorResult;
    informOwnersAboutChange();
    processEditingIfNeeded(member.get());
    return true;
}

// Appends the other pipe's run to this one and lets the handler join the contents. Returns false
// if the pipe has no content or no handler, or if the other pipe is null or this very pipe.
bool KPLContentPipe::mergeWithPipe(const KPLContentPipePtr &other, qint64 *contentCutIndex,
                                   platform::Error *error)
{
    auto *handler = pipeableHandler();
    if (!content() || !other || !handler || other.get() == this)
        return false;
    const auto self = std::static_pointer_cast<KPLContentPipe>(selfObject());
    const auto otherMembers = other->pipedContentRepresentations();
    handler->willRemovePipedContentRepresentations(other.get(), indexRange(0, otherMembers.size()));
    // The members of both pipes are held in lists before the merge, because assigning the merged
    // pipe changes who owns which pipe. The new indexes follow the own members: two own and three
    // others give 2, 3, 4.
    const auto ownMembers = pipedContentRepresentations();
    const auto newIndexes = indexRange(ownMembers.size(), otherMembers.size());
    const auto last = ownMembers.isEmpty() ? nullptr : ownMembers.last();
    const auto first = otherMembers.isEmpty() ? nullptr : otherMembers.first();
    const auto merged = handler->mergeContentPipe(self, other, contentCutIndex, error);
    // No link and no member's pipe has been changed by this method up to here, so a failed merge
    // leaves both runs linked as they were.
    if (!merged)
        return false;
    assignPipe(ownMembers, merged);
    assignPipe(otherMembers, merged);
    // Inside each run the links already hold, so only the joint has to be made. If either run is
    // empty there is no joint.
    if (last && first) {
        last->setNextInPipe(first);
        first->setPrevInPipe(last);
    }
    handler->didInsertPipedContentRepresentations(otherMembers, this, newIndexes);
    return true;
}

// ---- Coding and copying

bool KPLContentPipe::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding(), QStringLiteral("[coder allowsKeyedCoding] == YES"));
    if (!Super::initWithCoder(coder))
        return false;
    // Runs after the inherited decoding, because the handler is found through the type of the
    // decoded content. A pipe decoded without content has no handler to tell.
    if (auto *handler = pipeableHandler())
        handler->contentPipeHasBeenInitedWithCoder(this, coder);
    // Removed only after the handler has run, so the handler can still find the attribute while it
    // sets up the pipe. The decoded pipe does not keep it.
    if (attributes().contains(QStringLiteral("TH:layoutManager")))
        removeAttribute(QStringLiteral("TH:layoutManager"));
    return true;
}

platform::ObjectPtr KPLContentPipe::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                 QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr copy = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    auto *pipeCopy = platform::cachedCast<KPLContentPipe>(copy.get());
    // The handler is that of the source pipe, and it is told only if the copy is itself a content
    // pipe. It gets both pipes and the copy spec, so it can carry over what depends on the type.
    if (auto *handler = pipeableHandler(); handler && pipeCopy)
        handler->contentPipeHasBeenCopied(this, copySpec, pipeCopy);
    return copy;
}
