/*
 * Places a queue of items (file URLs, raw data, pasted items or finished contents) by a click, a
 * click on a frame or a drag. Setup fills one list, and load sets the counters and builds cursors
 * that carry a thumbnail of the current item. Each gesture imports the current item, and the
 * import's completion puts the content into a new or existing frame. A click takes its item off
 * the queue once the import has succeeded, a drag already when the drawing is finalised. Each
 * reset raises a placement number, by which a late completion can tell that its placement is over.
 */
#include "VRNContentPlacementEditMode.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLMediaContentType/KPLMediaContentType.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationGrabpointController.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentCmd.h"
#include "EditModes/Generic/VRNContentFrameAdding.h"
#include "MediaSystem/KPLContentImportOperation/KPLContentImportOperation.h"
#include "MediaSystem/KPLImageFrameTypeHandler/KPLImageFrameTypeHandler.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"
#include "VRNSorvinaCore.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKit/QORProcessingWindow/QORProcessingWindowController.h"
#include "Commands/ApplicationCommands.h"
#include "Entities/QORFileURLEntity/QORFileURLEntity.h"
#include "Entities/QORFileURLEntity/QORImageExtensions.h"
#include "VRNAppKit.h"

#include "Foundation/Bundle.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/TypeIdentifier.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Runtime/Log.h"

#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QTimer>

#include <algorithm>

using namespace platform;

const QString VRNContentPlacementEditModeIdentifier = QStringLiteral("VRNContentPlacementEditMode");

PLATFORM_DEFINE_CLASS(VRNContentPlacementEditMode, [](Class &c) { c.setVersion(1); })

namespace {

// Hit-test flags of the deselection before a placement.
constexpr quint64 PlacementDeselectFlags = 27;
// A click makes the frame to the content's own size, fitted into the
// visible area; the content then fills it proportionally (making the frame
// to the content again would undo the fitting).
constexpr unsigned PlacementNewFrameAdjustRule = 8;
// Thumbnails of files are made up to this size; composeCursor shrinks them further to the cursor's
// limit below.
constexpr int PlacementThumbnailSide = 128;
constexpr int PlacementCursorThumbnailSide = 64;

// Whether an imported picture can be drawn (the importer takes in files
// that still do not decode); other kinds of content pass.
bool placedPictureDecodes(KPLContent &content, Error *error)
{
    auto *images = dynamic_cast<KPLImageFrameTypeHandler *>(content.contentTypeHandler());
    if (!images)
        return true;
    Error failure;
    // Only the success of decoding counts here; the picture itself is not kept.
    if (images->imageForContent(&content, &failure))
        return true;
    // The handler's own error goes first; the general one fills in when the handler failed without
    // giving any, so that the failure does not pass for a quiet end.
    setError(error, !failure.isNull()
                        ? failure
                        : Error::withDescription(VRNSorvinaCoreErrorDomain, 259,
                                                 QStringLiteral("The picture could not be read.")));
    return false;
}

// The picture of a standard cursor shape, which has none of its own.
QImage placementBaseImage(const Cursor &cursor, bool hand, Point *hotSpot)
{
    // A cursor with a picture keeps it together with its hot spot; the hand argument matters only
    // for the shapes drawn below.
    if (!cursor.image().isNull()) {
        *hotSpot = cursor.hotSpot();
        return cursor.image();
    }
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hand) {
        // An arrow with its tip at the top left.
        const QPolygonF arrow({{1, 1}, {1, 17}, {5, 13}, {8, 20}, {11, 19}, {8, 12}, {13, 12}});
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(Qt::black);
        painter.drawPolygon(arrow);
        *hotSpot = Point(1, 1);
    } else {
        // White is drawn first with width 3, then black with width 1 over it, which leaves a white
        // rim on both sides of the line. The other order would cover the black. A line of width 1
        // centred on 11.5 fills pixel 11, where the hot spot lies.
        for (const QColor &colour : {QColor(Qt::white), QColor(Qt::black)}) {
            painter.setPen(QPen(colour, colour == Qt::white ? 3 : 1));
            painter.drawLine(QPointF(11.5, 1), QPointF(11.5, 22));
            painter.drawLine(QPointF(1, 11.5), QPointF(22, 11.5));
        }
        *hotSpot = Point(11, 11);
    }
    return image;
}

// The desktop's icon for a type (its MIME type's, else the generic one of
// its kind); without an icon theme a drawn sheet of paper.
QImage iconForType(const QString &type)
{
    const QSize size(PlacementCursorThumbnailSide, PlacementCursorThumbnailSide);
    const QMimeType mime = QMimeDatabase().mimeTypeForName(TypeIdentifier::preferredMIMEType(type));
    if (mime.isValid()) {
        const QIcon icon =
            QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
        // An icon can exist and still yield no picture at this size, so both are tested before the
        // type's icon is taken; otherwise the drawn sheet follows.
        if (!icon.isNull()) {
            const QImage image = icon.pixmap(size).toImage();
            if (!image.isNull())
                return image;
        }
    }
    return QORFileURLEntity::iconForFile(QString(), size);
}

} // namespace

void VRNContentPlacementEditMode::init()
{
    VRNGenericEditMode::init();
    setIdentifier(VRNContentPlacementEditModeIdentifier);
    setOwnerClass(&staticClass());
    // makeCursors draws the thumbnail over this cursor, and shows it alone for items without a
    // thumbnail, except pasted ones.
    setDefaultCursor(Cursor::crosshairCursor());
}

qsizetype VRNContentPlacementEditMode::numberOfItems() const
{
    // The size of the loaded list, which does not shrink as items are placed; m_remaining counts
    // what is left. Raw data and pasted items share one list and differ only in the placement
    // type.
    switch (m_placementType) {
    case PlacementFileURLs:
        return m_urls.size();
    case PlacementPasteboardItems:
    case PlacementDataDescriptors:
        return m_descriptors.size();
    case PlacementContents:
        return m_contents.size();
    default:
        return 0;
    }
}

// The list has to be filled before this runs, because makeCursors reads the current item from it.
// Three items give 3 remaining and index 0; an empty list gives 0 and -1, and the gesture handlers
// take -1 as nothing to place.
void VRNContentPlacementEditMode::load(PlacementType type, qsizetype count,
                                       const QVariantMap &options)
{
    m_placementType = type;
    m_importOptions = options;
    m_remaining = quint64(count);
    m_current = count > 0 ? 0 : -1;
    makeCursors();
}

void VRNContentPlacementEditMode::setupWithContentURLs(const QList<QUrl> &urls,
                                                       const QVariantMap &options)
{
    // Has to come before the list is set, since it empties all lists. It also outdates an import
    // still running for an earlier setup.
    cleanUp();
    m_urls = urls;
    load(PlacementFileURLs, urls.size(), options);
}

void VRNContentPlacementEditMode::setupWithDataDescriptors(
    const QList<VRNContentPlacementDataDescriptor> &items, unsigned adjustRule)
{
    cleanUp();
    m_descriptors = items;
    // The adjust rule travels as an import option; the completion in importCurrentItem reads it
    // back from the operation and gives it to the placing step.
    load(PlacementDataDescriptors, items.size(), {{kKPLImportOptionAdjustRule, adjustRule}});
}

void VRNContentPlacementEditMode::setupWithPasteboardItems(
    const QList<VRNContentPlacementDataDescriptor> &items, unsigned adjustRule)
{
    cleanUp();
    m_descriptors = items;
    // The same list as for raw data, but the type makes a difference: pasted items can show an
    // icon of their type and fall back to the paste cursor, while raw data shows the default
    // cursor.
    load(PlacementPasteboardItems, items.size(), {{kKPLImportOptionAdjustRule, adjustRule}});
}

void VRNContentPlacementEditMode::setupWithContents(
    const QList<std::shared_ptr<KPLContent>> &contents, unsigned adjustRule)
{
    cleanUp();
    m_contents = contents;
    load(PlacementContents, contents.size(), {{kKPLImportOptionAdjustRule, adjustRule}});
}

// Brings the mode back to having nothing to place. The undo action name goes too, so a name set
// before one of the setup methods is lost.
void VRNContentPlacementEditMode::cleanUp()
{
    m_remaining = 0;
    m_current = -1;
    m_importOptions.clear();
    m_placementType = PlacementNone;
    m_urls.clear();
    m_descriptors.clear();
    m_contents.clear();
    m_undoActionName.clear();
    m_creationCursor.reset();
    m_pointingCursor.reset();
    m_importing = false;
    // Completions carry the number that was valid when their import began. One begun under 4 finds
    // 5 after a reset and leaves the counters of the new placement alone.
    ++m_placement;
}

// ---- Thumbnails and cursors

QImage VRNContentPlacementEditMode::thumbnailForURL(const QUrl &url)
{
    // A picture that is no larger than a thumbnail is its own thumbnail.
    QImageReader reader(url.toLocalFile());
    // An invalid size, as for a file that is no picture, leads to the general thumbnail below. A
    // picture of 100 x 60 is read as it is; one of 400 x 300 goes to the thumbnail maker.
    const QSize own = reader.size();
    if (url.isLocalFile() && own.isValid() && own.width() <= PlacementThumbnailSide &&
        own.height() <= PlacementThumbnailSide) {
        const QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    return QORImageExtensions::thumbnailImageWithContentsOfURL(
        url, QSize(PlacementThumbnailSide, PlacementThumbnailSide));
}

QImage VRNContentPlacementEditMode::thumbnailForPasteboardItem(
    const VRNContentPlacementDataDescriptor &item) const
{
    // An item without data that names a local file counts as that file. importCurrentItem and
    // frameTakesCurrentItem make the same test; the three have to agree, or thumbnail, accepting
    // frame and import would be about different things.
    if (item.data.isEmpty() && item.sourceURL.isLocalFile())
        return thumbnailForURL(item.sourceURL);
    const auto docView = hostedDocView();
    const auto model = docView ? docView->documentModel() : nullptr;
    const auto registry = model ? model->contentTypeRegistry() : nullptr;
    if (!registry) {
        log(QStringLiteral("The content placement mode has no document view for the thumbnail of "
                           "a pasted item."));
        return {};
    }
    // An icon is given only when some registered content type can import the item. Conformance is
    // tested, not equality, so a more special type passes as well. Otherwise the null image makes
    // makeCursors use the paste cursor.
    for (const auto &type : registry->registeredContentTypes()) {
        if (!type)
            continue;
        for (const QString &imported : type->supportedUTIsForImport())
            if (TypeIdentifier::conformsTo(item.dataUTI, imported))
                return iconForType(item.dataUTI);
    }
    return {};
}

QImage VRNContentPlacementEditMode::createThumbnailForCurrentItem() const
{
    // Also catches the index -1, which stands when nothing is loaded or the last item has been
    // taken.
    if (m_current < 0 || m_current >= numberOfItems())
        return {};
    switch (m_placementType) {
    case PlacementFileURLs:
        return thumbnailForURL(m_urls.at(m_current));
    case PlacementPasteboardItems:
        return thumbnailForPasteboardItem(m_descriptors.at(m_current));
    case PlacementContents: {
        const auto &content = m_contents.at(m_current);
        // Only media contents with a proxy have a thumbnail; a null content, another kind of
        // content or a missing proxy ends in a null image.
        auto *media =
            content ? dynamic_cast<KPLMediaContentType *>(content->contentTypeHandler()) : nullptr;
        const auto proxy = media ? media->mediaProxyOfContent(content.get()) : nullptr;
        return proxy ? proxy->thumbnail() : QImage();
    }
    default:
        // Raw data has no thumbnail.
        return {};
    }
}

std::shared_ptr<Cursor>
VRNContentPlacementEditMode::composeCursor(const Cursor &base, const QImage &thumbnail, bool under)
{
    Point hotSpot;
    // The under argument stands for the hand: the thumbnail then lies beneath it, shifted to the
    // lower right. For the crosshair the thumbnail lies on top and starts at the hot spot.
    const QImage baseImage = placementBaseImage(base, under, &hotSpot);
    // Shrunk to fit 64 x 64 with its proportions, never enlarged.
    QSize fitted = thumbnail.size();
    // A thumbnail of 128 x 96 becomes 64 x 48, while one of 40 x 30 keeps its size.
    if (fitted.width() > PlacementCursorThumbnailSide ||
        fitted.height() > PlacementCursorThumbnailSide)
        fitted.scale(PlacementCursorThumbnailSide, PlacementCursorThumbnailSide,
                     Qt::KeepAspectRatio);
    // With the drawn arrow of 24 x 24 the thumbnail starts at (8, 12), so that it overlaps the
    // arrow's lower right part.
    const QPointF offset = under ? QPointF(baseImage.width() - 16, baseImage.height() - 12)
                                 : QPointF(hotSpot.x, hotSpot.y);
    // Large enough for both pictures. A thumbnail of 64 x 48 needs 75 x 59 with the drawn
    // crosshair (start 11, 11) and 72 x 60 with the drawn arrow (start 8, 12).
    const QSize size(std::max(baseImage.width(), qRound(offset.x()) + fitted.width()),
                     std::max(baseImage.height(), qRound(offset.y()) + fitted.height()));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF thumbRect(offset, QSizeF(fitted));
    if (!under)
        painter.drawImage(QPointF(0, 0), baseImage);
    // Half transparent, so that the crosshair beneath and the page can be seen through the
    // thumbnail.
    painter.setOpacity(0.5);
    painter.drawImage(thumbRect, thumbnail);
    // Set back before the hand is drawn, which would otherwise come out half transparent too.
    painter.setOpacity(1.0);
    if (under)
        painter.drawImage(QPointF(0, 0), baseImage);
    // Painting has to end before the image is handed to the cursor, as the painter still works on
    // it until then.
    painter.end();
    // The hand's hot spot moves to where the thumbnail starts.
    return std::make_shared<Cursor>(image, QImage(),
                                    under ? Point(offset.x(), offset.y()) : hotSpot);
}

// Only stores the cursors. The creation cursor is the mode's own; the pointing cursor goes to the
// grabpoints of frames that take the item. Without a thumbnail both are the same fallback, which
// can be null, so each use tests for null.
void VRNContentPlacementEditMode::makeCursors()
{
    const QImage thumbnail = createThumbnailForCurrentItem();
    if (thumbnail.isNull()) {
        const auto fallback = m_placementType == PlacementPasteboardItems
                                  ? VRNAppKit::createFrameFromPasteboardCursor()
                                  : defaultCursor();
        m_creationCursor = fallback;
        m_pointingCursor = fallback;
        return;
    }
    const auto crosshair = defaultCursor() ? defaultCursor() : Cursor::crosshairCursor();
    m_creationCursor = composeCursor(*crosshair, thumbnail, false);
    m_pointingCursor = composeCursor(*Cursor::pointingHandCursor(), thumbnail, true);
}

// ---- Stack

void VRNContentPlacementEditMode::hasBeenAddedToStack()
{
    VRNGenericEditMode::hasBeenAddedToStack();
    // A pasted item's icon comes from the document's content types: loaded
    // before a document view was current, the cursors are made again now.
    if (m_placementType == PlacementPasteboardItems)
        makeCursors();
    // Cursors made during setup were only stored; here, on the stack, the mode begins to show
    // them.
    if (m_creationCursor)
        setCursor(m_creationCursor);
}

void VRNContentPlacementEditMode::hasBeenRemovedFromStack()
{
    VRNGenericEditMode::hasBeenRemovedFromStack();
    // Whatever takes the mode off the stack thereby drops its items and outdates an import that is
    // still running.
    cleanUp();
}

// Takes the current item and tells whether another follows. Of three items, the first call leaves
// 2 with index 1, the second 1 with index 2, and the third 0 with index -1 and answers false. The
// caller then has to take the mode off the stack.
bool VRNContentPlacementEditMode::consumeItem()
{
    if (m_remaining > 0)
        --m_remaining;
    if (m_remaining == 0) {
        m_current = -1;
        return false;
    }
    ++m_current;
    makeCursors();
    if (m_creationCursor)
        setCursor(m_creationCursor);
    return true;
}

void VRNContentPlacementEditMode::leaveStack()
{
    // Escape may have ended the placement while its import ran: then the
    // mode on top is another's.
    if (isActiveEditMode())
        popFromStack();
    // Removal from the stack has cleaned up already, but a mode that was not on top still holds
    // its items. Running twice only raises the number once more, and the number is compared for
    // equality alone.
    cleanUp();
}

// Pops the modes lying above this one as well, until this one is off the stack. A refused pop ends
// the loop, which could otherwise go on for good.
void VRNContentPlacementEditMode::endWaitingPlacement()
{
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    while (isOnStack())
        if (!manager->popEditModeFromStack())
            break;
}

// The end of an import begun by a click on the page or on a frame.
void VRNContentPlacementEditMode::placementEnded(quint64 placement, bool succeeded,
                                                 const Error &error)
{
    // An outdated import may still report its error, but must not touch the counters, which belong
    // to another placement by now.
    if (placement != m_placement) {
        if (!error.isNull())
            presentErrorOnHost(error);
        return;
    }
    // Cleared before the next item becomes current, so that it can be placed at once.
    m_importing = false;
    if (succeeded) {
        if (!consumeItem())
            leaveStack();
        // Has to follow leaveStack, which pops this mode only while it is on top. After the last
        // item the frame mask mode thus lies over the mode below; with items left, it lies over
        // this one.
        pushFrameMaskModeIfPossible();
        return;
    }
    // A null error is a quiet end, as after Cancel or a frame that does not take the item.
    if (!error.isNull())
        presentErrorOnHost(error);
    // A failure ends the whole placement: the items still waiting are dropped along with the
    // failed one.
    leaveStack();
}

void VRNContentPlacementEditMode::dragPlacementEnded(quint64 placement, bool succeeded,
                                                     const Error &error)
{
    // The drawn frame stays; a failed import ends the placement. The item
    // was taken when the drag ended, and after the last one the mode has
    // left the stack already.
    const bool current = placement == m_placement;
    if (current)
        m_importing = false;
    if (succeeded) {
        // An import that ends before the turn after the drag: the last
        // item's placement leaves here, before the frame mask mode comes.
        if (current && m_remaining == 0)
            leaveStack();
        // The value of current was taken on arrival, before leaveStack raised the number, so it
        // still holds here. An outdated import opens the frame mask mode only when this mode is
        // off the stack; otherwise it would cover a newer placement.
        if (current || !isOnStack())
            pushFrameMaskModeIfPossible();
        return;
    }
    if (!error.isNull())
        presentErrorOnHost(error);
    if (current)
        leaveStack();
}

void VRNContentPlacementEditMode::pushFrameMaskModeIfPossible()
{
    const auto view = currentDocumentView();
    auto *documentView = dynamic_cast<VRNSorvinaDocumentView *>(view.get());
    // The view decides whether what is selected has a mask to edit; if not, the placement ends
    // without a further mode.
    if (documentView && documentView->canEditFrameMask())
        documentView->editFrameMask(nullptr);
}

// ---- Importing

void VRNContentPlacementEditMode::importCurrentItem(
    const QVariantMap &options, bool deselectFirst,
    std::function<bool(const std::shared_ptr<KPLContent> &, unsigned, Error *)> place,
    Completion done)
{
    // The path shared by all three gestures: it builds an operation for the current item, shows a
    // sheet and queues the import. The place function runs only with a content that has been read,
    // and done then hears whether it was placed.
    const auto view = currentDocumentView();
    const auto docView = hostedDocView();
    const auto model = docView ? docView->documentModel() : nullptr;
    if (!view || !model) {
        log(QStringLiteral("The content placement mode has no document view to place into."));
        return;
    }
    std::shared_ptr<KPLContentImportOperation> operation;
    if (m_current >= 0 && m_current < numberOfItems()) {
        switch (m_placementType) {
        case PlacementFileURLs:
            operation = KPLContentImportOperation::withFileURL(m_urls.at(m_current), model);
            break;
        case PlacementPasteboardItems:
        case PlacementDataDescriptors: {
            const auto &item = m_descriptors.at(m_current);
            operation = item.data.isEmpty() && item.sourceURL.isLocalFile()
                            ? KPLContentImportOperation::withFileURL(item.sourceURL, model)
                            : KPLContentImportOperation::withData(item.data, item.dataUTI,
                                                                  item.sourceURL, model);
            break;
        }
        case PlacementContents:
            operation = KPLContentImportOperation::withContent(m_contents.at(m_current), model);
            break;
        default:
            break;
        }
    }
    // No valid index, no placement type, or no operation from the factory. The importing flag is
    // not set yet, and done gets an error to show.
    if (!operation) {
        done(false, Error::withDescription(QStringLiteral("NSCocoaErrorDomain"), 259,
                                           QStringLiteral("The item cannot be placed.")));
        return;
    }
    // Holds until placementEnded or dragPlacementEnded clears it. The click and drag handlers
    // refuse to begin meanwhile, so a second gesture cannot import the same item again.
    m_importing = true;
    // The processing sheet while the item is read; its Cancel cancels the
    // import, which then places nothing and ends the placement quietly.
    const QORProgressPtr progress = operation->progress();
    progress->setLocalizedDescription(QString());
    auto sheet = create<QORProcessingWindowController>();
    sheet->setTitle(VRNAppKit::bundle()->localizedStringForKey(QStringLiteral("PasteInPlace")));
    // Without a window there is no sheet, but the import runs all the same.
    if (const auto window = view->window())
        sheet->beginProcessingSheetForWindow(window, progress, {});
    operation->setImportOptions(options);
    // Captured by the success block to keep the mode alive while the import runs, even when the
    // stack has let go of it.
    const auto mode = std::static_pointer_cast<VRNContentPlacementEditMode>(self());
    operation->setCompletionBlockWithSuccess(
        [mode, sheet, progress, place, done](KPLContentImportOperation &finished,
                                             const std::shared_ptr<KPLContent> &content) {
            // The sheet goes first, because done may present an error on the host.
            sheet->hideProcessingWindow();
            Error error;
            // Read from the finished operation, so the placing step gets the rule of this import
            // whatever the mode's options are by now.
            const unsigned rule =
                finished.importOptions().value(kKPLImportOptionAdjustRule).toUInt();
            // The order matters: a picture that does not decode stops the chain before place can
            // change the document.
            const bool placed =
                content && placedPictureDecodes(*content, &error) && place(content, rule, &error);
            done(placed, error);
        },
        [sheet, progress, done](KPLContentImportOperation &, const Error &error) {
            sheet->hideProcessingWindow();
            // Domain and code are both compared, since another domain may use the same number for
            // a real failure, which must be shown.
            const bool cancelled = error.domain() == VRNSorvinaCoreErrorDomain &&
                                   error.code() == KPLContentImportOperation::CancelledError;
            done(false, cancelled ? Error() : error);
        });
    auto *editor = dynamic_cast<VRNDocumentEditorDocumentView *>(view.get());
    // The editor's own queue is preferred; a view that is no editor, or has no queue, leaves the
    // import to the main queue.
    const auto queue = editor ? editor->processingQueue() : nullptr;
    auto &target = queue ? *queue : OperationQueue::mainQueue();
    // What was selected is not when the new frame comes.
    if (deselectFirst)
        docView->deselectAllItemsOnCurrentSheetWithSearchFlags(PlacementDeselectFlags);
    // Queued last, because the operation may start at once and needs its options and completion
    // blocks by then.
    target.addOperation(operation);
}

// The host supplies the visible area the new frame is fitted into. Without a host the answer is
// false with no error set, which ends the placement quietly.
bool VRNContentPlacementEditMode::addFrameForImportedContent(
    const std::shared_ptr<KPLContent> &content, const Point &at, unsigned adjustRule, Error *error)
{
    auto *host = hostingDocViewHost();
    return host &&
           VRNContentFrameAdding::addFrame(hostedDocView(), content, at, host->visibleRect(),
                                           adjustRule, m_undoActionName, error);
}

// Serves the clicked frame and the freshly drawn one. Unlike a click on the page it leaves the
// selection as it is and uses the options given at setup, including their adjust rule.
void VRNContentPlacementEditMode::setContentOfFrame(
    const std::shared_ptr<KPLShapeRepresentation> &frame, Completion done)
{
    importCurrentItem(
        m_importOptions, false,
        [frame](const std::shared_ptr<KPLContent> &content, unsigned rule, Error *error) {
            auto command = VRNAppKit::createCommand<VRNSetContentCmd>();
            command->setAdjustRule(rule);
            command->setMakeProportional(true);
            // The command is processed only after its preparation succeeded; either step can fill
            // the error that done receives.
            return command->prepareWithContent(content, frame, error) &&
                   VRNAppKit::processCommand(command, error);
        },
        std::move(done));
}

// ---- Placing

void VRNContentPlacementEditMode::handleFirstClick(const Event &)
{
    if (m_importing || m_current < 0)
        return;
    // Copied now, because the import ends later, when the mouse descriptor may already tell of
    // another click.
    const Point at = mouseDescriptor()->mouseDownPoint;
    // A copy, so that the rule for new frames holds for this import only; a later click on a frame
    // still uses the rule from setup.
    QVariantMap options = m_importOptions;
    options.insert(kKPLImportOptionAdjustRule, PlacementNewFrameAdjustRule);
    const std::weak_ptr<VRNContentPlacementEditMode> weak =
        std::static_pointer_cast<VRNContentPlacementEditMode>(self());
    // The placement number is captured with the click, not read at the end, which is what lets
    // placementEnded recognise an outdated import.
    importCurrentItem(
        options, true,
        [weak, at](const std::shared_ptr<KPLContent> &content, unsigned rule, Error *error) {
            const auto mode = weak.lock();
            return mode && mode->addFrameForImportedContent(content, at, rule, error);
        },
        [weak, placement = m_placement](bool succeeded, const Error &error) {
            if (const auto mode = weak.lock())
                mode->placementEnded(placement, succeeded, error);
        });
}

bool VRNContentPlacementEditMode::frameTakesCurrentItem(
    const std::shared_ptr<KPXAbstractView> &frameView) const
{
    const auto docView = hostedDocView();
    const auto model = docView ? docView->documentModel() : nullptr;
    auto *controller =
        frameView ? dynamic_cast<KPLShapeRepresentationController *>(frameView->controller())
                  : nullptr;
    // A view without a shape controller, a protected one, or a state with nothing to place takes
    // no item.
    if (!controller || !model || frameView->checkViewFlag(KPXViewProtected) || m_current < 0 ||
        m_current >= numberOfItems())
        return false;
    switch (m_placementType) {
    case PlacementFileURLs:
        return controller->canReplaceContentWithFileAtURL(m_urls.at(m_current), model);
    case PlacementPasteboardItems:
        // A pasted item that only names a local file is judged as that file; one with data falls
        // through and is judged by its type, like raw data.
        if (m_descriptors.at(m_current).data.isEmpty() &&
            m_descriptors.at(m_current).sourceURL.isLocalFile())
            return controller->canReplaceContentWithFileAtURL(m_descriptors.at(m_current).sourceURL,
                                                              model);
        [[fallthrough]];
    case PlacementDataDescriptors:
        return controller->canReplaceContentWithContentOfType(m_descriptors.at(m_current).dataUTI,
                                                              model);
    case PlacementContents: {
        const auto &content = m_contents.at(m_current);
        const auto type = content ? content->contentType() : nullptr;
        // A finished content is judged by the first of the types its content type can import.
        return type && controller->canReplaceContentWithContentOfType(
                           type->supportedUTIsForImport().value(0), model);
    }
    default:
        return false;
    }
}

// Keeps the mover grabpoints of those frames that take the current item, so the others offer
// nothing to click. The answer depends on the current item and can differ for the next one.
QList<std::shared_ptr<VRNGrabpointRepresentation>> VRNContentPlacementEditMode::validateGrabpoints(
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &all)
{
    QList<std::shared_ptr<VRNGrabpointRepresentation>> kept;
    for (const auto &grabpoint : all) {
        if (grabpoint->identifier() != KPLRepresentationMoverGrab)
            continue;
        if (!frameTakesCurrentItem(std::dynamic_pointer_cast<KPXAbstractView>(grabpoint->user())))
            continue;
        // Shows the hand with the thumbnail over a frame that will take the item.
        if (m_pointingCursor)
            grabpoint->setCurrentCursor(m_pointingCursor);
        kept.append(grabpoint);
    }
    return kept;
}

bool VRNContentPlacementEditMode::handleClickOnGrabpointRepresentation(
    const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint, const Event &)
{
    // Answers true, as each path here does, so the click counts as handled even when nothing is
    // placed.
    if (m_importing || m_current < 0)
        return true;
    const auto frameView = std::dynamic_pointer_cast<KPXAbstractView>(grabpoint->user());
    auto *controller =
        frameView ? dynamic_cast<KPLRepresentationController *>(frameView->controller()) : nullptr;
    const auto frame =
        controller ? std::dynamic_pointer_cast<KPLFrameRepresentation>(controller->representation())
                   : nullptr;
    // Tested again, because the current item may have moved on since the grabpoints were chosen. A
    // mismatch ends the placement without an error.
    if (grabpoint->identifier() != KPLRepresentationMoverGrab || !frame ||
        !frameTakesCurrentItem(frameView)) {
        placementEnded(m_placement, false, Error());
        return true;
    }
    const std::weak_ptr<VRNContentPlacementEditMode> weak =
        std::static_pointer_cast<VRNContentPlacementEditMode>(self());
    setContentOfFrame(frame, [weak, placement = m_placement](bool succeeded, const Error &error) {
        if (const auto mode = weak.lock())
            mode->placementEnded(placement, succeeded, error);
    });
    return true;
}

// Leaves the drawing to the frame creation mode, which is pushed above this one and reports back
// as to its delegate: first the drawn frame, to be filled, then the end of the drag, which takes
// the item.
bool VRNContentPlacementEditMode::prepareForCreationDragging(const Event &event, Error *error)
{
    if (m_importing || m_current < 0)
        return false;
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    auto creation = std::dynamic_pointer_cast<VRNFrameCreationEditMode>(
        manager->editModeWithIdentifier(VRNFrameCreationEditModeIdentifier));
    if (!creation)
        return false;
    // The creation mode comes from the manager and is not made here, so flags, styling and shape
    // are set anew in case an earlier use left others.
    creation->setFrameCreationFlags(0);
    creation->setFrameStyling(0);
    creation->prepareForCreationWithShapeEntry(nullptr, nullptr);
    if (!m_undoActionName.isEmpty())
        creation->setUndoActionName(m_undoActionName);
    creation->prepareStartUsingDesciptorsOf(*this);
    creation->setDelegate(this);
    if (!creation->prepareForCreationDragging(event, error)) {
        // Without this the creation mode would go on reporting to this mode when something else
        // uses it later.
        creation->setDelegate(nullptr);
        return false;
    }
    manager->pushEditModeToStack(creation, self());
    return true;
}

bool VRNContentPlacementEditMode::frameCreationEditModeDidCreateFrameRepresentation(
    VRNFrameCreationEditMode &, const std::shared_ptr<KPLFrameRepresentation> &frame, Error *)
{
    // Nothing was drawn that could be filled; no import begins.
    if (!frame)
        return true;
    const std::weak_ptr<VRNContentPlacementEditMode> weak =
        std::static_pointer_cast<VRNContentPlacementEditMode>(self());
    setContentOfFrame(frame, [weak, placement = m_placement](bool succeeded, const Error &error) {
        if (const auto mode = weak.lock())
            mode->dragPlacementEnded(placement, succeeded, error);
    });
    // Answered while the import is still running, so the drawing can finish without waiting; the
    // outcome goes to dragPlacementEnded.
    return true;
}

void VRNContentPlacementEditMode::willBeginCreationDragging(VRNCreationEditMode &mode)
{
    // Pushes and pops have to balance: both ways a drag can end pop what is pushed here, under the
    // same condition, so a mode without a default cursor does neither.
    if (const auto cursor = mode.defaultCursor())
        cursor->push();
}

void VRNContentPlacementEditMode::didFinishCreationDragging(VRNCreationEditMode &mode)
{
    if (mode.defaultCursor())
        Cursor::pop();
}

void VRNContentPlacementEditMode::didAbortCreationDragging(VRNCreationEditMode &mode)
{
    // An aborted drag pops too, or the creation cursor would stay. The item is not taken and can
    // be placed again.
    if (mode.defaultCursor())
        Cursor::pop();
}

void VRNContentPlacementEditMode::didFinalizeCreationDragging(VRNCreationEditMode &mode)
{
    if (mode.identifier() != VRNFrameCreationEditModeIdentifier)
        return;
    // The import for the drawn frame has to be set up before this, because importCurrentItem picks
    // the item by the index that moves on here. With items left the mode stays, but the next
    // gesture waits until the running import has ended.
    if (consumeItem())
        return;
    // The last item: leave once the creation mode above has gone, without
    // waiting for the item's import (its frame mask mode then comes over
    // the mode below).
    const std::weak_ptr<VRNContentPlacementEditMode> weak =
        std::static_pointer_cast<VRNContentPlacementEditMode>(self());
    // Runs in the next turn of the event loop. By then a quick import may have left the stack
    // itself, or a new setup may have begun; the number has changed in both cases and nothing is
    // done.
    QTimer::singleShot(0, [weak, placement = m_placement] {
        if (const auto mode = weak.lock(); mode && mode->m_placement == placement)
            mode->leaveStack();
    });
}
