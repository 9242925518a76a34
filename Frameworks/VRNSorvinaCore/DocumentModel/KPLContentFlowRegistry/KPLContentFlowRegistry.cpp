/*
 * Keeps track, through two linked frame registries, of the frames that content flows around and of
 * the frames whose content flows, and lays out the latter again when either kind changes. Changes
 * arrive by registration, by removal or by observed path changes; they are turned into rectangles
 * in page container space and used to find neighbours. What they touch is collected in three mark
 * lists: directly invalid flowable frames, indirectly invalid ones, and changed flow-around
 * frames. One deferred run per batch of marks empties the lists and hands each flowable frame to
 * its content type handler. Observation has to start and stop together with registration, and is
 * set up again after unarchiving.
 */
#include "KPLContentFlowRegistry.h"

#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLPageContainer/KPLFlowableContentTypeProtocol.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(KPLContentFlowRegistry, [](platform::Class &c) { c.setVersion(1); })

const QString KPLContentFlowRegistryLinkFlowAround = QStringLiteral("_flowAround");
const QString KPLContentFlowRegistryLinkFlow = QStringLiteral("_contentFlow");

namespace {

// The flag is there for its initialiser: it registers the class with the unarchiver during static
// initialisation, without anyone having to call a setup function.
[[maybe_unused]] const bool flowRegistriesRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLContentFlowRegistry::staticClass());
    return true;
}();

KPLContentFlowRegistry::FlowAroundTest &flowAroundTest()
{
    // Built on first use, so a test can be set from another source file's static initialiser
    // whatever order the files are initialised in.
    static KPLContentFlowRegistry::FlowAroundTest test;
    return test;
}

// The two observation contexts: the wrap path of a flow-around frame and
// the inflow path of a flowable frame.
int FramesToFlowAroundObservationContext = 0;
// The contexts are told apart by address; their value is never read.
int FramesWithFlowableContentObservationContext = 0;

const QString flowRegistryFlowPathKey = QStringLiteral("contentFlowPath");
const QString flowRegistryInflowPathKey = QStringLiteral("contentInflowPath");

// Compares by object identity, not equality; the mark lists use it to hold a frame once.
template <typename List, typename T> bool containsIdentical(const List &list, const T *item)
{
    for (const auto &entry : list)
        if (entry.get() == item)
            return true;
    return false;
}

template <typename List, typename T> void removeIdentical(List &list, const T *item)
{
    list.removeIf([item](const auto &entry) { return entry.get() == item; });
}

// The result does not keep the frames alive, so the list it was made from has to outlive its use.
QList<KPLShapeRepresentation *> rawFrames(const QList<std::shared_ptr<KPLShapeRepresentation>> &l)
{
    QList<KPLShapeRepresentation *> frames;
    frames.reserve(l.size());
    for (const auto &frame : l)
        frames.append(frame.get());
    return frames;
}

} // namespace

// The pending run is cancelled first, then observation is ended for the frames still registered,
// so that no frame is left with this object as its observer.
KPLContentFlowRegistry::~KPLContentFlowRegistry()
{
    m_scheduledUpdate.cancel();
    if (const auto frames = framesToFlowAround())
        for (const auto &frame : frames->registeredFrameRepresentations())
            stopObservingFrame(*frame, true);
    if (const auto frames = framesWithFlowableContent())
        for (const auto &frame : frames->registeredFrameRepresentations())
            stopObservingFrame(*frame, false);
}

// Makes two separate frame registries, one under each link, so a frame can be registered in either
// or in both.
KPLContentFlowRegistryPtr KPLContentFlowRegistry::registry()
{
    auto registry = platform::create<KPLContentFlowRegistry>();
    registry->linkObject(KPLFrameRegistry::registry(), KPLContentFlowRegistryLinkFlowAround);
    registry->linkObject(KPLFrameRegistry::registry(), KPLContentFlowRegistryLinkFlow);
    return registry;
}

// Looks both links up once and keeps bare pointers; the links keep the registries alive. A missing
// link is remembered as null too, because the found flag is set regardless, until
// namedLinkDidChange drops the result.
const KPLContentFlowRegistry::FrameRegistries &KPLContentFlowRegistry::frameRegistries() const
{
    if (!m_frameRegistries.found) {
        FrameRegistries found;
        found.found = true;
        if (const platform::ObjectPtr linked =
                linkedObjectForKey(KPLContentFlowRegistryLinkFlowAround))
            found.flowAround = platform::cachedCast<KPLFrameRegistry>(linked.get());
        if (const platform::ObjectPtr linked = linkedObjectForKey(KPLContentFlowRegistryLinkFlow))
            found.flowable = platform::cachedCast<KPLFrameRegistry>(linked.get());
        m_frameRegistries = found;
    }
    return m_frameRegistries;
}

void KPLContentFlowRegistry::namedLinkDidChange(const QString &key)
{
    // Dropped for a change of any link, before the base class reacts, so a lookup made from there
    // already sees the new link instead of a stale pointer.
    m_frameRegistries = {};
    Super::namedLinkDidChange(key);
}

namespace {

// The frame registry held by the link it was found under.
KPLFrameRegistryPtr retainedRegistry(KPLFrameRegistry *registry)
{
    return registry ? std::static_pointer_cast<KPLFrameRegistry>(registry->shared_from_this())
                    : nullptr;
}

} // namespace

KPLFrameRegistryPtr KPLContentFlowRegistry::framesToFlowAround() const
{
    return retainedRegistry(frameRegistries().flowAround);
}

KPLFrameRegistryPtr KPLContentFlowRegistry::framesWithFlowableContent() const
{
    return retainedRegistry(frameRegistries().flowable);
}

std::shared_ptr<KPLPageContainer> KPLContentFlowRegistry::pageContainer() const
{
    // The static cast relies on the lookup being limited to that class.
    return std::static_pointer_cast<KPLPageContainer>(
        singleOwnerOfClass(KPLPageContainer::staticClass()));
}

void KPLContentFlowRegistry::hasBecomeSubObjectOf(KPLObject *owner, int mode)
{
    KPLPageContainer::linkedObjectsChangedOf(owner);
    Super::hasBecomeSubObjectOf(owner, mode);
}

void KPLContentFlowRegistry::willBeRemovedFromOwner(KPLObject *owner)
{
    KPLPageContainer::linkedObjectsChangedOf(owner);
    Super::willBeRemovedFromOwner(owner);
}

void KPLContentFlowRegistry::hasBeenRemovedFromOwner(KPLObject *owner)
{
    Super::hasBeenRemovedFromOwner(owner);
    // Repeated after the base class has finished, because the call in willBeRemovedFromOwner runs
    // before the removal is complete.
    KPLPageContainer::linkedObjectsChangedOf(owner);
}

// The frame's oversize bounds in page container space, the space in which frames are compared with
// each other.
platform::Rect KPLContentFlowRegistry::wrapRectOfFrame(KPLShapeRepresentation &frame)
{
    return vrnappkit::transformRect(frame.toPageContainerTransform(), frame.boundsOversize());
}

// ---- Membership

void KPLContentFlowRegistry::observeFrame(KPLShapeRepresentation &frame, bool flowAround)
{
    // Both old and new values are requested because observeValueForKeyPath compares the two
    // rectangles. Key path and context must match those in stopObservingFrame, or the observation
    // would not be removed.
    frame.addObserver(this, flowAround ? flowRegistryFlowPathKey : flowRegistryInflowPathKey,
                      platform::KeyValueObservingOptionNew | platform::KeyValueObservingOptionOld,
                      flowAround ? &FramesToFlowAroundObservationContext
                                 : &FramesWithFlowableContentObservationContext);
}

void KPLContentFlowRegistry::stopObservingFrame(KPLShapeRepresentation &frame, bool flowAround)
{
    frame.removeObserver(this, flowAround ? flowRegistryFlowPathKey : flowRegistryInflowPathKey,
                         flowAround ? &FramesToFlowAroundObservationContext
                                    : &FramesWithFlowableContentObservationContext);
}

void KPLContentFlowRegistry::registerFlowAroundFrameRepresentation(
    const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    // Returning early for a registered frame also keeps it from being observed twice.
    const auto frames = framesToFlowAround();
    if (!frame || !frames || frames->isRegistered(frame.get()))
        return;
    const platform::Rect rect = wrapRectOfFrame(*frame);
    setNeedsUpdateOfFrameRepresentationWithFlowableContentInRect(rect, frame.get());
    // The same rectangle is passed as old and new, as there is no former place whose neighbours
    // would need marking.
    flowAroundFrameRepresentationChanged(frame, rect, rect);
    frames->registerFrameRepresentation(frame);
    observeFrame(*frame, true);
}

void KPLContentFlowRegistry::unregisterFlowAroundFrameRepresentation(
    const KPLShapeRepresentation *frame)
{
    const auto frames = framesToFlowAround();
    if (!frame || !frames || !frames->isRegistered(frame))
        return;
    // Held while its neighbours hear that it left.
    const auto held = std::static_pointer_cast<KPLShapeRepresentation>(
        std::const_pointer_cast<platform::Object>(frame->shared_from_this()));
    // Observation ends before the frame is unregistered; the neighbours are marked afterwards, so
    // they are laid out without this frame among those they flow around.
    stopObservingFrame(*held, true);
    frames->unregisterFrameRepresentation(frame);
    const platform::Rect rect = wrapRectOfFrame(*held);
    setNeedsUpdateOfFrameRepresentationWithFlowableContentInRect(rect, frame);
    flowAroundFrameRepresentationChanged(held, rect, rect);
}

// Besides marking the frame itself, this reports the flow-around frames that meet its path bounds
// as changed, so its first layout receives them in the list of changed frames. The frame's own
// mark is an indirect one, which puts it ahead of the directly marked frames in the update.
void KPLContentFlowRegistry::registerFlowableContentFrameRepresentation(
    const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    const auto frames = framesWithFlowableContent();
    if (!frame || !frames || frames->isRegistered(frame.get()))
        return;
    frames->registerFrameRepresentation(frame);
    flowAroundFrameRepresentationsChangedIntersectingRect(
        vrnappkit::transformRect(frame->toPageContainerTransform(), frame->pathBounds()));
    setNeedsUpdateOfFrameRepresentationWithFlowableContent(frame, true);
    observeFrame(*frame, false);
}

void KPLContentFlowRegistry::unregisterFlowableContentFrameRepresentation(
    const KPLShapeRepresentation *frame)
{
    const auto frames = framesWithFlowableContent();
    if (!frame || !frames || !frames->isRegistered(frame))
        return;
    // The cast is needed because removing an observer changes the frame, while callers identify it
    // by a const pointer.
    stopObservingFrame(*const_cast<KPLShapeRepresentation *>(frame), false);
    // A frame that left the spread is not laid out for it any more.
    removeIdentical(m_invalidFlowableContentFrames, frame);
    removeIdentical(m_indirectInvalidFlowableContentFrames, frame);
    frames->unregisterFrameRepresentation(frame);
}

// Suits a frame registered in one role, both or none: each call returns at once when the frame is
// not registered there.
void KPLContentFlowRegistry::unregisterFrameRepresentation(const KPLShapeRepresentation *frame)
{
    unregisterFlowAroundFrameRepresentation(frame);
    unregisterFlowableContentFrameRepresentation(frame);
}

// ---- Marks

void KPLContentFlowRegistry::scheduleUpdate()
{
    // Marks raised before the run share it: ten marked frames still give one update.
    if (m_updateScheduled)
        return;
    m_updateScheduled = true;
    // Held weakly, so a waiting run does not keep the registry alive and does nothing once it is
    // gone.
    const std::weak_ptr<KPLContentFlowRegistry> weak =
        std::static_pointer_cast<KPLContentFlowRegistry>(selfObject());
    m_scheduledUpdate = platform::RunLoop::current().performAtEndOfTurn(
        [weak] {
            if (const auto registry = weak.lock())
                registry->updateContentFlow();
        },
        1, {platform::DefaultRunLoopMode});
}

// Puts the frame on the direct or the indirect list. It may stand on both; updateContentFlow then
// lays it out once, as a direct one.
void KPLContentFlowRegistry::setNeedsUpdateOfFrameRepresentationWithFlowableContent(
    const std::shared_ptr<KPLShapeRepresentation> &frame, bool indirectUpdate)
{
    if (!frame)
        return;
    FrameList &list =
        indirectUpdate ? m_indirectInvalidFlowableContentFrames : m_invalidFlowableContentFrames;
    // A frame already listed has a run pending, since the lists are emptied together with the
    // scheduled flag.
    if (containsIdentical(list, frame.get()))
        return;
    list.append(frame);
    scheduleUpdate();
}

void KPLContentFlowRegistry::setNeedsUpdateOfFrameRepresentationWithFlowableContentInRect(
    const platform::Rect &rect, const KPLShapeRepresentation *flowAroundFrame)
{
    if (const auto frames = framesWithFlowableContent())
        for (const auto &frame : frames->registeredFrameRepresentationsIntersectingRect(rect))
            if (frame.get() != flowAroundFrame)
                setNeedsUpdateOfFrameRepresentationWithFlowableContent(frame, true);
    // Asked for even when no flowable frame meets the rectangle:
    // flowAroundFrameRepresentationChanged appends to its own list without scheduling and relies
    // on this call.
    scheduleUpdate();
}

void KPLContentFlowRegistry::flowAroundFrameRepresentationChanged(
    const std::shared_ptr<KPLShapeRepresentation> &frame, const platform::Rect &rect,
    const platform::Rect &oldRect)
{
    if (!frame)
        return;
    if (!containsIdentical(m_invalidFlowAroundFrames, frame.get()))
        m_invalidFlowAroundFrames.append(frame);
    setNeedsUpdateOfFrameRepresentationWithFlowableContentInRect(rect, frame.get());
    // Frames at the old place have to be laid out again as well, to fill the space given up. A
    // frame moved from x 0 to x 300 marks the flowable frames it left and those it now meets; with
    // equal rectangles one pass is enough.
    if (oldRect != rect)
        setNeedsUpdateOfFrameRepresentationWithFlowableContentInRect(oldRect, frame.get());
}

// Marks flow-around frames as changed without marking the flowable frames near them; null and
// already listed frames are skipped, and a run is scheduled only when something was added.
void KPLContentFlowRegistry::flowAroundFrameRepresentationsChanged(const FrameList &frames)
{
    bool appended = false;
    for (const auto &frame : frames)
        if (frame && !containsIdentical(m_invalidFlowAroundFrames, frame.get())) {
            m_invalidFlowAroundFrames.append(frame);
            appended = true;
        }
    if (appended)
        scheduleUpdate();
}

void KPLContentFlowRegistry::flowAroundFrameRepresentationsChangedIntersectingRect(
    const platform::Rect &rect)
{
    const FrameList frames = flowAroundFramesIntersectingRect(rect, nullptr);
    if (!frames.isEmpty())
        flowAroundFrameRepresentationsChanged(frames);
}

// Passing null for the frame to leave out leaves none out.
KPLContentFlowRegistry::FrameList KPLContentFlowRegistry::flowAroundFramesIntersectingRect(
    const platform::Rect &rect, const KPLShapeRepresentation *without) const
{
    FrameList frames;
    if (const auto registered = framesToFlowAround())
        for (const auto &frame : registered->registeredFrameRepresentationsIntersectingRect(rect))
            if (frame.get() != without)
                frames.append(frame);
    return frames;
}

// Entry point for a frame whose rectangle may have changed. A frame with flowable content is
// marked itself if needed, and in each case its flowable neighbours at the new and old places are
// marked last.
void KPLContentFlowRegistry::setNeedsUpdateOfFrameRepresentation(
    const std::shared_ptr<KPLShapeRepresentation> &frame, const platform::Rect &rect,
    const platform::Rect &oldRect)
{
    if (!frame)
        return;
    if (hasFlowableContent(*frame)) {
        // A pure move keeps the layout unless flow-around frames are involved. From (0,0) to
        // (20,0) at 100 by 50 is a move; a new width of 120 is not, and neither are equal
        // rectangles, so both of those mark the frame directly.
        const bool moveOnly = rect != oldRect && rect.size == oldRect.size;
        if (!moveOnly)
            setNeedsUpdateOfFrameRepresentationWithFlowableContent(frame, false);
        FrameList near = flowAroundFramesIntersectingRect(rect, frame.get());
        // The old place is searched only when the new one has no flow-around frame: a frame moved
        // clear of an obstacle must still be laid out again, to lose the gap the obstacle made.
        if (near.isEmpty())
            near = flowAroundFramesIntersectingRect(oldRect, frame.get());
        if (!near.isEmpty()) {
            flowAroundFrameRepresentationsChanged(near);
            if (moveOnly)
                setNeedsUpdateOfFrameRepresentationWithFlowableContent(frame, false);
        }
    }
    flowAroundFrameRepresentationChanged(frame, rect, oldRect);
}

bool KPLContentFlowRegistry::isFlowableContentFrameRepresentationInvalid(
    const KPLShapeRepresentation *frame) const
{
    return containsIdentical(m_invalidFlowableContentFrames, frame) ||
           containsIdentical(m_indirectInvalidFlowableContentFrames, frame);
}

// ---- The update

void KPLContentFlowRegistry::updateFlowableFrame(
    const std::shared_ptr<KPLShapeRepresentation> &frame, const FrameList &invalidFlowAround)
{
    // A frame whose handler does not adopt the flowable protocol is skipped, even if it was
    // marked.
    auto *handler =
        platform::cachedCast<KPLFlowableContentTypeProtocol>(frame->contentTypeHandler());
    if (!handler)
        return;
    FrameList flowAround;
    // Without flowable content the neighbour search is saved, but the handler is still called,
    // with an empty list of frames to flow around.
    if (handler->hasFlowableContent(frame.get())) {
        const platform::Rect rect =
            vrnappkit::transformRect(frame->toPageContainerTransform(), frame->pathBounds());
        flowAround = flowAroundFramesIntersectingRect(rect, nullptr);
    }
    handler->updateContentFlowOfShapeRepresentation(frame.get(), rawFrames(flowAround),
                                                    rawFrames(invalidFlowAround));
}

// Lays out one marked frame ahead of the scheduled run and does nothing for an unmarked one. The
// marks stay in place, so the run still visits the frame.
void KPLContentFlowRegistry::updateContentFlowOfFrameRepresentation(
    const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    if (frame && isFlowableContentFrameRepresentationInvalid(frame.get()))
        updateFlowableFrame(frame, m_invalidFlowAroundFrames);
}

void KPLContentFlowRegistry::updateContentFlow()
{
    // The lists are taken out before the pass: a layout that raises marks
    // starts new lists (and schedules the next update) instead of changing
    // the ones being walked.
    const FrameList indirect = std::exchange(m_indirectInvalidFlowableContentFrames, {});
    const FrameList direct = std::exchange(m_invalidFlowableContentFrames, {});
    const FrameList changed = std::exchange(m_invalidFlowAroundFrames, {});
    // Run early (by hand), the scheduled run has nothing left to do.
    m_scheduledUpdate.cancel();
    m_scheduledUpdate = {};
    // Cleared before any layout, so that a mark raised during the pass can schedule another run.
    m_updateScheduled = false;
    // Indirect frames go first, leaving out those also marked directly. With A and B indirect and
    // B and C direct, the order is A, B, C, and B is laid out once.
    for (const auto &frame : indirect)
        if (!containsIdentical(direct, frame.get()))
            updateFlowableFrame(frame, changed);
    for (const auto &frame : direct)
        updateFlowableFrame(frame, changed);
}

// ---- Observation

void KPLContentFlowRegistry::observeValueForKeyPath(const QString &keyPath,
                                                    platform::Object *object,
                                                    const platform::KeyValueChange &change,
                                                    void *context)
{
    if (context != &FramesToFlowAroundObservationContext &&
        context != &FramesWithFlowableContentObservationContext) {
        // Observations made under other contexts belong to the base class.
        KPLList::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    auto *shape = platform::cachedCast<KPLShapeRepresentation>(object);
    if (!shape || change.isPrior)
        return;
    const auto frame = std::static_pointer_cast<KPLShapeRepresentation>(shape->selfObject());
    // Both paths go through the frame's present transform, so the two rectangles differ only by
    // what changed in the path. A value without a path falls back to the frame's wrap rectangle;
    // if both lack one the rectangles are equal, which counts as a change in place.
    const auto rectOf = [&](const QVariant &value) {
        const auto path = platform::objectFromVariant<KPLVectorPath>(value);
        if (!path)
            return wrapRectOfFrame(*frame);
        return vrnappkit::transformRect(frame->toPageContainerTransform(), path->bounds());
    };
    setNeedsUpdateOfFrameRepresentation(frame, rectOf(change.newValue), rectOf(change.oldValue));
}

// ---- Coding

void KPLContentFlowRegistry::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    // Nothing is added to the base class's data: marks and observations are not archived.
    KPLList::encodeWithCoder(coder);
}

bool KPLContentFlowRegistry::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    if (!KPLList::initWithCoder(coder))
        return false;
    // Observations are restored here because registration, which normally starts them, does not
    // run on reading. This has to follow the base class, as the frame registries are reached
    // through the object's links.
    if (const auto frames = framesToFlowAround())
        for (const auto &frame : frames->registeredFrameRepresentations())
            observeFrame(*frame, true);
    if (const auto frames = framesWithFlowableContent())
        for (const auto &frame : frames->registeredFrameRepresentations())
            observeFrame(*frame, false);
    return true;
}

// ---- Class-wide answers

void KPLContentFlowRegistry::setFlowAroundTest(FlowAroundTest test)
{
    flowAroundTest() = std::move(test);
}

bool KPLContentFlowRegistry::flowsAround(const KPLShapeRepresentation &frame)
{
    const FlowAroundTest &test = flowAroundTest();
    // With no test set, no frame counts as flowed around.
    return test && test(frame);
}

// Asks whether the handler adopts the flowable protocol, not whether there is content to lay out
// at present; updateFlowableFrame puts that second question to the handler.
bool KPLContentFlowRegistry::hasFlowableContent(const KPLShapeRepresentation &frame)
{
    return platform::cachedCast<KPLFlowableContentTypeProtocol>(frame.contentTypeHandler()) !=
           nullptr;
}
