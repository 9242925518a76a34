/*
 * Shows the page, opacity and blend mode of PDF content in the selected frames, and lets the PDF
 * of a single frame be edited or traced. loadView builds the controls and showValues refreshes
 * them from the model. stepPage writes a page index straight to the inspected objects. An edit
 * takes a longer path: editPDF opens a dialog sheet, its callback passes the new bytes to
 * replaceContentWithPDF, an import operation turns them into content, and a command puts that
 * content into the frame. pdfFrameContentOf finds the frame and its PDF parts for the refresh, the
 * checks and both actions.
 */
#include "DDVPDFContentInspectorViewController.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVInspectedValues/DDVInspectedValues.h"

#include "Dialogs/VRNEditPDFDialog/VRNEditPDFDialog.h"
#include "Dialogs/VRNTraceDialogs/VRNTraceDialogs.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "MediaSystem/KPLContentImportOperation/KPLContentImportOperation.h"
#include "MediaSystem/KPLPDFFrameTypeHandler/KPLPDFFrameTypeHandler.h"

#include "AppKit/Controls/VRNBlendModeMenu.h"
#include "AppKit/QORProcessingWindow/QORProcessingWindowController.h"
#include "AppKit/QORProcessingWindow/QORProgress.h"
#include "Commands/ApplicationCommands.h"
#include "VRNAppKit.h"

#include "Foundation/Bundle.h"

#include "Documents/DocumentController.h"
#include "Documents/WindowController.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/TypeIdentifier.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/Stepper.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/Range.h"

#include <QDoubleSpinBox>

#include <algorithm>

using namespace platform;

// Binds action names to methods. The strings that loadView gives to setAction must match these
// names letter for letter, colon included.
PLATFORM_DEFINE_CLASS(DDVPDFContentInspectorViewController, [](platform::Class &c) {
    c.addAction(QStringLiteral("editPDF:"), &DDVPDFContentInspectorViewController::editPDF);
    c.addAction(QStringLiteral("tracePDF:"), &DDVPDFContentInspectorViewController::tracePDF);
    c.addAction(QStringLiteral("performActionItem:"),
                &DDVPDFContentInspectorViewController::performActionItem);
    c.addAction(QStringLiteral("stepPage:"), &DDVPDFContentInspectorViewController::stepPage);
})

namespace {

// The frame of the last selected frame controller, and its PDF content.
struct DDVPDFFrameContent
{
    std::shared_ptr<KPLShapeRepresentation> frame;
    std::shared_ptr<KPLContent> content;
    KPLPDFFrameTypeHandler *handler = nullptr;
    std::shared_ptr<KPLContentPipe> pipe;
};

// Looks at the last object alone. With no selection, or a last object that is not a representation
// controller for a shape, each field stays null, so callers test the fields they need.
DDVPDFFrameContent pdfFrameContentOf(const QList<ObjectPtr> &objects)
{
    DDVPDFFrameContent found;
    const auto *controller =
        objects.isEmpty() ? nullptr
                          : dynamic_cast<const KPLRepresentationController *>(objects.last().get());
    found.frame =
        controller ? std::dynamic_pointer_cast<KPLShapeRepresentation>(controller->representation())
                   : nullptr;
    if (!found.frame)
        return found;
    KPLContentTypeHandler *handler = nullptr;
    bool pipeable = false;
    found.frame->getContentInfo(&found.content, &handler, &pipeable, &found.pipe);
    // The handler is null for content of another type while content itself may still be set, so a
    // test of content alone does not prove that there is a PDF.
    found.handler = dynamic_cast<KPLPDFFrameTypeHandler *>(handler);
    return found;
}

QString pdfPaneText(const QString &key, const QString &fallback)
{
    const QString text = ddvInspectorString(key);
    return text.isEmpty() ? fallback : text;
}

} // namespace

void DDVPDFContentInspectorViewController::loadView()
{
    Row blendMode{"DDVPDFContentBlendMode", "Blend mode", "PDFBlendMode", {}};
    blendMode.menu = VRNBlendModeMenu::blendModeMenuAddDontChangeModeEntry(true);
    buildView({{"DDVPDFContentPage", "Page index", "PDFStartPageIndex", {}},
               {"DDVPDFContentOpacity", "Opacity", "PDFOpacity", {}},
               blendMode},
              62);
    // The page count, and a stepper through the pages.
    m_pageCountField = create<TextField>(Rect(8, 40, 150, 18));
    m_pageCountField->setEditable(false);
    m_pageCountField->setSelectable(false);
    m_pageCountField->setBezeled(false);
    m_pageCountField->setDrawsBackground(false);
    view()->addSubview(m_pageCountField);
    m_pageStepper = create<Stepper>(Rect(200, 38, 56, 24));
    // The range stays at the single value 0 until showValues knows the page count.
    m_pageStepper->setMinValue(0);
    m_pageStepper->setMaxValue(0);
    m_pageStepper->setTarget(self());
    m_pageStepper->setAction(QStringLiteral("stepPage:"));
    view()->addSubview(m_pageStepper);
    // The page count has a text field and no row in buildView, so its key is registered
    // separately.
    addWatchedKey(QStringLiteral("PDFPageCount"));
    addMakeProportionalButton(Rect(104, 8, 30, 24));
    m_actionButton = create<PopUpButton>(Rect(140, 8, 116, 24));
    m_actionButton->addItemWithTitle(
        pdfPaneText(QStringLiteral("DDVPDFActions"), QStringLiteral("Actions")));
    // Item 0 is the button's resting title. showValues reaches the two commands after it by index
    // 1 and 2, so a new item must not be put before them.
    m_actionButton->itemAtIndex(0)->setTag(ActionTitleTag);
    m_actionButton->addItemWithTitle(
        pdfPaneText(QStringLiteral("DDVPDFEditPDF"), QStringLiteral("Edit PDF…")));
    m_actionButton->itemAtIndex(1)->setTag(EditPDFTag);
    m_actionButton->addItemWithTitle(pdfPaneText(QStringLiteral("DDVPDFCreateOpacityBasedOutline"),
                                                 QStringLiteral("Trace Outline…")));
    m_actionButton->itemAtIndex(2)->setTag(TracePDFTag);
    m_actionButton->selectItemAtIndex(0);
    m_actionButton->setTarget(self());
    m_actionButton->setAction(QStringLiteral("performActionItem:"));
    view()->addSubview(m_actionButton);
}

// Refreshes the base rows first, then the controls added by loadView. The null checks let a call
// through that comes before those controls exist.
void DDVPDFContentInspectorViewController::showValues()
{
    DDVContentSubPane::showValues();
    if (m_pageStepper && m_pageCountField) {
        // The stepper goes up to the last page of the PDF shown.
        const DDVPDFFrameContent found = pdfFrameContentOf(inspectedObjects());
        const qint64 count = found.handler && found.content
                                 ? found.handler->PDFPageCountOfContent(found.content.get())
                                 : 0;
        // Page indexes start at 0, so 12 pages give a maximum of 11. The clamp keeps the maximum
        // at 0 when there is no PDF and the count is 0.
        m_pageStepper->setMaxValue(double(std::max<qint64>(count - 1, 0)));
        const QVariant page =
            ddvinspected::sharedValue(inspectedObjects(), QStringLiteral("PDFStartPageIndex"));
        // A missing page value, or one that differs between the selected frames, shows as 0. The
        // maximum is set first so that the range already covers the page.
        m_pageStepper->setDoubleValue(
            page.isValid() && !ddvinspected::isMultiple(page) ? page.toDouble() : 0);
        // Stepping needs at least two pages and exactly one selected object, since the maximum
        // comes from the last object's PDF alone.
        m_pageStepper->setEnabled(count > 1 && inspectedObjects().size() == 1);
        // Whole page indexes.
        if (auto *spin = qobject_cast<QDoubleSpinBox *>(m_pageStepper->controlWidget());
            spin && spin->decimals() != 0) {
            // Changing the decimals can round the value and emit a change signal; blocking signals
            // keeps a mere refresh from looking like a step by the user.
            const QSignalBlocker quiet(spin);
            spin->setDecimals(0);
        }
        m_pageCountField->setStringValue(
            count > 0 ? pdfPaneText(QStringLiteral("DDVPDFInspectorNumberOfPagesString"),
                                    QStringLiteral("%1 pages"))
                            .arg(count)
                      : QString());
    }
    if (!m_actionButton)
        return;
    const bool editable = canEditPDF();
    m_actionButton->itemAtIndex(1)->setEnabled(editable);
    m_actionButton->itemAtIndex(2)->setEnabled(editable);
    m_actionButton->setEnabled(editable);
}

// The shared condition for editing and tracing: exactly one selected object, holding valid PDF
// content that is not empty. editPDF and tracePDF check it again because they are also registered
// as actions and can be reached without the button.
bool DDVPDFContentInspectorViewController::canEditPDF() const
{
    if (inspectedObjects().size() != 1)
        return false;
    const DDVPDFFrameContent found = pdfFrameContentOf(inspectedObjects());
    return found.content && found.handler && found.content->isValid() && !found.content->isEmpty();
}

// The tag is read before item 0 is selected again, because afterwards the selected item would be
// the title. The title's tag, also used when nothing is selected, matches neither branch and does
// nothing.
void DDVPDFContentInspectorViewController::performActionItem(Object *)
{
    const auto item = m_actionButton->selectedItem();
    const long tag = item ? item->tag() : ActionTitleTag;
    m_actionButton->selectItemAtIndex(0);
    if (tag == EditPDFTag)
        editPDF(m_actionButton.get());
    else if (tag == TracePDFTag)
        tracePDF(m_actionButton.get());
}

// Takes the stepper's value as the new page index for the inspected objects.
void DDVPDFContentInspectorViewController::stepPage(Object *)
{
    if (!m_pageStepper || inspectedObjects().isEmpty())
        return;
    const QVariant shownPage =
        ddvinspected::sharedValue(inspectedObjects(), QStringLiteral("PDFStartPageIndex"));
    // A step to the page already shown writes nothing. Frames with differing pages pass this test,
    // as there is no single shown page to compare with.
    if (shownPage.isValid() && !ddvinspected::isMultiple(shownPage) &&
        shownPage.toLongLong() == qint64(m_pageStepper->doubleValue()))
        return;
    Error error;
    if (!ddvinspected::writeValue(inspectedObjects(), QStringLiteral("PDFStartPageIndex"),
                                  qint64(m_pageStepper->doubleValue()), &error))
        DocumentController::sharedDocumentController()->presentError(error);
    // Runs after a failed write too, so the stepper goes back to the page the model really holds.
    showValues();
}

void DDVPDFContentInspectorViewController::tracePDF(Object *)
{
    if (!canEditPDF())
        return;
    VRNTraceDialogs::showDialogCreateAlphaChannelBasedOutlineForShapeRepresentation(
        pdfFrameContentOf(inspectedObjects()).frame);
}

// Opens the PDF of the selected frame in a sheet on the document's first window. It returns
// quietly when the PDF data is empty or the document has no window controller to supply that
// window.
void DDVPDFContentInspectorViewController::editPDF(Object *)
{
    if (!canEditPDF())
        return;
    const DDVPDFFrameContent found = pdfFrameContentOf(inspectedObjects());
    const QByteArray data = found.handler->PDFDataOfContent(found.content.get());
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    if (data.isEmpty() || !document || document->windowControllers().empty())
        return;
    const WindowPtr window = document->windowControllers().front()->window();
    // The dialog needs a page that exists. Without a pipe the start is 0, and a start that is not
    // found, negative or past the end also becomes 0: with 3 pages, index 2 is kept and index 3 is
    // replaced.
    qint64 start = found.pipe ? found.handler->PDFStartPageIndexOfContentPipe(found.pipe.get()) : 0;
    if (start == Range::NotFound || start < 0 ||
        start >= found.handler->PDFPageCountOfContent(found.content.get()))
        start = 0;
    const auto dialog = VRNEditPDFDialog::editorDialog();
    // The callback holds shared pointers to the pane, frame, view model and document, so they
    // outlive the sheet. It also keeps the frame chosen now, so a later change of selection does
    // not send the edit to another frame.
    const auto self =
        std::static_pointer_cast<DDVPDFContentInspectorViewController>(shared_from_this());
    const auto frame = found.frame;
    const auto viewModel = document->documentViewModel();
    Error error;
    if (!dialog->beginSheetWithPDFData(
            data, quint64(start), window,
            [self, frame, viewModel, document](long response, const QByteArray &pdf) {
                // Any response other than 1 drops the edited bytes and leaves the frame as it was.
                if (response == 1)
                    self->replaceContentWithPDF(frame, pdf, viewModel);
            },
            &error))
        DocumentController::sharedDocumentController()->presentError(error);
}

// Imports the edited bytes as new content and, once that succeeds, sets it on the frame through a
// command. The frame is untouched until then. A null frame, null view model or empty PDF ends the
// call before anything starts.
void DDVPDFContentInspectorViewController::replaceContentWithPDF(
    const std::shared_ptr<KPLShapeRepresentation> &frame, const QByteArray &pdf,
    const std::shared_ptr<KPLDocController> &documentViewModel)
{
    if (!frame || !documentViewModel || pdf.isEmpty())
        return;
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    auto operation =
        KPLContentImportOperation::withData(pdf, TypePDF, QUrl(), documentViewModel->document());
    if (!operation)
        return;
    // The adjust rule travels with the operation: it is stored here and read back on completion,
    // so the import and the command use the same value.
    operation->setImportOptions({{kKPLImportOptionAdjustRule, 0u}});
    // The processing sheet while the edited PDF is read; it cannot be
    // cancelled and ends with the import.
    auto progress = create<QORProgress>(-1);
    progress->setCancellable(false);
    progress->setLocalizedDescription(QString());
    auto sheet = create<QORProcessingWindowController>();
    sheet->setTitle(VRNAppKit::bundle()->localizedStringForKey(QStringLiteral("PasteInPlace")));
    // Without a document window the import still runs, just with no sheet shown.
    if (document && !document->windowControllers().empty())
        if (const WindowPtr window = document->windowControllers().front()->window())
            sheet->beginProcessingSheetForWindow(window, progress, {});
    const auto self =
        std::static_pointer_cast<DDVPDFContentInspectorViewController>(shared_from_this());
    // Both handlers hide the sheet before doing anything else, so an error is presented after it
    // has gone. Capturing the sheet keeps its controller alive until the import ends.
    operation->setCompletionBlockWithSuccess(
        [self, frame, sheet](KPLContentImportOperation &done,
                             const std::shared_ptr<KPLContent> &content) {
            sheet->hideProcessingWindow();
            const unsigned rule = done.importOptions().value(kKPLImportOptionAdjustRule).toUInt();
            Error error;
            const bool changed = VRNAppKit::createAndProcessCommandOfClass(
                VRNSetContentCmd::staticClass(),
                [&](const VRNCommandPtr &command, Error *failure) {
                    auto set = std::static_pointer_cast<VRNSetContentCmd>(command);
                    set->setName(ddvLocalizedString(QStringLiteral("PDFDocumentChanged"),
                                                    QStringLiteral("UndoAction"),
                                                    QStringLiteral("Edit PDF")));
                    set->setAdjustRule(rule);
                    // A failed preparation reports through the error passed in, which is presented
                    // below when the command did not go through.
                    return set->prepareWithContent(content, frame, failure);
                },
                &error);
            if (!changed)
                DocumentController::sharedDocumentController()->presentError(error);
            // The new PDF may have another page count, so the stepper range and count text are
            // read again.
            self->showValues();
        },
        [sheet](KPLContentImportOperation &, const Error &error) {
            sheet->hideProcessingWindow();
            DocumentController::sharedDocumentController()->presentError(error);
        });
    // The operation goes on the document's own queue when there is a document, and on the main
    // queue otherwise.
    if (document)
        document->operationQueue().addOperation(operation);
    else
        OperationQueue::mainQueue().addOperation(operation);
}
