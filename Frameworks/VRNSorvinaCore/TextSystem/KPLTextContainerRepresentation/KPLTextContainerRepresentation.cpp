/*
 * Holds the size of a text area and the shapes its text flows around, and supplies both to the
 * text containers made from it. Content, handler and storage are found through the owning frame on
 * each call, while the associated pipe is a weak link kept here. Changes of size or shapes end in
 * textContainerGeometryChanged, which notifies key observers first and the live text containers
 * after them. m_descriptors is the master list of shapes; m_descriptorList is an ordered copy of
 * it that must be reset with each edit of the master. Size and shapes are archived, and the pipe
 * link is taken from the frame again after decoding or on entering a document model.
 */
#include "KPLTextContainerRepresentation.h"

#include "TextSystem/KPLTextContainerController/KPLTextContainerViewProtocol.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Geometry/GeometryStrings.h"
#include "Runtime/Exception.h"
#include "Text/TextContainer.h"

#include <algorithm>
#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(KPLTextContainerRepresentation, [](Class &c) {
    c.setVersion(2);
    // The flow-around areas are archived with the container.
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNFlowAroundShapeDescriptor::staticClass());
    c.addProperty(QStringLiteral("globalIndex"), &KPLTextContainerRepresentation::globalIndex);
    c.addProperty(QStringLiteral("textContainerGeometry"),
                  &KPLTextContainerRepresentation::textContainerGeometry);
    // The observable keys that observers read with every change.
    c.addProperty(QStringLiteral("bounds"), &KPLTextContainerRepresentation::bounds);
    c.addProperty(QStringLiteral("associatedContentPipe"),
                  &KPLTextContainerRepresentation::associatedContentPipe);
})

namespace {

// Serves both as an archive key and as an observed key, so a new spelling would break the reading
// of stored documents as well as the observers.
const QString BoundsKey = QStringLiteral("bounds");
const QString TextViewSizeKey = QStringLiteral("textViewSize");
const QString DescriptorsKey = QStringLiteral("flowAroundShapeDescr");
const QString TextContainerVersionKey = QStringLiteral("version");
const QString GeometryKey = QStringLiteral("textContainerGeometry");
const QString PipeKey = QStringLiteral("associatedContentPipe");

// Rejects NaN, infinite and negative sides. Zero is allowed: 0 by 0 passes, -1 by 10 does not.
bool isFiniteSize(const Size &size)
{
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 &&
           size.height >= 0;
}

} // namespace

KPLTextContainerRepresentationPtr
KPLTextContainerRepresentation::representationWithSize(const Size &size)
{
    auto representation = create<KPLTextContainerRepresentation>();
    // Set directly, without change notices, because nothing can observe the new object or have a
    // text container from it yet.
    representation->m_bounds = Rect(0, 0, size.width, size.height);
    return representation;
}

QString KPLTextContainerRepresentation::controllerClassName() const
{
    return QStringLiteral("KPLTextContainerController");
}

QSet<QString> KPLTextContainerRepresentation::observableKeyPaths() const
{
    QSet<QString> paths = KPLContentRepresentation::observableKeyPaths();
    paths << GeometryKey << BoundsKey << PipeKey << QStringLiteral("globalIndex");
    return paths;
}

// ---- Navigation

std::shared_ptr<KPLFrameRepresentation> KPLTextContainerRepresentation::frameRepresentation() const
{
    return std::dynamic_pointer_cast<KPLFrameRepresentation>(singleSuperObjectOfClass(
        KPLFrameRepresentation::staticClass(), KPLPageContainerLayer::staticClass()));
}

KPLContentRepresentationPtr KPLTextContainerRepresentation::textCellRepresentation() const
{
    const KPLObjectList owners = this->owners();
    // The first owner that is a content representation wins. Finding none is reported as an error
    // but still returns null, so callers have to check.
    for (const KPLObjectPtr &owner : owners)
        if (auto cell = std::dynamic_pointer_cast<KPLContentRepresentation>(owner))
            return cell;
    VRN_REPORT_ERROR(nullptr, &staticClass(),
                     QStringLiteral("Super representation of text container representation has "
                                    "to be content representation"));
    return nullptr;
}

std::shared_ptr<KPLContent> KPLTextContainerRepresentation::contentFromFrameRepresentation() const
{
    const auto frame = frameRepresentation();
    std::shared_ptr<KPLContent> content;
    // Only the first output is wanted, so the others are passed as null. Without a frame the
    // content stays null.
    if (frame)
        frame->getContentInfo(&content, nullptr, nullptr, nullptr);
    return content;
}

KPLTextFrameTypeHandler *KPLTextContainerRepresentation::textFrameTypeHandler() const
{
    const auto frame = frameRepresentation();
    KPLContentTypeHandler *handler = nullptr;
    if (frame)
        frame->getContentInfo(nullptr, &handler, nullptr, nullptr);
    // The frame's handler may be one for another kind of content; the cast then gives null, and
    // textStorage gives null with it.
    return dynamic_cast<KPLTextFrameTypeHandler *>(handler);
}

std::shared_ptr<KPLContentPipe>
KPLTextContainerRepresentation::contentPipeFromFrameRepresentation() const
{
    const auto frame = frameRepresentation();
    std::shared_ptr<KPLContentPipe> pipe;
    if (frame)
        frame->getContentInfo(nullptr, nullptr, nullptr, &pipe);
    return pipe;
}

std::shared_ptr<VRNTextStorage> KPLTextContainerRepresentation::textStorage() const
{
    KPLTextFrameTypeHandler *handler = textFrameTypeHandler();
    const auto content = contentFromFrameRepresentation();
    return handler && content ? handler->textStorageOfContent(content.get()) : nullptr;
}

// The place of this representation among all those of the pipe, counted from zero: the third in
// the list gets 2. The pipe comes from the frame, not from m_pipe, and the result is NotFound
// without a pipe or when the list does not contain this object.
qint64 KPLTextContainerRepresentation::globalIndex() const
{
    const auto pipe = contentPipeFromFrameRepresentation();
    if (!pipe)
        return Range::NotFound;
    const auto all = KPLTextFrameTypeHandler::textContainerRepresentationsOfContentPipe(*pipe);
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i].get() == this)
            return i;
    return Range::NotFound;
}

// ---- Geometry

Rect KPLTextContainerRepresentation::bounds() const
{
    return m_bounds;
}

void KPLTextContainerRepresentation::setBounds(const Rect &bounds, KPLTransformMode)
{
    // The origin is dropped: bounds of 300 by 200 at (10, 20) are kept as 300 by 200 at (0, 0). A
    // mere move therefore compares equal below and sends no notice.
    const Rect sized(0, 0, bounds.width(), bounds.height());
    if (sized == m_bounds)
        return;
    willChangeValueForKey(BoundsKey);
    m_bounds = sized;
    didChangeValueForKey(BoundsKey);
    // The containers get their new size before the geometry notice goes out, because the
    // controller answers that notice by telling the layout manager that the container has changed.
    for (VRNTextContainer *container : textContainers())
        container->setContainerSize(sized.size);
    textContainerGeometryChanged();
}

Rect KPLTextContainerRepresentation::boundsOversize() const
{
    Rect oversize = KPLContentRepresentation::boundsOversize();
    // Widens the area on both sides by the padding and leaves the height alone. With a padding of
    // 5, an x of 0 and a width of 100 become -5 and 110.
    const double padding = defaultLineFragmentPadding();
    oversize.origin.x -= padding;
    oversize.size.width += 2 * padding;
    return oversize;
}

double KPLTextContainerRepresentation::defaultLineFragmentPadding()
{
    // A negative value means not asked yet. The first call takes the default from a fresh text
    // container, and later calls reuse it.
    static double padding = -1;
    if (padding < 0)
        padding = create<TextContainer>()->lineFragmentPadding();
    return padding;
}

// ---- Display

void KPLTextContainerRepresentation::setNeedsDisplayInRect(const Rect &rect,
                                                           bool avoidAdditionalLayout)
{
    // All receivers are gathered before the first one is called, so a receiver that changes the
    // owners or delegates does not disturb the loop.
    QList<ObjectPtr> receivers;
    for (const KPLObjectPtr &owner : owners())
        receivers << owner;
    // A controller may already be in the list as an owner; the test keeps it from being notified
    // twice.
    for (const KPLObjectPtr &owner :
         ownersMatchingClassLayerMask(KPLObjectControllerClassLayerMask))
        if (!receivers.contains(owner))
            receivers << owner;
    for (const ObjectPtr &delegate : delegates())
        receivers << delegate;
    // Receivers that do not implement the observer interface are passed over.
    for (const ObjectPtr &receiver : std::as_const(receivers))
        if (auto *observer = dynamic_cast<KPLTextContainerRepresentationObserver *>(receiver.get()))
            observer->kplTextContainerRepresentationDidChangeInRect(this, rect,
                                                                    avoidAdditionalLayout);
}

void KPLTextContainerRepresentation::drawContentsRect(const Rect &rect, quint64, int phase,
                                                      KPXAbstractView *view)
{
    // The text is drawn in phase 0 only, so that further phases do not draw it again.
    if (phase != 0)
        return;
    KPLTextContainerViewProtocol *textView = KPLTextContainerViewProtocol::ofView(view);
    if (!textView || !textView->hasTextView()) {
        // A view without a text view of its own (made for output only, or a
        // second view of this representation in one document view, as a
        // frame over the gutter has on the sheets of both pages) borrows
        // that of another view of the representation: one in the same
        // document view, else the first one found.
        textView = nullptr;
        // Stays null when no view is given. No candidate then counts as being in the same document
        // view, and the first usable one is taken.
        const KPLDocumentViewRoot *documentView = view ? view->documentView() : nullptr;
        for (const KPLObjectPtr &owner : controllers()) {
            auto *controller = dynamic_cast<KPLController *>(owner.get());
            auto *otherView =
                controller ? dynamic_cast<KPXAbstractView *>(controller->view().get()) : nullptr;
            auto *other = otherView ? KPLTextContainerViewProtocol::ofView(otherView) : nullptr;
            // This also skips the asking view itself, since it got here for lack of a text view.
            if (!other || !other->hasTextView())
                continue;
            const bool sameDocumentView = documentView && otherView->documentView() == documentView;
            // The first usable view is kept as a fallback until one in the same document view
            // replaces it and ends the search. With A in another document view and B in this one,
            // A is taken first and then gives way to B.
            if (!textView || sameDocumentView)
                textView = other;
            if (sameDocumentView)
                break;
        }
    }
    // If no view can lend its text view, nothing is drawn.
    if (textView)
        textView->drawTextRect(rect);
}

bool KPLTextContainerRepresentation::isSimpleRectangularTextContainer() const
{
    // True only when the text frame's own area is the sole shape and is a rectangle. A single wrap
    // area makes the count 2 and the answer false, and an empty list is false too.
    return m_descriptors.size() == 1 && m_descriptors.front().descriptor->inverseFlow() &&
           m_descriptors.front().descriptor->isRectangularArea();
}

// ---- Flow around

QList<VRNFlowAroundShapeDescriptorPtr>
KPLTextContainerRepresentation::flowAroundShapeDescriptors() const
{
    // Asked for every line: the list is made once per change.
    if (!m_descriptorList) {
        // Two passes keep the stored order within each group: entries wrap A, own area T, wrap B
        // come out as T, A, B.
        QList<VRNFlowAroundShapeDescriptorPtr> descriptors;
        descriptors.reserve(qsizetype(m_descriptors.size()));
        // The text frame's own area first, then the wrap areas in the order
        // they were made.
        for (const DescriptorEntry &entry : m_descriptors)
            if (entry.descriptor->inverseFlow())
                descriptors << entry.descriptor;
        for (const DescriptorEntry &entry : m_descriptors)
            if (!entry.descriptor->inverseFlow())
                descriptors << entry.descriptor;
        // An empty result is stored as well, so a container without shapes does not build the list
        // again for each line.
        m_descriptorList = std::move(descriptors);
    }
    return *m_descriptorList;
}

VRNFlowAroundShapeDescriptorPtr
KPLTextContainerRepresentation::flowAroundDescriptorForFrameRepresentation(
    const KPLShapeRepresentation *frame) const
{
    // The frame pointer serves only as a key for comparison and is not followed here.
    for (const DescriptorEntry &entry : m_descriptors)
        if (entry.frame == frame)
            return entry.descriptor;
    return nullptr;
}

// Makes or renews the shape of one frame without sending any notice; the caller has to call
// textContainerGeometryChanged afterwards. The text frame must not be null when a shape is to be
// made, because it is dereferenced for the descriptor.
void KPLTextContainerRepresentation::updateFlowAroundDescriptorForFrameRepresentation(
    const std::shared_ptr<KPLFrameRepresentation> &frame,
    const std::shared_ptr<KPLFrameRepresentation> &textFrame)
{
    if (!frame)
        return;
    // A frame that no longer makes text flow around it loses its shape. The text frame is exempt
    // from this test, since its own area is needed whatever its flow mode.
    if (frame != textFrame && frame->contentFlowMode() == KPLContentFlowNone) {
        removeFlowAroundDescriptorForFrameRepresentation(frame.get());
        return;
    }
    auto descriptor =
        VRNFlowAroundShapeDescriptor::descriptorForFrameRepresentation(frame, *this, *textFrame);
    for (DescriptorEntry &entry : m_descriptors)
        if (entry.frame == frame.get()) {
            // Replaced in place, so the frame keeps its position in the order that
            // flowAroundShapeDescriptors returns.
            entry.descriptor = std::move(descriptor);
            m_descriptorList.reset();
            return;
        }
    m_descriptors.push_back({frame.get(), std::move(descriptor)});
    m_descriptorList.reset();
}

void KPLTextContainerRepresentation::removeFlowAroundDescriptorForFrameRepresentation(
    const KPLShapeRepresentation *frame)
{
    // A frame without an entry is simply not found, so callers need not test for one first.
    std::erase_if(m_descriptors, [frame](const DescriptorEntry &e) { return e.frame == frame; });
    m_descriptorList.reset();
}

bool KPLTextContainerRepresentation::hasFlowAroundDescriptorForFrameRepresentation(
    const KPLShapeRepresentation *frame) const
{
    return flowAroundDescriptorForFrameRepresentation(frame) != nullptr;
}

// Drops the shapes of frames that are no longer listed, keeps that of the text frame, and returns
// whether any was dropped so that the caller knows if layout is affected.
bool KPLTextContainerRepresentation::consolidateForFlowAroundFrameRepresentations(
    const QList<KPLShapeRepresentation *> &frames, const KPLShapeRepresentation *textFrame)
{
    bool removed = false;
    // Runs from the end so that erasing does not shift entries still to be visited: after index 1
    // is erased, the former index 2 moves to 1, which has been dealt with, and the loop goes on at
    // 0.
    for (auto i = qsizetype(m_descriptors.size()) - 1; i >= 0; --i) {
        const KPLShapeRepresentation *frame = m_descriptors[std::size_t(i)].frame;
        if (frame == textFrame || frames.contains(frame))
            continue;
        m_descriptors.erase(m_descriptors.begin() + i);
        m_descriptorList.reset();
        removed = true;
    }
    return removed;
}

void KPLTextContainerRepresentation::updateFlowAroundFrameRepresentations(
    const QList<KPLShapeRepresentation *> &frames,
    const std::shared_ptr<KPLFrameRepresentation> &textFrame,
    const QList<KPLShapeRepresentation *> &changedFrames)
{
    if (!textFrame)
        return;
    // Both areas are converted to page container coordinates, since frames with different
    // transforms can be compared only in a common system.
    const Rect area = vrnappkit::transformRect(
        const_cast<KPLTextContainerRepresentation *>(this)->toPageContainerTransform(),
        pathBounds());
    bool changed = false;
    for (KPLShapeRepresentation *candidate : frames) {
        auto *frame = dynamic_cast<KPLFrameRepresentation *>(candidate);
        if (!frame)
            continue;
        // Uses the oversize bounds, so a frame whose plain bounds stop short of the text area can
        // still count as reaching it.
        const Rect reach =
            vrnappkit::transformRect(frame->toPageContainerTransform(), frame->boundsOversize());
        if (reach.intersects(area) && frame->contentFlowMode() != KPLContentFlowNone) {
            // A shape is computed only if it is absent or its frame is listed as changed;
            // otherwise the existing one is kept and does not count as a change.
            if (!hasFlowAroundDescriptorForFrameRepresentation(frame) ||
                changedFrames.contains(candidate)) {
                updateFlowAroundDescriptorForFrameRepresentation(
                    std::static_pointer_cast<KPLFrameRepresentation>(frame->selfObject()),
                    textFrame);
                changed = true;
            }
        } else if (hasFlowAroundDescriptorForFrameRepresentation(frame)) {
            // The frame has moved out of reach or stopped influencing the flow, so its old shape
            // must not go on pushing text aside.
            removeFlowAroundDescriptorForFrameRepresentation(frame);
            changed = true;
        }
    }
    // The loop above sees only listed frames; this call catches the shapes of frames that have
    // left the list.
    const bool removed = consolidateForFlowAroundFrameRepresentations(frames, textFrame.get());
    // Ensures the text frame's own area exists. If that area was up to date and nothing else was
    // added, renewed or dropped, the method returns without a notice and spares a new layout.
    if (!hasFlowAroundDescriptorForFrameRepresentation(textFrame.get()) ||
        changedFrames.contains(textFrame.get())) {
        updateFlowAroundDescriptorForFrameRepresentation(textFrame, textFrame);
    } else if (!removed && !changed) {
        return;
    }
    textContainerGeometryChanged();
}

void KPLTextContainerRepresentation::textContainerGeometryChanged()
{
    // Both notices follow the actual change, so the first one does not mark a moment when the old
    // geometry could still be read.
    willChangeValueForKey(GeometryKey);
    didChangeValueForKey(GeometryKey);
    for (VRNTextContainer *container : textContainers())
        container->flowAroundShapesChanged();
}

// ---- Piping

void KPLTextContainerRepresentation::setAssociatedContentPipe(
    const std::shared_ptr<KPLContentPipe> &pipe)
{
    // Setting the pipe that is already linked, or null when no linked pipe is alive, sends no
    // notice.
    if (pipe == m_pipe.lock() && (pipe || m_pipe.expired()))
        return;
    willChangeValueForKey(PipeKey);
    // The link must change between the two notices, because the controller reads it back from here
    // when the second one arrives.
    m_pipe = pipe;
    didChangeValueForKey(PipeKey);
}

void KPLTextContainerRepresentation::hasBeenAddedToContentPipe(
    const std::shared_ptr<KPLContentPipe> &pipe)
{
    setAssociatedContentPipe(pipe);
}

void KPLTextContainerRepresentation::willBeRemovedFromContentPipe(
    const std::shared_ptr<KPLContentPipe> &)
{
    // The link is cleared whichever pipe is named in the call.
    setAssociatedContentPipe(nullptr);
}

void KPLTextContainerRepresentation::objectDidMoveToDocumentModel(const KPLObjectPtr &model)
{
    KPLContentRepresentation::objectDidMoveToDocumentModel(model);
    // On leaving a model, when the argument is null, the link is left as it is.
    if (model)
        restorePipeOfFrame();
}

void KPLTextContainerRepresentation::finishDecodingWithCoder(VRNKeyedUnarchiver &)
{
    // Reached because initWithCoder signs up for this message. While the object itself is being
    // decoded, its frame may not be connected yet, and the lookup through the owners would find
    // nothing.
    restorePipeOfFrame();
}

void KPLTextContainerRepresentation::restorePipeOfFrame()
{
    // Directly, without change notices: the link is not archived.
    if (const auto frame = frameRepresentation())
        if (const auto content = frame->contentRepresentation())
            m_pipe = content->contentPipe();
}

// ---- Text containers

std::shared_ptr<VRNTextContainer> KPLTextContainerRepresentation::makeTextContainer()
{
    // Clearing expired entries whenever a container is made keeps the list from growing as
    // containers come and go.
    forgetDeadTextContainers();
    // The container keeps this representation alive as its source.
    const auto self = std::static_pointer_cast<KPLTextContainerRepresentation>(selfObject());
    // The pointer shares ownership with this representation but points to its shape source part,
    // whose address can differ from that of the whole object under multiple inheritance.
    auto container =
        VRNTextContainer::containerWithSource(std::shared_ptr<VRNFlowAroundShapeSource>(
            self, static_cast<VRNFlowAroundShapeSource *>(self.get())));
    // Stored weakly, because the container already owns this representation; a strong reference
    // back would form a cycle and neither would be freed.
    m_textContainers.push_back(container);
    return container;
}

// Returns plain pointers that do not keep the containers alive, so they are for immediate use and
// must not be stored.
QList<VRNTextContainer *> KPLTextContainerRepresentation::textContainers() const
{
    QList<VRNTextContainer *> containers;
    for (const auto &weak : m_textContainers)
        if (const auto container = weak.lock())
            containers << container.get();
    return containers;
}

void KPLTextContainerRepresentation::forgetDeadTextContainers()
{
    std::erase_if(m_textContainers, [](const auto &weak) { return weak.expired(); });
}

// ---- Coding and copying

void KPLTextContainerRepresentation::encodeWithCoder(KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    KPLContentRepresentation::encodeWithCoder(coder);
    coder.encodeString(stringFromRect(m_bounds), BoundsKey);
    QVariantList descriptors;
    // Only the descriptors are written. The frame key of each entry is left out, since
    // initWithCoder obtains it from the descriptor again.
    for (const DescriptorEntry &entry : m_descriptors)
        descriptors << toVariant(entry.descriptor);
    coder.encodeArray(descriptors, DescriptorsKey);
}

bool KPLTextContainerRepresentation::initWithCoder(KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    if (!KPLContentRepresentation::initWithCoder(coder))
        return false;
    const qint64 version = coder.decodeInt64(TextContainerVersionKey);
    Size size;
    // Version 2 stores a rectangle, of which only the size is used, and version 1 stores a bare
    // size under another key. Any other number fails the decoding instead of guessing at a layout.
    if (version == 2) {
        size = rectFromString(coder.decodeString(BoundsKey)).size;
    } else if (version == 1) {
        size = sizeFromString(coder.decodeString(TextViewSizeKey));
    } else {
        coder.failWithReason(
            QStringLiteral("A text container of version %1 cannot be read.").arg(version));
        return false;
    }
    // The size comes from parsed text and may be negative or not finite, so it is tested before it
    // becomes the bounds that layout relies on.
    if (!isFiniteSize(size)) {
        coder.failWithReason(QStringLiteral("A text container's size is not a size."));
        return false;
    }
    m_bounds = Rect(0, 0, size.width, size.height);
    // Another kind of unarchiver does not send the finishing message; the pipe link then waits
    // until the object moves to a document model.
    if (auto *unarchiver = dynamic_cast<VRNKeyedUnarchiver *>(&coder))
        unarchiver->registerForFinishDecodingMessage(selfObject());
    m_descriptors.clear();
    m_descriptorList.reset();
    for (const QVariant &value : coder.decodeArray(DescriptorsKey)) {
        // Entries that are not flow-around descriptors are skipped without failing the whole
        // container.
        auto descriptor = objectFromVariant<VRNFlowAroundShapeDescriptor>(value);
        if (!descriptor)
            continue;
        const auto frame = descriptor->frameRepresentation();
        // Keeps one entry per frame, the last one read: descriptors for frames A, B, A leave B and
        // then the second A.
        removeFlowAroundDescriptorForFrameRepresentation(frame.get());
        m_descriptors.push_back({frame.get(), descriptor});
        m_descriptorList.reset();
    }
    // Decoding the nested descriptors can fail too, so the coder's state is asked once more at the
    // end.
    return !coder.hasFailed();
}

ObjectPtr KPLTextContainerRepresentation::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                       QORCopySpec copySpec,
                                                       QORCopySpec subCopySpec)
{
    ObjectPtr copy = KPLContentRepresentation::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // For these two copy specs the result of the superclass is returned untouched.
    if (copySpec == 1 || copySpec == 4)
        return copy;
    // The superclass may return null, this same object or one of another class, and the size is
    // written only to a distinct copy of this class. Shapes, text containers and the pipe link are
    // not carried over here.
    if (auto *copied = dynamic_cast<KPLTextContainerRepresentation *>(copy.get());
        copied && copied != this)
        copied->m_bounds = m_bounds;
    return copy;
}
