/*
 * Implements the representation of a content inside a frame. Its data object is either a content
 * itself or a pipe that carries the content for a chain of frames, and content() hides that
 * difference from the rest of the class. The setters guard which data may replace which, announce
 * a change to the owners, and never let the content type change. Chain neighbours are linked by an
 * owning forward link and a weak back link, and pipeTo() joins two chains by having their pipes
 * cut and merge. Bounds, drawing and editing are handed to the content type handler where there is
 * one, and messages from the content are passed on with this representation as the sender.
 */
#include "KPLContentRepresentation.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContent/KPLSteadyModelScope.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentPipe/KPLPipeableContentTypeProtocol.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLObject/KPLSendByReference.h"
#include "DocumentModel/KPLRepresentation/KPLPlacementBatch.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLView/KPLDrawingOnlyViewScope.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "Runtime/Range.h"

#include <QSet>

#include <algorithm>

#include <cmath>

PLATFORM_DEFINE_CLASS(KPLContentRepresentation, [](platform::Class &c) {
    c.setVersion(1);
    // The content is computed from the data object, so a change of the pipe has to count as a
    // change of the content for observers of that key.
    c.addKeyPathsAffecting(QStringLiteral("content"), {QStringLiteral("contentPipe")});
    // Read by the content settings that inspectors observe through
    // "contentRepresentation.content.<key>".
    c.addProperty(QStringLiteral("content"), &KPLContentRepresentation::content);
    // The pipe keys that observers of the observable key paths read.
    c.addProperty(QStringLiteral("contentPipe"), &KPLContentRepresentation::contentPipe);
    c.addProperty(QStringLiteral("nextInPipe"), &KPLContentRepresentation::nextInPipe);
    c.addProperty(QStringLiteral("prevInPipe"), &KPLContentRepresentation::prevInPipe);
    c.addProperty(QStringLiteral("hasAutoPipeSupply"),
                  &KPLContentRepresentation::hasAutoPipeSupply);
    c.addProperty(QStringLiteral("hasAutoPipeDischarge"),
                  &KPLContentRepresentation::hasAutoPipeDischarge);
    // The value is computed on request from the bounds and the scale of the transform prefix, so
    // observers can learn of a change only through these two key paths.
    c.addKeyPathsAffecting(QStringLiteral("isProportional"),
                           {QStringLiteral("bounds"), QStringLiteral("transformPrefix.transform")});
})

namespace {

// The constant is never read. Its initializer runs for the side effect of registering the class
// with the unarchiver during static initialization.
[[maybe_unused]] const bool contentRepresentationsRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLContentRepresentation::staticClass());
    return true;
}();

// Types are one object per document; types with one identifier are one
// type wherever they come from.
bool sameContentType(const KPLContent *a, const KPLContent *b)
{
    const auto typeA = a ? a->contentType() : nullptr;
    const auto typeB = b ? b->contentType() : nullptr;
    // Two contents without a type count as equal, while one with a type and one without do not. A
    // null content is treated like a content without a type.
    if (!typeA || !typeB)
        return typeA == typeB;
    return typeA->typeIdentifier() == typeB->typeIdentifier();
}

const QString operationNotAlloed = QStringLiteral("operation not alloed");
const QString operationNotAllowed = QStringLiteral("operation not allowed");
} // namespace

// The transform prefix is set first, and it is set even when the content is null; the
// representation then stays without data from here.
void KPLContentRepresentation::initWithContent(const std::shared_ptr<KPLContent> &content,
                                               const VRNTransformPrefixPtr &prefix,
                                               KPLRepresentation *shape)
{
    initWithTransformPrefix(prefix);
    if (!content)
        return;
    // With a handler this method does not attach the content itself: the handler gets the
    // representation, the content and the shape and does the setup. The shape arrives as null if
    // it is not a KPLShapeRepresentation.
    if (KPLContentTypeHandler *handler = content->contentTypeHandler())
        handler->initContentRepresentation(this, content.get(),
                                           platform::cachedCast<KPLShapeRepresentation>(shape));
    else
        setContent(content);
}

QString KPLContentRepresentation::defaultModelChangeNotificationName() const
{
    return QStringLiteral("KPLContentRepresentationDidChangeNotification");
}

QString KPLContentRepresentation::controllerClassName() const
{
    return QStringLiteral("KPLContentRepresentationController");
}

QSet<QString> KPLContentRepresentation::observableKeyPaths() const
{
    QSet<QString> keys = Super::observableKeyPaths();
    // Each key added here also has a property entry in the class definition above, through which
    // observers read its value, so a new key needs both.
    keys << QStringLiteral("nextInPipe") << QStringLiteral("prevInPipe")
         << QStringLiteral("hasAutoPipeSupply") << QStringLiteral("hasAutoPipeDischarge");
    return keys;
}

// ---- Data

void KPLContentRepresentation::setData(const platform::ObjectPtr &data)
{
    // The pipe is tried first and goes through setContentPipe(), so its checks hold for this entry
    // as well. Null, like any object that is neither pipe nor content, ends in the assertion
    // below.
    if (auto pipe = platform::cachedPointerCast<KPLContentPipe>(data)) {
        setContentPipe(pipe);
        return;
    }
    auto content = platform::cachedPointerCast<KPLContent>(data);
    PLATFORM_ASSERT(content != nullptr,
                    QStringLiteral("aData has to be kind of KPLContent or KPLContentPipe."));
    // A pipeable content has to sit in a pipe, which setContent() creates or reuses. Taken
    // directly as data it would have no pipe to share with the other frames of a chain.
    PLATFORM_ASSERT(!content->isPipeable(),
                    QStringLiteral("cannot directly set pipeable content. Use -setContent: "
                                   "instead."));
    setContent(content);
}

// Null both without data and when the data is a plain content, so callers cannot tell these two
// cases apart here.
std::shared_ptr<KPLContentPipe> KPLContentRepresentation::contentPipe() const
{
    return platform::cachedPointerCast<KPLContentPipe>(data());
}

void KPLContentRepresentation::setContentPipe(const std::shared_ptr<KPLContentPipe> &pipe)
{
    // An empty pipe is reported and dropped before anything has changed; no exception is raised
    // and the current data stays.
    if (pipe && !pipe->content()) {
        VRN_REPORT_ERROR(selfObject(), &objectClass(),
                         QStringLiteral("Cannot set content pipe that has no associated content!"));
        return;
    }
    const auto current = contentPipe();
    if (pipe == current)
        return;
    // A pipe can be replaced only by one whose content has the same type. Null raises too, so a
    // piped representation cannot be emptied this way. A representation with a plain content
    // refuses every pipe, and only one without content takes its first pipe freely.
    if (current) {
        if (!pipe || !sameContentType(current->content().get(), pipe->content().get()))
            platform::raise(operationNotAlloed,
                            QStringLiteral("It is not allowed to change type of content pipe this "
                                           "way. Add new content representation of new content "
                                           "to shape representation instead."));
    } else if (content()) {
        platform::raise(operationNotAlloed,
                        QStringLiteral("It is not allowed to change type of content to piped "
                                       "content this way. Add new content representation of new "
                                       "content to shape representation instead."));
    }
    // The base class is named explicitly because the setData() of this class would send the pipe
    // straight back to this method and recurse without end. The same holds for the two base calls
    // in setContent().
    KPLRepresentation::setData(pipe);
    announceContentChanged(pipe ? pipe->content().get() : nullptr);
}

std::shared_ptr<KPLContent> KPLContentRepresentation::content() const
{
    // The data object is read once, so both casts look at the same object even if the data is
    // exchanged in between.
    const platform::ObjectPtr object = data();
    if (auto pipe = platform::cachedPointerCast<KPLContentPipe>(object))
        return pipe->content();
    return platform::cachedPointerCast<KPLContent>(object);
}

void KPLContentRepresentation::setContent(const std::shared_ptr<KPLContent> &newContent)
{
    PLATFORM_ASSERT(newContent != nullptr,
                    QStringLiteral("[aContent isKindOfClass:[KPLContent class]]"));
    const auto current = content();
    // Setting the content already shown does nothing: the handler is not asked and no change is
    // announced.
    if (newContent == current)
        return;
    if (current) {
        // The handler of the old content is told while that content is still in place. This comes
        // before the type check, so it also hears of an exchange that is then refused by the
        // exception.
        if (KPLContentTypeHandler *handler = current->contentTypeHandler())
            handler->contentRepresentationWillSetContent(this, newContent.get());
        if (!sameContentType(current.get(), newContent.get()))
            platform::raise(operationNotAllowed,
                            QStringLiteral("It is not allowed to change type of content this "
                                           "way. Add new content representation of new content "
                                           "to shape representation instead."));
    }
    // An existing pipe is kept and only its content is exchanged, so the change reaches the whole
    // chain: with three frames on one pipe, setting the content on one makes content() of all
    // three return the new one. A new pipe is made only if there is none yet.
    if (newContent->isPipeable()) {
        if (auto pipe = contentPipe())
            pipe->setContent(newContent);
        else
            KPLRepresentation::setData(KPLContentPipe::contentPipeForContent(newContent));
    } else {
        KPLRepresentation::setData(newContent);
    }
    announceContentChanged(newContent.get());
}

// Both setters and the relay kplContentDidChange() end here, so receivers get the same message
// whether the content was exchanged or changed within itself.
void KPLContentRepresentation::announceContentChanged(KPLObject *changed)
{
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplContentRepresentationContentChanged(this, changed);
    });
}

std::shared_ptr<KPLContentType> KPLContentRepresentation::contentType() const
{
    const auto c = content();
    return c ? c->contentType() : nullptr;
}

KPLContentTypeHandler *KPLContentRepresentation::contentTypeHandler() const
{
    const auto c = content();
    return c ? KPLPlacementBatch::contentTypeHandlerOf(*c) : nullptr;
}

std::shared_ptr<KPLRepresentation> KPLContentRepresentation::shapeRepresentation() const
{
    // Breadth first up the owners, never passing a model root.
    KPLObjectList level = owners();
    // An owner can be reached along several paths; the set makes sure each is expanded once and
    // that the climb ends even if owners form a ring. Going level by level returns the nearest
    // enclosing shape.
    QSet<const KPLObject *> seen;
    while (!level.isEmpty()) {
        KPLObjectList next;
        for (const KPLObjectPtr &owner : level) {
            if (seen.contains(owner.get()))
                continue;
            seen.insert(owner.get());
            if (auto shape = platform::cachedPointerCast<KPLShapeRepresentation>(owner))
                return shape;
            // A model root is left unexpanded, so the search does not climb out of the model into
            // whatever owns the root.
            if (platform::cachedCast<KPLDocumentModelRoot>(owner.get()))
                continue;
            next.append(owner->owners());
        }
        level = next;
    }
    return nullptr;
}

// ---- Chain

KPLContentRepresentationPtr KPLContentRepresentation::nextInPipe() const
{
    // The strong pointer is copied under the lock, so the caller keeps the neighbour alive even if
    // the link is changed right afterwards.
    std::lock_guard guard(objectLock());
    return m_nextInPipe;
}

// Sets this side of the link only. Whoever links or unlinks two members must also set prevInPipe
// on the neighbour, or walks forward and backward will disagree.
void KPLContentRepresentation::setNextInPipe(const KPLContentRepresentationPtr &next)
{
    willChangeValueForKey(QStringLiteral("nextInPipe"));
    {
        std::lock_guard guard(objectLock());
        m_nextInPipe = next;
    }
    // Sent after the lock is released, because an observer that reads nextInPipe() in response
    // takes the same lock.
    didChangeValueForKey(QStringLiteral("nextInPipe"));
}

KPLContentRepresentationPtr KPLContentRepresentation::prevInPipe() const
{
    std::lock_guard guard(objectLock());
    // The back link does not own, since two neighbours owning each other would never be freed.
    // Null therefore means either the head of the chain or a predecessor that no longer exists.
    return m_prevInPipe.lock();
}

void KPLContentRepresentation::setPrevInPipe(const KPLContentRepresentationPtr &previous)
{
    willChangeValueForKey(QStringLiteral("prevInPipe"));
    {
        std::lock_guard guard(objectLock());
        m_prevInPipe = previous;
    }
    didChangeValueForKey(QStringLiteral("prevInPipe"));
}

void KPLContentRepresentation::setHasAutoPipeSupply(bool state)
{
    setValueNotifying(m_autoPipeSupply, state, QStringLiteral("hasAutoPipeSupply"));
}

void KPLContentRepresentation::setHasAutoPipeDischarge(bool state)
{
    setValueNotifying(m_autoPipeDischarge, state, QStringLiteral("hasAutoPipeDischarge"));
}

// Tells whether the content can flow through a chain, not whether it does: a single frame without
// neighbours is pipeable too.
bool KPLContentRepresentation::isPipeable() const
{
    const auto c = content();
    return c && c->isPipeable();
}

KPLContentRepresentation *KPLContentRepresentation::firstOfPipe()
{
    // The predecessors come in chain order, so the first of them is the head; without any, this
    // member is the head itself.
    const auto previous = predecessors();
    return previous.isEmpty() ? this : previous.first().get();
}

KPLContentRepresentation *KPLContentRepresentation::lastOfPipe()
{
    KPLContentRepresentation *last = this;
    while (last->m_nextInPipe)
        last = last->m_nextInPipe.get();
    return last;
}

QList<KPLContentRepresentationPtr> KPLContentRepresentation::predecessors() const
{
    // The back links are weak and never claimed while decoding: a damaged
    // document can make them circle, so the walk stops where it comes back.
    // Linear in the length of the chain: a book's chain of hundreds of
    // frames asks this once per frame.
    QList<KPLContentRepresentationPtr> result;
    QSet<const KPLContentRepresentation *> seen;
    // The walk also ends when it arrives at this member again, so a member is never listed as its
    // own predecessor, even where damaged back links form a ring.
    for (auto previous = prevInPipe(); previous && previous.get() != this;
         previous = previous->prevInPipe()) {
        if (seen.contains(previous.get()))
            break;
        seen.insert(previous.get());
        result.append(previous);
    }
    // The walk collects the nearest member first. In the chain A, B, C, D it finds C, B, A for D,
    // and callers are given A, B, C.
    std::reverse(result.begin(), result.end());
    return result;
}

QList<KPLContentRepresentationPtr> KPLContentRepresentation::successors() const
{
    // Unlike predecessors(), this walk has no test for repeats and relies on the forward links
    // forming no ring. Decoding refuses such rings; code that calls setNextInPipe() has to keep to
    // the rule itself.
    QList<KPLContentRepresentationPtr> result;
    for (auto next = nextInPipe(); next; next = next->nextInPipe())
        result.append(next);
    return result;
}

// A representation without a pipe yields NotFound, so the result must be tested before it is used
// as a position.
qint64 KPLContentRepresentation::indexInPipe() const
{
    const auto pipe = contentPipe();
    return pipe ? pipe->indexOfPipedContentRepresentation(this) : platform::Range::NotFound;
}

bool KPLContentRepresentation::isPipedSuccessorOf(const KPLContentRepresentation *other) const
{
    if (!other)
        return false;
    // The search begins behind the other member, so a representation does not count as its own
    // successor.
    for (auto next = other->nextInPipe(); next; next = next->nextInPipe()) {
        if (next.get() == this)
            return true;
    }
    return false;
}

bool KPLContentRepresentation::isPipedPredecessorOf(const KPLContentRepresentation *other) const
{
    // Asks the same question from the other side, and so it also follows the owning forward links
    // and does not depend on the weak back links.
    return other && other->isPipedSuccessorOf(this);
}

bool KPLContentRepresentation::allowsBeingPipedTo(const KPLContentRepresentation *destination) const
{
    // All members of a chain share one pipe, so comparing pipes by identity rules out linking back
    // into the same chain or closing a ring: in A, B, C neither C to A nor A to C is allowed. Two
    // representations without a pipe are refused as well, since null equals null.
    return destination && destination != this &&
           destination->contentPipe().get() != contentPipe().get();
}

// Makes the destination the direct successor of this member. Piping B of the chain A, B, C to Y of
// the chain X, Y, Z first separates C, then X, and then joins the rest to A, B, Y, Z. The pipes of
// the separated parts, C and X, are returned through successorPipe and dstPredecessorPipe, and
// contentCutIndex receives where the destination's content begins in the joined one.
bool KPLContentRepresentation::pipeTo(const KPLContentRepresentationPtr &destination,
                                      std::shared_ptr<KPLContentPipe> *successorPipe,
                                      std::shared_ptr<KPLContentPipe> *dstPredecessorPipe,
                                      qint64 *contentCutIndex, platform::Error *error)
{
    const auto source = contentPipe();
    const auto c = content();
    PLATFORM_ASSERT(
        c && platform::cachedCast<KPLPipeableContentTypeProtocol>(c->contentTypeHandler()),
        QStringLiteral("[typeHandler conformsToProtocol:@protocol("
                       "KPLPipeableContentTypeProtocol)]"));
    // This refusal is reported but does not fill the error argument, so the caller learns of it
    // from the result alone.
    if (!allowsBeingPipedTo(destination.get()) || !source) {
        VRN_REPORT_ERROR(selfObject(), &objectClass(),
                         QStringLiteral("Piping impossible. Cannot handle backpiping or ring "
                                        "piping!"));
        return false;
    }
    // Checked before any cut, so that a refused destination changes nothing.
    const auto target = destination->contentPipe();
    // The target pipe is null if the destination has no data or holds a plain content; both count
    // as another kind of content.
    if (!target || !sameContentType(c.get(), target->content().get())) {
        platform::setError(error, platform::Error::withDescription(
                                      platform::PlatformErrorDomain, 0,
                                      QStringLiteral("Only frames of one kind of content can be "
                                                     "linked.")));
        return false;
    }
    const auto self = std::static_pointer_cast<KPLContentRepresentation>(selfObject());
    // NotFound as the cut index divides only the chain, and the content stays whole.
    if (!source->cutPipeAfterContentRepresentation(self, platform::Range::NotFound, nullptr,
                                                   successorPipe, error))
        return false;
    // If this cut or the merge fails, the first cut remains in effect; the separated chain is the
    // one handed out in successorPipe.
    if (!target->cutPipeBeforeContentRepresentation(destination, platform::Range::NotFound,
                                                    dstPredecessorPipe, nullptr, false, error))
        return false;
    // Both pipes are read anew, because the cut has moved the destination and its successors to
    // another pipe. The variable target still names the pipe from before the cut, which would be
    // the wrong one to merge.
    if (!contentPipe()->mergeWithPipe(destination->contentPipe(), contentCutIndex, error))
        return false;
    if (shouldProcessEditing())
        processEditing();
    return true;
}

// ---- Geometry

platform::Rect KPLContentRepresentation::bounds() const
{
    // Views made only to be drawn, of a model that is not edited meanwhile,
    // see the same bounds for as long as their scope lives.
    const quint64 epoch =
        KPLSteadyModelScope::isActive() ? KPLDrawingOnlyViewScope::epoch() : quint64(0);
    // Zero stands for no scope, and then the bounds are computed at each call. With epoch 7 the
    // first call stores its result under 7 and later calls return it; under epoch 8 the stored 7
    // no longer matches and the bounds are computed again.
    if (epoch != 0 && m_keptBoundsEpoch == epoch)
        return m_keptBounds;
    const auto c = content();
    if (!c)
        return {};
    KPLContentTypeHandler *handler = c->contentTypeHandler();
    // The handler is given the representation as well as the content, so it can answer for this
    // one member where several share a content. The cast is needed because it takes a non-const
    // pointer.
    const platform::Rect result =
        handler ? handler->boundsOfContent(c.get(), const_cast<KPLContentRepresentation *>(this))
                : c->bounds();
    if (epoch != 0) {
        m_keptBounds = result;
        m_keptBoundsEpoch = epoch;
    }
    return result;
}

void KPLContentRepresentation::setBounds(const platform::Rect &bounds, KPLTransformMode)
{
    // Zero never matches a running epoch, so this discards the kept bounds. It is done before the
    // write so that a call of bounds() from within the handler does not get the old value. The
    // transform mode is ignored.
    m_keptBoundsEpoch = 0;
    const auto c = content();
    if (!c)
        return;
    if (KPLContentTypeHandler *handler = c->contentTypeHandler())
        handler->setBoundsOfContent(bounds, c.get(), this);
    else
        c->setBounds(bounds);
}

platform::Rect KPLContentRepresentation::boundsOversize() const
{
    platform::Rect result = bounds();
    if (const auto c = content()) {
        // Sub representations may reach beyond the content's bounds, so their extent is added. An
        // empty rect is left out, and the result is then plain bounds().
        const platform::Rect inside = c->unionOfSubRepresentationsBoundsOversize();
        if (!inside.isEmpty())
            result = result.united(inside);
    }
    return result;
}

bool KPLContentRepresentation::isProportional() const
{
    const auto c = content();
    KPLContentTypeHandler *handler = c ? c->contentTypeHandler() : nullptr;
    if (!handler)
        return false;
    const platform::Rect b = pathBounds();
    const double sx = transformPrefix()->xScale();
    const double sy = transformPrefix()->yScale();
    const platform::Size original =
        handler->originalSizeForContentRepresentation(const_cast<KPLContentRepresentation *>(this));
    // Guards against dividing zero by zero; such a content is reported as not proportional.
    if (original.width == 0 && original.height == 0)
        return false;
    // Computes the height that the scaled width would have in the original's ratio and compares
    // whole units only. An original of 200 by 100 shown 400 wide expects 200: a shown height of
    // 200.5 is cut to 200 and counts as proportional, while 201.2 does not.
    const double a = (original.height / original.width) * (b.width() * sx);
    const double b2 = b.height() * sy;
    return std::trunc(float(a)) == std::trunc(float(b2));
}

// ---- Drawing

void KPLContentRepresentation::displayWillBegin(quint64 flags, int phase, KPXAbstractView *view)
{
    // The local pointer keeps the content alive while its handler works. Without content or
    // handler there is nothing to prepare, and the drawing method below does nothing under the
    // same condition.
    const auto c = content();
    if (KPLContentTypeHandler *handler = c ? c->contentTypeHandler() : nullptr)
        handler->displayWillBegin(flags, phase, view, this);
}

void KPLContentRepresentation::drawContentsRect(const platform::Rect &rect, quint64 flags,
                                                int phase, KPXAbstractView *view)
{
    const auto c = content();
    if (KPLContentTypeHandler *handler = c ? c->contentTypeHandler() : nullptr)
        handler->drawContentsRect(rect, flags, phase, view, this);
}

void KPLContentRepresentation::drawHelplinesRect(const platform::Rect &rect, quint64 flags,
                                                 int phase, KPXAbstractView *view)
{
    // The base class draws first, so the handler's helplines come on top of its own.
    Super::drawHelplinesRect(rect, flags, phase, view);
    const auto c = content();
    if (KPLContentTypeHandler *handler = c ? c->contentTypeHandler() : nullptr)
        handler->drawHelplinesRect(rect, flags, phase, view, this);
}

// ---- Editing

void KPLContentRepresentation::beginEditing()
{
    // The base class opens editing before the handler joins in, and endEditing() goes the opposite
    // way, so the handler works entirely within the editing state of the base class.
    Super::beginEditing();
    if (KPLContentTypeHandler *handler = contentTypeHandler())
        handler->beginEditingForContentRepresentation(this);
}

void KPLContentRepresentation::endEditing()
{
    if (KPLContentTypeHandler *handler = contentTypeHandler())
        handler->endEditingForContentRepresentation(this);
    Super::endEditing();
}

void KPLContentRepresentation::processEditing()
{
    // The handler goes first, so what it changes is already in place when the base class processes
    // the edit. Successful piping ends here too if editing is to be processed.
    if (KPLContentTypeHandler *handler = contentTypeHandler())
        handler->processEditingForContentRepresentation(this);
    Super::processEditing();
}

void KPLContentRepresentation::processEditingOfSuperRepresentation(
    KPLRepresentation *superRepresentation)
{
    if (KPLContentTypeHandler *handler = contentTypeHandler())
        handler->processEditingOfSuperRepresentation(superRepresentation, this);
    Super::processEditingOfSuperRepresentation(superRepresentation);
}

void KPLContentRepresentation::shapeRepresentationEdited(KPLRepresentation *shape)
{
    if (KPLContentTypeHandler *handler = contentTypeHandler())
        handler->contentRepresentationEnclosingShapeRepresentationEdited(
            this, platform::cachedCast<KPLShapeRepresentation>(shape));
}

void KPLContentRepresentation::invalidateToPageContainerTransform()
{
    // The base class call does not replace the walk below: the sub representations belong to the
    // content, and each one that is itself a content representation carries the invalidation on
    // into its own content.
    Super::invalidateToPageContainerTransform();
    // Over a copy of the content's list (shared, not copied element by
    // element, nor made a list of representations): every edit above a
    // frame and every frame an archive restores runs through here.
    if (const auto c = content()) {
        for (const KPLObjectList listed = c->objects(); const KPLObjectPtr &object : listed)
            if (auto *sub = platform::cachedCast<KPLRepresentation>(object.get()))
                sub->invalidateToPageContainerTransform();
    }
}

// ---- Searches

QList<KPLRepresentationPtr>
KPLContentRepresentation::subRepresentationsOfClass(const platform::Class *cls,
                                                    const platform::Rect &rect, quint64 searchFlags,
                                                    unsigned intersectionMode) const
{
    QList<KPLRepresentationPtr> result =
        Super::subRepresentationsOfClass(cls, rect, searchFlags, intersectionMode);
    // Bit 1 asks for the search to enter the content. Below this level only bits 1 and 2 are
    // passed on and all others are dropped: flags 7 become 3, flags 5 become 1, and flags 2 do not
    // enter the content at all.
    if (searchFlags & 1) {
        if (const auto c = content())
            result.append(
                c->subRepresentationsOfClass(cls, rect, (searchFlags & 2) | 1, intersectionMode));
    }
    return result;
}

QList<KPLRepresentationPtr> KPLContentRepresentation::subRepresentationsWithRepresentedDataType(
    const KPLObjectType *type, const platform::Rect &rect, quint64 searchFlags,
    unsigned intersectionMode) const
{
    QList<KPLRepresentationPtr> result =
        Super::subRepresentationsWithRepresentedDataType(type, rect, searchFlags, intersectionMode);
    // The flags are reduced in the same way as in subRepresentationsOfClass(), so both searches
    // visit the same depth and differ only in what they match.
    if (searchFlags & 1) {
        if (const auto c = content())
            result.append(c->subRepresentationsWithRepresentedDataType(
                type, rect, (searchFlags & 2) | 1, intersectionMode));
    }
    return result;
}

// ---- View tree

std::shared_ptr<KPXAbstractView>
KPLContentRepresentation::createViewTreeForDocumentView(const platform::ObjectPtr &documentView,
                                                        const platform::Rect &rect)
{
    std::shared_ptr<KPXAbstractView> view =
        Super::createViewTreeForDocumentView(documentView, rect);
    if (!view)
        return nullptr;
    // The views of the content's sub representations are hung below the view just made, so that
    // view has to exist first.
    if (const auto c = content())
        c->createAndAddSubviewsForSuperview(view.get(), rect, documentView);
    // The views of one pipe in one document view share one state: that of
    // the view of the pipe's first member.
    auto *contentView = platform::cachedCast<KPLContentRepresentationView>(view.get());
    if (contentView && contentView->shouldHaveSharedData()) {
        const auto pipe = contentPipe();
        auto first = pipe && documentView
                         ? platform::cachedPointerCast<KPLContentRepresentationView>(
                               pipe->firstContentRepresentationViewForDocumentView(
                                   platform::cachedCast<KPLDocumentViewRoot>(documentView.get())))
                         : nullptr;
        // Null is passed on if there is no pipe, no document view or no view for the first member
        // in it.
        contentView->setSharedData(first ? first->sharedData() : nullptr);
    }
    return view;
}

// ---- Relays

void KPLContentRepresentation::kplContentDidChange(KPLObject *changed)
{
    announceContentChanged(changed);
}

void KPLContentRepresentation::kplContentDidInsertSubRepresentation(KPLObject *changed,
                                                                    KPLObject *representation,
                                                                    qint64 index)
{
    // The closure captures the arguments by reference and must therefore have run before this
    // method returns. In a chain each member relays the message in its own name, so receivers can
    // tell the frames apart by the first argument.
    propagate(kplSendByReference([&](KPLObjectChangePropagation &receiver) {
        receiver.kplContentRepresentationContentDidInsertSubRepresentation(this, changed,
                                                                           representation, index);
    }));
}

void KPLContentRepresentation::kplContentWillRemoveSubRepresentation(KPLObject *changed,
                                                                     KPLObject *representation)
{
    propagate(kplSendByReference([&](KPLObjectChangePropagation &receiver) {
        receiver.kplContentRepresentationContentWillRemoveSubRepresentation(this, changed,
                                                                            representation);
    }));
}

void KPLContentRepresentation::kplContentDidRemoveSubRepresentation(KPLObject *changed,
                                                                    KPLObject *representation)
{
    propagate(kplSendByReference([&](KPLObjectChangePropagation &receiver) {
        receiver.kplContentRepresentationContentDidRemoveSubRepresentation(this, changed,
                                                                           representation);
    }));
}

void KPLContentRepresentation::kplContentSubRepresentationEdited(KPLObject *changed,
                                                                 KPLObject *representation)
{
    propagate(kplSendByReference([&](KPLObjectChangePropagation &receiver) {
        receiver.kplContentRepresentationContentSubRepresentationEdited(this, changed,
                                                                        representation);
    }));
}

void KPLContentRepresentation::kplContentDidChangeBounds(KPLObject *changed,
                                                         const platform::Rect &oldBounds,
                                                         const platform::Rect &newBounds)
{
    // The kept bounds are discarded before the message goes out, so a receiver that asks for
    // bounds() in response gets the new ones.
    m_keptBoundsEpoch = 0;
    propagate(kplSendByReference([&](KPLObjectChangePropagation &receiver) {
        receiver.kplContentRepresentationContentDidChangeBounds(this, changed, oldBounds,
                                                                newBounds);
    }));
}

QString KPLContentRepresentation::presentablePropertyNameForKey(const QString &key) const
{
    QString name = Super::presentablePropertyNameForKey(key);
    // An empty name or the key itself means that the base class knows no name, and only then is
    // the handler asked.
    if (name.isEmpty() || name == key) {
        if (const KPLContentTypeHandler *handler = contentTypeHandler())
            name = handler->presentableContentRepresentationPropertyNameForKey(key);
    }
    // The raw key is never shown to the user: if the base class returns "bounds" for the key
    // "bounds" and no handler knows better, the result is an empty string that is not null.
    return name.isNull() || name == key ? QStringLiteral("") : name;
}

// ---- Coding and copying

void KPLContentRepresentation::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    Super::encodeWithCoder(coder);
    const auto next = nextInPipe();
    const auto previous = prevInPipe();
    // A missing link is not written at all, so the ends of a chain have no entry for that key.
    if (next)
        coder.encodeObject(next, QStringLiteral("nextInPipe"));
    if (previous)
        coder.encodeObject(previous, QStringLiteral("prevInPipe"));
    // These archive keys lack the "has" of the property names. The decoder reads exactly these, so
    // changing them would lose the values of existing documents.
    coder.encodeBool(m_autoPipeSupply, QStringLiteral("autoPipeSupply"));
    coder.encodeBool(m_autoPipeDischarge, QStringLiteral("autoPipeDischarge"));
}

bool KPLContentRepresentation::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    // The successor link owns: a chain that comes back to one of its
    // members fails the archive here rather than leaking or looping.
    auto next = coder.decodeObjectOfClass<KPLContentRepresentation>(QStringLiteral("nextInPipe"));
    // The link to itself is tested first, as the shortest possible ring. The link is stored only
    // after both tests have passed, directly and without notifying observers.
    if (next.get() == this || !coder.claimOwnership(next)) {
        coder.failWithReason(
            QStringLiteral("A content pipe of the document loops back on itself."));
        return false;
    }
    m_nextInPipe = std::move(next);
    auto previous =
        coder.decodeObjectOfClass<KPLContentRepresentation>(QStringLiteral("prevInPipe"));
    // Only a direct link to itself is refused here. Longer rings of back links can still be
    // loaded, which is why predecessors() guards its walk.
    if (previous.get() == this) {
        coder.failWithReason(
            QStringLiteral("A content pipe of the document loops back on itself."));
        return false;
    }
    m_prevInPipe = previous;
    m_autoPipeSupply = coder.decodeBool(QStringLiteral("autoPipeSupply"));
    m_autoPipeDischarge = coder.decodeBool(QStringLiteral("autoPipeDischarge"));
    return true;
}

platform::ObjectPtr KPLContentRepresentation::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                           QORCopySpec copySpec,
                                                           QORCopySpec subCopySpec)
{
    platform::ObjectPtr copy = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // Copies with the specs 1 and 4 are returned as the base class made them, without touching
    // links or flags.
    if (copySpec == 1 || copySpec == 4)
        return copy;
    if (auto representation = platform::cachedPointerCast<KPLContentRepresentation>(copy)) {
        // The copy starts without neighbours. Links into the original chain would make it own
        // members that do not point back to it. The two flags are settings of the frame itself and
        // are carried over.
        representation->m_nextInPipe.reset();
        representation->m_prevInPipe.reset();
        representation->m_autoPipeSupply = m_autoPipeSupply;
        representation->m_autoPipeDischarge = m_autoPipeDischarge;
    }
    return copy;
}

platform::ObjectPtr KPLContentRepresentation::copyData(const platform::ObjectPtr &data,
                                                       QORReferenceTable &refTable,
                                                       QORCopySpec copySpec,
                                                       QORCopySpec subCopySpec)
{
    const auto c = content();
    KPLContentTypeHandler *handler = c ? c->contentTypeHandler() : nullptr;
    // A handler that copies the data itself takes precedence over everything below, whatever the
    // copy spec is.
    if (auto *pipeable = platform::cachedCast<KPLPipeableDataCopying>(handler))
        return pipeable->copyDataForContentRepresentation(data, this, refTable, copySpec,
                                                          subCopySpec);
    // Spec 5 copies the frame without what it shows: the copy gets a new empty content of the same
    // type, so the type rule of the setters also holds for later changes to the copy.
    if (handler && copySpec == 5) {
        auto empty = KPLContent::contentOfContentType(c->contentType());
        if (auto pipe = contentPipe()) {
            auto pipeCopy =
                platform::cachedPointerCast<KPLContentPipe>(copyObject(pipe, refTable, 2, 2));
            // Original content and original pipe are both entered with their replacements, so that
            // code copying with the same table can find the empty content and the new pipe under
            // the originals.
            refTable.emplace(c, empty);
            refTable.emplace(data, pipeCopy);
            if (pipeCopy) {
                // The copied pipe keeps its own values and has only its content exchanged for the
                // empty one.
                pipeCopy->setContent(empty);
                return pipeCopy;
            }
        }
        // Reached for a plain content, or if copying the pipe gave nothing; the empty content then
        // becomes the data object itself.
        refTable.emplace(data, empty);
        return empty;
    }
    return Super::copyData(data, refTable, copySpec, subCopySpec);
}
