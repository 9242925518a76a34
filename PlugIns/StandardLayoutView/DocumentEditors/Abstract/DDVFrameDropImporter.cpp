/*
 * Turns a drag into import operations and their results into document content. destination() reads
 * the sources through draggedSources() and picks the view under the drop point, and importDrop()
 * asks it again before it starts anything. From there one of two paths is taken: a frame view gets
 * new content through a single operation and a VRNSetContentCmd, while a layer view gets new
 * frames from a batch of operations that are counted down together. The results arrive in
 * callbacks that may run after importDrop() has returned, so these hold the view weakly and report
 * failures through its presentError().
 */
#include "DDVFrameDropImporter.h"

#include "DocumentEditors/Abstract/DDVDocView.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentCmd.h"
#include "EditModes/Generic/VRNContentFrameAdding.h"
#include "MediaSystem/KPLContentImportOperation/KPLContentImportOperation.h"
#include "MediaSystem/KPLImageFrameTypeHandler/KPLImageFrameTypeHandler.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "VRNSorvinaCore.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKit/QORProcessingWindow/QORProcessingWindowController.h"
#include "AppKit/QORProcessingWindow/QORProgress.h"
#include "Commands/ApplicationCommands.h"
#include "VRNAppKit.h"

#include "Foundation/Bundle.h"
#include "Foundation/Operation.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/TypeIdentifier.h"
#include "Interface/Alert.h"
#include "Interface/DraggingInfo.h"
#include "Interface/Pasteboard.h"
#include "Runtime/Error.h"

using namespace platform;

namespace {

// Hit-test flags of the drop point.
constexpr quint64 DropSearchFlags = 17;
// A picture put into a frame that takes it fills the frame proportionally;
// a new frame is made to the picture's measure.
constexpr unsigned ReplaceAdjustRule = 7;
constexpr unsigned NewFrameAdjustRule = 8;

// Gives null for a source with neither a local file nor data, and importDrop() tests for that at
// both calls. A file wins over data, though sources() fills just one of the two.
std::shared_ptr<KPLContentImportOperation>
importOperationFor(const DDVFrameDropImporter::Source &source, const std::shared_ptr<KPLDoc> &model)
{
    if (source.file.isLocalFile())
        return KPLContentImportOperation::withFileURL(source.file, model);
    if (!source.data.isEmpty())
        return KPLContentImportOperation::withData(source.data, source.dataType, QUrl(), model);
    return nullptr;
}

// Whether a dropped picture can be drawn (the importer takes in files that
// still do not decode); other kinds of content pass.
bool droppedPictureDecodes(KPLContent &content, Error *error)
{
    auto *images = dynamic_cast<KPLImageFrameTypeHandler *>(content.contentTypeHandler());
    if (!images)
        return true;
    Error failure;
    if (images->imageForContent(&content, &failure))
        return true;
    // The handler may fail without filling in its error, so a general one stands in and the caller
    // has something to present.
    setError(error, !failure.isNull()
                        ? failure
                        : Error::withDescription(VRNSorvinaCoreErrorDomain, 259,
                                                 QStringLiteral("The picture could not be read.")));
    return false;
}

} // namespace

// The order is the preference: sources() stops at the first type that delivers data, so a plainer
// type placed earlier would cost the formatting.
const QList<DDVFrameDropImporter::TextType> &DDVFrameDropImporter::textTypes()
{
    // Rich text with attachments (as the text views write it, or
    // flattened), rich text, plain text (UTF-8 on this system's clipboard
    // and in its drags).
    static const QList<TextType> types{
        {VRNFlatRTFDPboardType, QStringLiteral("com.apple.flat-rtfd")},
        {QStringLiteral("com.apple.flat-rtfd"), QStringLiteral("com.apple.flat-rtfd")},
        {TypeRTF, TypeRTF},
        {QStringLiteral("public.utf8-plain-text"), QStringLiteral("public.utf8-plain-text")},
        {TypePlainText, QStringLiteral("public.utf8-plain-text")},
    };
    return types;
}

DDVFrameDropImporter::DDVFrameDropImporter(DDVDocView &view) : m_view(view) {}

// Converts in two steps, first into the host view's coordinates and then back through the inner
// document view's transform. Without an inner view the host point is returned as it is.
Point DDVFrameDropImporter::dropPoint(const DraggingInfo &info) const
{
    const auto docView = m_view.documentView();
    const Point inHost = m_view.convertPointFromView(info.draggingLocation(), nullptr);
    return docView ? docView->inverseTransformPoint(inHost) : inHost;
}

QList<DDVFrameDropImporter::Source> DDVFrameDropImporter::sources(const DraggingInfo &info)
{
    QList<Source> found;
    const QByteArray list =
        info.dataForType(Pasteboard::typeForMIMEType(QStringLiteral("text/uri-list")));
    // The lines of a URI list end in CR LF, so trimming also takes off the CR left by the split.
    // Lines that start with # are comments in this format.
    for (const QByteArray &line : list.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(trimmed);
        // Only local files: a drop never makes the program fetch anything.
        if (url.isLocalFile())
            found.append({url, {}, {}});
    }
    // Web addresses alone leave the list empty, so a picture dragged together with its web address
    // can still come in as picture data below.
    if (!found.isEmpty())
        return found;
    const QString type = info.availableTypeFromArray({TypePNG, TypeTIFF, TypeJPEG, TypePDF});
    if (!type.isEmpty()) {
        const QByteArray data = info.dataForType(type);
        if (!data.isEmpty()) {
            found.append({{}, data, type});
            return found;
        }
    }
    // The types are asked for one at a time, so that a type which is offered but delivers no bytes
    // gives way to the next one. A picture type without bytes ends up here too.
    for (const TextType &text : textTypes()) {
        if (info.availableTypeFromArray({text.pasteboardType}).isEmpty())
            continue;
        const QByteArray data = info.dataForType(text.pasteboardType);
        if (!data.isEmpty()) {
            found.append({{}, data, text.importType});
            break;
        }
    }
    return found;
}

QList<DDVFrameDropImporter::Source> DDVFrameDropImporter::draggedSources(const DraggingInfo &info)
{
    // This is a reference to the view's own list, so filling it keeps the sources for later calls,
    // even from another importer on the same view. An empty list also stands for "not read yet": a
    // drag with nothing usable is read again at each call.
    QList<Source> &kept = m_view.draggedSources();
    if (kept.isEmpty())
        kept = sources(info);
    return kept;
}

std::shared_ptr<KPXAbstractView> DDVFrameDropImporter::destination(const DraggingInfo &info)
{
    const auto docView = m_view.documentView();
    const QList<Source> dragged = draggedSources(info);
    const auto model = docView ? docView->documentModel() : nullptr;
    if (!docView || !model || dragged.isEmpty())
        return nullptr;
    const Point point = dropPoint(info);
    auto position = KPLDocViewPosDescriptor::createForDocView(docView, point, DropSearchFlags);
    if (const auto sheet = position->sheetViewWithRelPos();
        sheet && sheet != docView->currentSheet()) {
        // The position was found while another sheet was current, so it is looked up again after
        // the switch; the layer view and the grabpoint below depend on it.
        docView->setCurrentSheet(sheet.get());
        position->updateForPoint(point, DropSearchFlags);
    }
    const auto layerView = position->selectedPageContainerLayerViewWithRelPos();
    if (!layerView)
        return nullptr;
    KPXAbstractViewPtr owner;
    const auto handle = position->grabpointWithBiasOffset(nullptr, &owner);
    // A hit on anything but a frame view falls through to the layer view and leads to a new frame.
    // Over a frame view the answer is final: a protected or unsuitable frame gives null, not a new
    // frame on top of it.
    if (handle && std::dynamic_pointer_cast<KPLFrameView>(owner)) {
        auto *controller = dynamic_cast<KPLShapeRepresentationController *>(owner->controller());
        const Source &last = dragged.last();
        const bool takes =
            controller && !owner->checkViewFlag(KPXViewProtected) &&
            (last.file.isLocalFile()
                 ? controller->canReplaceContentWithFileAtURL(last.file, model)
                 : controller->canReplaceContentWithContentOfType(last.dataType, model));
        return takes ? owner : nullptr;
    }
    return layerView;
}

bool DDVFrameDropImporter::addFrameForImportedContent(const std::shared_ptr<KPLContent> &content,
                                                      const Point &at, unsigned adjustRule,
                                                      Error *error)
{
    return VRNContentFrameAdding::addFrame(m_view.documentView(), content, at, m_view.visibleRect(),
                                           adjustRule, QString(), error);
}

// True means that the imports were handed to a queue, not that they succeeded; later failures are
// presented by the callbacks. The target is worked out first, because that can change the current
// sheet, on which the deselection below acts.
bool DDVFrameDropImporter::importDrop(const DraggingInfo &info)
{
    const auto target = destination(info);
    const QList<Source> dragged = draggedSources(info);
    const auto docView = m_view.documentView();
    const auto model = docView ? docView->documentModel() : nullptr;
    auto *editor = dynamic_cast<VRNDocumentEditorDocumentView *>(&m_view);
    const auto queue = editor ? editor->processingQueue() : nullptr;
    if (!target || dragged.isEmpty() || !model) {
        beep();
        return false;
    }
    // An import can outlast the view. Each callback locks this pointer and does nothing to the
    // document when the view has gone.
    const std::weak_ptr<DDVDocView> weakView =
        std::dynamic_pointer_cast<DDVDocView>(m_view.shared_from_this());
    // Captures by reference and may therefore be called only before importDrop() returns; the
    // callbacks must not keep it.
    const auto run = [&](const std::shared_ptr<KPLContentImportOperation> &operation) {
        if (queue)
            queue->addOperation(operation);
        else
            OperationQueue::mainQueue().addOperation(operation);
    };
    const auto present = [weakView](KPLContentImportOperation &, const Error &error) {
        if (const auto view = weakView.lock())
            view->presentError(error);
    };

    if (std::dynamic_pointer_cast<KPLFrameView>(target)) {
        // Only the first dragged thing goes into the frame.
        auto *controller = dynamic_cast<KPLShapeRepresentationController *>(target->controller());
        // The completion block holds this frame strongly, so it still exists when the import ends.
        const auto frame =
            controller
                ? std::dynamic_pointer_cast<KPLShapeRepresentation>(controller->representation())
                : nullptr;
        const auto operation = frame ? importOperationFor(dragged.first(), model) : nullptr;
        if (!operation)
            return false;
        operation->setImportOptions({{kKPLImportOptionAdjustRule, ReplaceAdjustRule}});
        operation->setCompletionBlockWithSuccess(
            [weakView, frame](KPLContentImportOperation &,
                              const std::shared_ptr<KPLContent> &content) {
                const auto view = weakView.lock();
                if (!view)
                    return;
                Error error;
                if (!droppedPictureDecodes(*content, &error)) {
                    view->presentError(error);
                    return;
                }
                auto command = VRNAppKit::createCommand<VRNSetContentCmd>();
                command->setAdjustRule(ReplaceAdjustRule);
                // Processing is skipped when the preparation fails, and either failure leaves its
                // reason in the same error.
                if (!command->prepareWithContent(content, frame, &error) ||
                    !VRNAppKit::processCommand(command, &error))
                    view->presentError(error);
            },
            present);
        run(operation);
        return true;
    }

    // New frames, all centred on the drop point; what was selected is not.
    // The imports run behind one processing sheet whose Cancel cancels
    // them all; the frames come when every import has ended, so that a
    // cancelled drop (a folder of pictures, a large PDF) leaves the document
    // as it was.
    docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
    // Taken now and passed on by value, since the dragging info belongs to the caller and the
    // frames are made after the imports have ended.
    const Point at = dropPoint(info);
    QList<std::shared_ptr<KPLContentImportOperation>> operations;
    // Sources that give no operation are left out, so the indexes used from here on count
    // operations.
    for (const Source &source : dragged)
        if (const auto operation = importOperationFor(source, model))
            operations.append(operation);
    if (operations.isEmpty())
        return false;
    // Shared by the callbacks of all the operations of one drop, and kept alive by them until the
    // last one is released.
    struct Batch
    {
        QList<std::shared_ptr<KPLContent>> contents; // by source, null when failed
        QList<Error> errors;
        qsizetype pending = 0;
        bool cancelled = false;
        std::shared_ptr<QORProcessingWindowController> sheet;
    };
    const auto batch = std::make_shared<Batch>();
    batch->contents.resize(operations.size());
    batch->pending = operations.size();
    const auto progress = create<QORProgress>(qint64(operations.size()));
    progress->setCompletedUnitCount(0);
    progress->setLocalizedDescription(QString());
    // Weak pointers avoid a ring of owners: each operation holds its callbacks, these hold the
    // progress through finishOne, and the progress holds the cancellation handler. Strong pointers
    // in the handler would close the ring and keep them all alive.
    QList<std::weak_ptr<KPLContentImportOperation>> cancellable;
    for (const auto &operation : operations)
        cancellable.append(operation);
    progress->setCancellationHandler([cancellable] {
        for (const auto &weakOperation : cancellable)
            if (const auto operation = weakOperation.lock())
                operation->cancelImport();
    });
    // Without a window there is no sheet to show; the imports still run and batch->sheet stays
    // null, which finishOne tests.
    if (const auto window = m_view.window()) {
        batch->sheet = create<QORProcessingWindowController>();
        batch->sheet->setTitle(
            VRNAppKit::bundle()->localizedStringForKey(QStringLiteral("PasteInPlace")));
        batch->sheet->beginProcessingSheetForWindow(window, progress, {});
    }
    // Has to run exactly once for each operation, whether it succeeded, failed or was cancelled. A
    // missing call would leave pending above zero, with the sheet open and no frames made; a
    // second one would end the batch too early.
    const auto finishOne = [weakView, batch, progress,
                            at](qsizetype index, const std::shared_ptr<KPLContent> &content,
                                const Error &error) {
        batch->contents[index] = content;
        const bool cancelled = error.domain() == VRNSorvinaCoreErrorDomain &&
                               error.code() == KPLContentImportOperation::CancelledError;
        // Once set, the flag stays set for the batch. Asking the progress as well catches an
        // import that still succeeded after Cancel was chosen. A cancellation is no error to
        // present, so it is kept out of the list below.
        batch->cancelled = batch->cancelled || cancelled || progress->isCancelled();
        if (!error.isNull() && !cancelled)
            batch->errors.append(error);
        // With three operations the first call brings pending to 2 and reports 3 - 2 = 1 as
        // completed. The call that reaches 0 goes on to close the sheet and make the frames.
        if (--batch->pending > 0) {
            progress->setCompletedUnitCount(qint64(batch->contents.size()) - batch->pending);
            return;
        }
        if (batch->sheet)
            batch->sheet->hideProcessingWindow();
        const auto view = weakView.lock();
        if (!view || batch->cancelled)
            return;
        // One failed import does not hold back the others: with three sources of which one fails,
        // its error is presented and two frames are made. They are added in the order of the
        // sources, whichever import ended first.
        for (const Error &failure : batch->errors)
            view->presentError(failure);
        for (const auto &imported : batch->contents) {
            if (!imported)
                continue;
            Error failure;
            // The importer that began the drop may no longer exist, so a new one is built on the
            // locked view. A refusal without an error is passed over silently.
            if (!DDVFrameDropImporter(*view).addFrameForImportedContent(
                    imported, at, NewFrameAdjustRule, &failure) &&
                !failure.isNull())
                view->presentError(failure);
        }
    };
    for (qsizetype index = 0; index < operations.size(); ++index) {
        const auto &operation = operations[index];
        operation->setImportOptions({{kKPLImportOptionAdjustRule, NewFrameAdjustRule}});
        operation->setCompletionBlockWithSuccess(
            [finishOne, index](KPLContentImportOperation &,
                               const std::shared_ptr<KPLContent> &content) {
                Error error;
                // A picture that was imported but cannot be drawn counts as a failed import, so
                // its slot stays null and no frame is made for it.
                if (!droppedPictureDecodes(*content, &error)) {
                    finishOne(index, nullptr, error);
                    return;
                }
                finishOne(index, content, Error());
            },
            [finishOne, index](KPLContentImportOperation &, const Error &error) {
                finishOne(index, nullptr, error);
            });
    }
    // Started in a loop of their own, after each operation has its callbacks and pending holds the
    // full count, so that an import that ends at once is not taken for the last.
    for (const auto &operation : operations)
        run(operation);
    return true;
}
