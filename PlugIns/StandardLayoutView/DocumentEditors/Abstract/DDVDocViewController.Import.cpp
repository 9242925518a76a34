// Import and Place: files chosen in the import panel become the content of
// the one selected frame that takes them, or are placed one by one by the
// user with the placement cursor.

#include "DDVDocViewController.h"

#include "DocumentEditors/Abstract/DDVPageSequenceDocView.h"
#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "Dialogs/VRNURLImportPanel/VRNURLImportPanel.h"
#include "EditModes/VRNContentPlacementEditMode/VRNContentPlacementEditMode.h"
#include "EditModes/VRNFrameMaskEditMode/VRNFrameMaskEditMode.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentCmd.h"
#include "MediaSystem/KPLContentImportOperation/KPLContentImportOperation.h"
#include "MediaSystem/VRNKPLImport/VRNKPLImport.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "Commands/ApplicationCommands.h"
#include "VRNAppKit.h"

#include "Foundation/Bundle.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/TypeIdentifier.h"
#include "Interface/Window.h"

#include <cstdint>

using namespace platform;

namespace {

// Looks the key up in the bundle of VRNAppKit. The key doubles as the default value, so a missing
// bundle shows the key itself instead of an empty name.
QString importAppKitString(const QString &key)
{
    const auto bundle = VRNAppKit::bundle();
    return bundle ? bundle->localizedStringForKey(key, key) : key;
}

} // namespace

// Tries three targets in order: the active edit mode when it imports by itself, then a single
// selected frame that accepts the first file, then the placement mode, where the user positions
// the files. Each target that is taken ends the method.
void DDVDocViewController::importAndPlace(Object *)
{
    const QString title = ddvLocalizedString(QStringLiteral("ImportFilesTitle"),
                                             QStringLiteral("ViewResource"), QString());
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto view = pageDocumentView();
    // A mode that imports in its own way chooses the files itself.
    if (const auto active = manager->activeEditMode(); active && active->wantsToHandleImport()) {
        // Passed by address so that the panel can hand back the user's choices along with the
        // files; these are the values that stand if it writes nothing.
        unsigned rule = 0;
        std::uint32_t encoding = 0;
        bool ignoreRichText = false;
        const QList<QUrl> urls = VRNKPLImport::selectFilesToImportWithTypes(
            active->fileTypesForImport(), active->allowMultiFileImport(), title, &rule, &encoding,
            &ignoreRichText);
        // No chosen file ends the import with the active mode still in place, since this branch
        // never falls back to a tool.
        if (urls.isEmpty())
            return;
        Error error;
        // The import runs even without a page view; the view is tested last because it only serves
        // to show the error.
        if (!active->importContentWithURLs(urls,
                                           {{kKPLImportOptionAdjustRule, rule},
                                            {kKPLImportOptionEncoding, encoding},
                                            {kKPLImportOptionIgnoreRichText, ignoreRichText}},
                                           &error) &&
            view)
            view->presentError(error);
        return;
    }
    const auto docView = view ? view->documentView() : nullptr;
    const auto model = docView ? docView->documentModel() : nullptr;
    // A missing view, document view or model all end here, before a panel is opened for files that
    // could go nowhere.
    if (!model)
        return;
    // Collected before the mode change below, so that the target follows the selection the user
    // made, whatever leaving the mode does to it.
    const QList<KPXAbstractViewPtr> editable = editableSelectedFrameViews();
    // This happens before the panel opens, so cancelling the panel does not bring the previous
    // mode back.
    manager->fallbackToTool();
    unsigned rule = 0;
    std::uint32_t encoding = 0;
    bool ignoreRichText = false;
    const QList<QUrl> urls = VRNKPLImport::selectFilesToImportWithTypes(
        VRNKPLImport::UTIsForImportType(VRNKPLImportTypeImage | VRNKPLImportTypeText |
                                        VRNKPLImportTypePDF),
        true, title, &rule, &encoding, &ignoreRichText);
    if (urls.isEmpty())
        return;
    const QVariantMap options{{kKPLImportOptionAdjustRule, rule},
                              {kKPLImportOptionEncoding, encoding},
                              {kKPLImportOptionIgnoreRichText, ignoreRichText}};
    // Only an unambiguous target counts. With three selected frames of which two are protected,
    // one is left and becomes the target; with none or two left the controller is null and the
    // files go to placement. The list holds the frame view while this raw pointer is in use.
    auto *controller =
        editable.size() == 1
            ? dynamic_cast<KPLShapeRepresentationController *>(editable.first()->controller())
            : nullptr;
    // Only the first file is tested. If the frame refuses it, the whole list goes to placement,
    // even when a later file would have fitted.
    if (controller && controller->canReplaceContentWithFileAtURL(urls.first(), model)) {
        // One frame takes the first file; the others are not imported.
        importFileIntoFrame(
            urls.first(), options,
            std::dynamic_pointer_cast<KPLShapeRepresentation>(controller->representation()));
        return;
    }
    const auto placement = std::dynamic_pointer_cast<VRNContentPlacementEditMode>(
        manager->editModeWithIdentifier(VRNContentPlacementEditModeIdentifier));
    if (!placement)
        return;
    // The order counts: a placement still waiting in this mode is ended before the new undo name
    // and files are set, and the mode is pushed only when it is fully set up.
    placement->endWaitingPlacement();
    placement->setUndoActionName(importAppKitString(QStringLiteral("PasteInPlace")));
    placement->setupWithContentURLs(urls, options);
    manager->pushEditModeToStack(placement, nullptr);
}

// Opens the address panel as a sheet on the page view's window and returns; the import itself
// continues in the callback.
void DDVDocViewController::importURLAndPlace(Object *)
{
    const auto view = pageDocumentView();
    const WindowPtr shown = view ? view->window() : nullptr;
    if (!shown)
        return;
    // The callback holds the controller weakly, so an open sheet does not keep it alive, and an
    // answer that comes after its end is dropped.
    const std::weak_ptr<DDVDocViewController> weak =
        std::static_pointer_cast<DDVDocViewController>(shared_from_this());
    VRNURLImportPanel::panel()->beginSheetWithURL(
        QUrl(), shown,
        [weak](long returnCode, const QUrl &url, const QByteArray &pdf, unsigned adjustRule) {
            // An empty PDF is no reason to stop here: placeImportedURL then works from the address
            // alone.
            if (returnCode == VRNURLImportPanel::ReturnCancel || url.isEmpty())
                return;
            if (const auto controller = weak.lock())
                controller->placeImportedURL(url, pdf, adjustRule);
        });
}

// Makes the same choice between one frame and placement as importAndPlace, but for one address
// that may come with PDF data. It runs once the sheet has answered, so view, model and selection
// are read afresh.
void DDVDocViewController::placeImportedURL(const QUrl &url, const QByteArray &pdf,
                                            unsigned adjustRule)
{
    const auto view = pageDocumentView();
    const auto docView = view ? view->documentView() : nullptr;
    const auto model = docView ? docView->documentModel() : nullptr;
    if (!model)
        return;
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const QList<KPXAbstractViewPtr> editable = editableSelectedFrameViews();
    manager->fallbackToTool();
    // No text encoding is imposed on a text file at an address.
    const QVariantMap options{{kKPLImportOptionAdjustRule, adjustRule},
                              {kKPLImportOptionEncoding, std::uint32_t(0xFFFFFFFFu)},
                              {kKPLImportOptionIgnoreRichText, false}};
    auto *controller =
        editable.size() == 1
            ? dynamic_cast<KPLShapeRepresentationController *>(editable.first()->controller())
            : nullptr;
    // PDF data, when present, takes precedence over the address in every later choice: the
    // acceptance test, the kind of operation and the placement setup.
    const bool captured = !pdf.isEmpty();
    if (controller && (captured ? controller->canReplaceContentWithContentOfType(TypePDF, model)
                                : controller->canReplaceContentWithFileAtURL(url, model))) {
        const auto frame =
            std::dynamic_pointer_cast<KPLShapeRepresentation>(controller->representation());
        // The first matching case wins, so a local file that came with PDF data is also imported
        // from the data. An address that is neither captured nor local yields no operation, and
        // the test below then skips the import.
        const auto operation =
            captured            ? KPLContentImportOperation::withData(pdf, TypePDF, url, model)
            : url.isLocalFile() ? KPLContentImportOperation::withFileURL(url, model)
                                : nullptr;
        if (operation && frame)
            importIntoFrame(operation, options, frame);
        return;
    }
    const auto placement = std::dynamic_pointer_cast<VRNContentPlacementEditMode>(
        manager->editModeWithIdentifier(VRNContentPlacementEditModeIdentifier));
    if (!placement)
        return;
    placement->endWaitingPlacement();
    placement->setUndoActionName(importAppKitString(QStringLiteral("PasteInPlace")));
    // The data route receives the adjust rule directly; the encoding and rich text options travel
    // only with the address route.
    if (captured)
        placement->setupWithDataDescriptors({VRNContentPlacementDataDescriptor{pdf, TypePDF, url}},
                                            adjustRule);
    else
        placement->setupWithContentURLs({url}, options);
    manager->pushEditModeToStack(placement, nullptr);
}

// Returns the selected frames that are not protected, in selection order. Without a view or a
// selection the list is empty, which sends both callers to placement.
QList<KPXAbstractViewPtr> DDVDocViewController::editableSelectedFrameViews() const
{
    const auto view = pageDocumentView();
    const auto docView = view ? view->documentView() : nullptr;
    QList<KPXAbstractViewPtr> editable;
    if (const auto selection = docView ? docView->selectionDescriptor() : nullptr)
        for (const auto &frameView : selection->selectedFrameViews())
            if (!frameView->checkViewFlag(KPXViewProtected))
                editable.append(frameView);
    return editable;
}

// Builds the file operation for importIntoFrame. A missing model or frame, or an address that is
// not a local file, leaves everything unchanged and reports nothing.
void DDVDocViewController::importFileIntoFrame(const QUrl &url, const QVariantMap &options,
                                               const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    const auto view = pageDocumentView();
    const auto docView = view ? view->documentView() : nullptr;
    const auto model = docView ? docView->documentModel() : nullptr;
    const auto operation = model && frame && url.isLocalFile()
                               ? KPLContentImportOperation::withFileURL(url, model)
                               : nullptr;
    if (operation)
        importIntoFrame(operation, options, frame);
}

// Queues the operation and returns; the frame gets its content later, in the success block,
// through a VRNSetContentCmd.
void DDVDocViewController::importIntoFrame(
    const std::shared_ptr<KPLContentImportOperation> &operation, const QVariantMap &options,
    const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    const auto view = pageDocumentView();
    if (!view || !operation || !frame)
        return;
    // Set before queueing, because the success block reads the adjust rule back from the
    // operation.
    operation->setImportOptions(options);
    // The view is held weakly and the frame strongly: if the view goes away during the import the
    // result is discarded, while the frame stays valid for the command until the block is
    // released.
    const std::weak_ptr<DDVPageSequenceDocView> weakView = view;
    operation->setCompletionBlockWithSuccess(
        [weakView, frame](KPLContentImportOperation &done,
                          const std::shared_ptr<KPLContent> &content) {
            const auto shown = weakView.lock();
            if (!shown)
                return;
            Error error;
            auto command = VRNAppKit::createCommand<VRNSetContentCmd>();
            // A rule of 3 put into the options by the caller comes back as 3 here; options without
            // the key would give 0.
            command->setAdjustRule(done.importOptions().value(kKPLImportOptionAdjustRule).toUInt());
            // The command is processed only if its preparation succeeded. Both steps fill the same
            // error, so one message covers either failure, and the mask editing below is skipped.
            if (!command->prepareWithContent(content, frame, &error) ||
                !VRNAppKit::processCommand(command, &error)) {
                shown->presentError(error);
                return;
            }
            // The user fits the new content in its frame at once.
            if (shown->canEditFrameMask())
                shown->editFrameMask(nullptr);
        },
        [weakView](KPLContentImportOperation &, const Error &error) {
            // A failed import creates no command, so the frame keeps the content it had.
            if (const auto shown = weakView.lock())
                shown->presentError(error);
        });
    // The view's own queue is preferred; the main queue takes over when the view has none, so the
    // operation is queued in either case.
    if (const auto queue = view->processingQueue())
        queue->addOperation(operation);
    else
        OperationQueue::mainQueue().addOperation(operation);
}
