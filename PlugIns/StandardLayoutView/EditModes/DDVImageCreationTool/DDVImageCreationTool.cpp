/*
 * Draws an image frame and then fills it with an imported picture. The drawing is handed to the
 * shared frame creation mode, which is configured afresh, pushed on top of this tool and reports
 * back through the delegate methods. Once a frame exists, the user picks a file and an import
 * operation reads it in the background of a processing sheet. Its completion block checks that the
 * picture decodes, sets it as the frame's content with a command of its own and tries to open the
 * frame mask mode. Frame and content are thus separate steps, and a failed import leaves the frame
 * standing.
 */
#include "DDVImageCreationTool.h"

#include "MediaSystem/VRNKPLImport/VRNKPLImport.h"

#include "EditModes/VRNFrameMaskEditMode/VRNFrameMaskEditMode.h"

#include "DocumentEditors/Abstract/DDVDocView.h"
#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "EditModes/DDVCreationToolSupport/DDVCreationToolSupport.h"
#include "EditModes/DDVSelectTool/DDVSelectTool.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentCmd.h"
#include "MediaSystem/KPLContentImportOperation/KPLContentImportOperation.h"
#include "MediaSystem/KPLImageFrameTypeHandler/KPLImageFrameTypeHandler.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"
#include "AppKit/QORProcessingWindow/QORProcessingWindowController.h"
#include "Commands/ApplicationCommands.h"
#include "VRNAppKit.h"

#include "Foundation/Bundle.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UserDefaults.h"
#include "Interface/SavePanel.h"
#include "Interface/View.h"
#include "Runtime/Exception.h"

#include <limits>

const QString DDVImageCreationToolIdentifier = QStringLiteral("DDVImageCreationToolIdentifier");

PLATFORM_DEFINE_CLASS(DDVImageCreationTool, [](platform::Class &c) { c.setVersion(1); })

namespace {

// Throws instead of returning an error, because a broken argument is a mistake of the caller and
// not something to show the user. The condition text ends up in the message, as in "Invalid
// parameter not satisfying: aShapeRep != nil".
void requireImportArgument(bool satisfied, const char *condition)
{
    if (!satisfied)
        throw platform::Exception(
            QStringLiteral("NSInvalidArgumentException"),
            QStringLiteral("Invalid parameter not satisfying: %1").arg(QLatin1String(condition)));
}

// Whether an imported picture can be drawn; other kinds of content pass.
bool pictureDecodes(KPLContent &content, platform::Error *error)
{
    // The cast doubles as the test for the kind of content: anything without an image handler
    // counts as readable, so content of other types is not turned away here.
    auto *images = dynamic_cast<KPLImageFrameTypeHandler *>(content.contentTypeHandler());
    if (!images)
        return true;
    platform::Error failure;
    if (images->imageForContent(&content, &failure))
        return true;
    // The handler may return no image without filling in an error, so a general one takes its
    // place; the caller then has something to present in either case.
    platform::setError(error, !failure.isNull()
                                  ? failure
                                  : platform::Error::withDescription(
                                        VRNSorvinaCoreErrorDomain, 259,
                                        QStringLiteral("The picture could not be read.")));
    return false;
}

} // namespace

void DDVImageCreationTool::init()
{
    VRNGenericEditMode::init();
    setIdentifier(DDVImageCreationToolIdentifier);
    setOwnerClass(&staticClass());
    setDisplayGroupNumber(1);
    setDisplayOrderInGroup(2);
    setTitle(
        ddvLocalizedString(QStringLiteral("DDVToolImageTitle"), QStringLiteral("Tool"), QString()));
    setToolTip(ddvLocalizedString(QStringLiteral("DDVToolImageToolTip"), QStringLiteral("Tool")));
    setKeyEquivalent(QStringLiteral("I"));
    setKeyEquivalentModifierMask(0);
    setToolImage(DDVSelectTool::toolImageNamed(QStringLiteral("ToolCreateImageFrame.pdf")));
    setDefaultCursor(VRNAppKit::createFrameCursor());
}

// Starts from what the image content type can import, or from an empty list when the controller
// has no such type, so the panel offers at least SVG. The check before appending keeps SVG from
// being listed twice when the handler already names it.
QStringList DDVImageCreationTool::importTypes(const KPLDocController &documentViewModel)
{
    const auto type = documentViewModel.contentTypeForKey(KPLImageContentType);
    QStringList types = type ? type->supportedUTIsForImport() : QStringList();
    if (!types.contains(platform::TypeSVG))
        types.append(platform::TypeSVG);
    return types;
}

// Fetches the creation mode from the manager by identifier and sets everything this tool depends
// on at each use, since the mode is shared and may carry other settings. Returns null when the
// manager has no such mode; both callers check for that.
std::shared_ptr<VRNFrameCreationEditMode> DDVImageCreationTool::preparedCreationMode()
{
    auto mode = std::dynamic_pointer_cast<VRNFrameCreationEditMode>(
        VRNEditModeManager::sharedEditModeManager()->editModeWithIdentifier(
            VRNFrameCreationEditModeIdentifier));
    if (!mode)
        return nullptr;
    mode->prepareForCreationWithShapeEntry(nullptr, nullptr);
    mode->setDefaultCursor(VRNAppKit::createFrameCursor());
    mode->setUndoActionName(ddvLocalizedString(QStringLiteral("AddNewImageFrame"),
                                               QStringLiteral("UndoAction"),
                                               QStringLiteral("New Image Frame")));
    mode->prepareStartUsingDesciptorsOf(*this);
    mode->setDelegate(this);
    mode->setFrameCreationFlags(VRNFrameCreationKeepProportions);
    mode->setFrameStyling(0);
    return mode;
}

void DDVImageCreationTool::handleFirstClick(const platform::Event &event)
{
    // The descriptor is copied before the other mode is pushed, so the panel below works with the
    // click as it was at this moment, whatever the push does to the tool's own descriptor.
    const VRNMouseDescriptor click = *mouseDescriptor();
    const auto mode = preparedCreationMode();
    platform::Error error;
    if (!mode)
        return;
    // A refused push may come without an error; then the click ends quietly, and the panel is not
    // shown for a mode that is not running.
    if (!ddvcreation::pushFrameCreation(*this, *mode, event, true, &error)) {
        if (!error.isNull())
            presentErrorOnHost(error);
        return;
    }
    mode->showFrameCreationPanelForMouseDescriptor(click);
}

bool DDVImageCreationTool::prepareForCreationDragging(const platform::Event &event,
                                                      platform::Error *error)
{
    // A missing creation mode makes this return false with the error untouched, so a caller can't
    // count on an error being set.
    const auto mode = preparedCreationMode();
    return mode && ddvcreation::pushFrameCreation(*this, *mode, event, true, error);
}

bool DDVImageCreationTool::frameCreationEditModeDidCreateFrameRepresentation(
    VRNFrameCreationEditMode &, const std::shared_ptr<KPLFrameRepresentation> &, platform::Error *)
{
    // The new frame needs no further work here, so the method restores the frame cursor and
    // returns true in every case, without touching the error.
    setCursor(VRNAppKit::createFrameCursor());
    return true;
}

QList<QUrl> DDVImageCreationTool::selectFilesToImport(const QStringList &types,
                                                      const QString &title, unsigned *adjustRule)
{
    return VRNKPLImport::selectFilesToImportWithTypes(types, false, title, adjustRule, nullptr,
                                                      nullptr);
}

void DDVImageCreationTool::didFinalizeCreationDragging(VRNCreationEditMode &mode)
{
    // The delegate call passes the general creation mode type, so the cast finds out whether it
    // can supply a frame. Without a frame, a hosted document view or its view model, or with
    // another identifier, no file is asked for.
    auto *creation = dynamic_cast<VRNFrameCreationEditMode *>(&mode);
    const auto frame = creation ? creation->createdFrameRepresentation() : nullptr;
    const auto docView = hostedDocView();
    const auto model = docView ? docView->viewModel() : nullptr;
    if (mode.identifier() != VRNFrameCreationEditModeIdentifier || !frame || !model)
        return;
    unsigned adjustRule = 0;
    const QList<QUrl> urls = selectFilesToImport(
        importTypes(*model),
        ddvLocalizedString(QStringLiteral("ImportImageFileTitle"), QStringLiteral("ViewResource"),
                           QStringLiteral("Import Image")),
        &adjustRule);
    if (urls.isEmpty())
        return; // the frame stays, empty
    const QVariantMap options = {
        {kKPLImportOptionAdjustRule, adjustRule},
        {kKPLImportOptionEncoding, std::numeric_limits<quint32>::max()},
        {kKPLImportOptionIgnoreRichText, true},
    };
    // If the panel returns several URLs, only the last is imported, because one frame takes one
    // picture. The adjust rule chosen in the panel travels inside the options and is read again
    // when the import completes.
    importFromURL(urls.last(), QByteArray(), QString(), options, frame, model);
}

void DDVImageCreationTool::didFinishCreationDragging(VRNCreationEditMode &)
{
    pushFrameMaskModeIfPossible(currentDocumentView());
}

// Called both when a creation drag finishes and after a successful import. It does nothing when
// the view is null, is no layout document view, or can't edit a frame mask at the moment, so
// callers may pass an expired view.
void DDVImageCreationTool::pushFrameMaskModeIfPossible(const std::shared_ptr<platform::View> &view)
{
    const auto *docView = dynamic_cast<DDVDocView *>(view.get());
    if (!docView || !docView->canEditFrameMask())
        return;
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    if (const auto mask = manager->editModeWithIdentifier(VRNFrameMaskEditModeIdentifier))
        manager->pushEditModeToStack(mask, nullptr);
}

void DDVImageCreationTool::importFromURL(const QUrl &url, const QByteArray &data,
                                         const QString &dataUTI, const QVariantMap &options,
                                         const std::shared_ptr<KPLShapeRepresentation> &frame,
                                         const std::shared_ptr<KPLDocController> &documentViewModel)
{
    // These checks run before any sheet or operation exists, so a throw leaves nothing to undo.
    // Data counts as given when it is not null, even if it is empty, and then needs a type,
    // because raw bytes carry no file name to tell it from.
    requireImportArgument(!url.isEmpty() || !data.isNull(), "aURL != nil || data != nil");
    requireImportArgument(data.isNull() || !dataUTI.isEmpty(), "dataUTI.length != 0");
    requireImportArgument(frame != nullptr, "aShapeRep != nil");
    requireImportArgument(documentViewModel != nullptr, "documentViewModel != nil");

    const auto documentModel = documentViewModel->document();
    // Data wins over the URL: when both are given, the bytes are imported and the URL is only
    // passed along. A URL alone must name a local file; for a remote one no operation is made and
    // the method returns without a message or a sheet.
    std::shared_ptr<KPLContentImportOperation> operation;
    if (!data.isNull())
        operation = KPLContentImportOperation::withData(data, dataUTI, url, documentModel);
    else if (url.isLocalFile())
        operation = KPLContentImportOperation::withFileURL(url, documentModel);
    if (!operation)
        return;

    const auto view = currentDocumentView();
    auto *editor = dynamic_cast<VRNDocumentEditorDocumentView *>(view.get());
    // Stays null when the current view is not an editor document view; the operation then goes to
    // the main queue at the end of this method.
    const auto queue = editor ? editor->processingQueue() : nullptr;
    // The processing sheet while the file is read: it ends when the import
    // succeeds or fails, and its Cancel cancels the import.
    auto progress = platform::create<QORProgress>(-1);
    progress->setCancellable(true);
    progress->setLocalizedDescription(QString());
    auto sheet = platform::create<QORProcessingWindowController>();
    sheet->setTitle(VRNAppKit::bundle()->localizedStringForKey(QStringLiteral("PasteInPlace")));
    // The operation's completion blocks hold the sheet, and the sheet is given this cancel
    // handler. A strong pointer to the operation in the handler could close that circle and keep
    // all of them alive, so it is held weakly.
    const std::weak_ptr<KPLContentImportOperation> weakOperation = operation;
    if (const auto window = view ? view->window() : nullptr)
        sheet->beginProcessingSheetForWindow(window, progress,
                                             [weakOperation](const QORProgressPtr &ended) {
                                                 if (const auto running = weakOperation.lock();
                                                     running && ended && ended->isCancelled())
                                                     running->cancel();
                                             });

    // The view may be closed while the file is read, so the block holds it weakly and copes with
    // its absence. Tool and frame are held strongly, as the block needs both whenever the import
    // ends.
    const std::weak_ptr<platform::View> weakView = view;
    const auto tool = std::static_pointer_cast<DDVImageCreationTool>(self());
    operation->setImportOptions(options);
    operation->setCompletionBlockWithSuccess(
        [tool, frame, weakView, sheet, progress](KPLContentImportOperation &done,
                                                 const std::shared_ptr<KPLContent> &content) {
            // The sheet goes away first, before any of the exits below, so an error is not
            // presented while it still covers the window.
            sheet->hideProcessingWindow();
            platform::Error error;
            // A file the importer took in may still not decode: the picture
            // is checked before it goes into the frame.
            if (!pictureDecodes(*content, &error)) {
                tool->presentErrorOnHost(error);
                return;
            }
            // The rule is taken from the finished operation's own options, so the block doesn't
            // have to capture them separately.
            const unsigned rule = done.importOptions().value(kKPLImportOptionAdjustRule).toUInt();
            auto command = VRNAppKit::createCommand<VRNSetContentCmd>();
            command->setAdjustRule(rule);
            // Processing is tried only if the preparation succeeded, and both write to the same
            // error, so one branch reports either failure. On failure the mask mode is not opened.
            if (!command->prepareWithContent(content, frame, &error) ||
                !VRNAppKit::processCommand(command, &error)) {
                tool->presentErrorOnHost(error);
                return;
            }
            tool->pushFrameMaskModeIfPossible(weakView.lock());
        },
        [tool, sheet, progress](KPLContentImportOperation &, const platform::Error &error) {
            sheet->hideProcessingWindow();
            // The user's own Cancel is no failure to report.
            if (progress->isCancelled())
                return;
            tool->presentErrorOnHost(error);
        });
    // Queued last, after the options and both completion blocks are set, because the operation may
    // start as soon as a queue has it.
    if (queue)
        queue->addOperation(operation);
    else
        platform::OperationQueue::mainQueue().addOperation(operation);
}

bool DDVImageCreationTool::becomeFirstResponder()
{
    // The handles are switched off only once the base class has accepted the change; a refusal
    // leaves them as they were. resignFirstResponder mirrors this and switches them on again, so
    // the two must stay paired.
    const bool became = VRNGenericEditMode::becomeFirstResponder();
    if (became)
        ddvcreation::setGrabpointsEditable(*this, false);
    return became;
}

bool DDVImageCreationTool::resignFirstResponder()
{
    const bool resigned = VRNGenericEditMode::resignFirstResponder();
    if (resigned)
        ddvcreation::setGrabpointsEditable(*this, true);
    return resigned;
}

void DDVImageCreationTool::inspectDocumentView(const std::shared_ptr<platform::View> &view)
{
    VRNGenericEditMode::inspectDocumentView(view);
    ddvcreation::followDocumentView(*this, view);
}
