// The PDF import assistant of the photo-book domain: a finished photo book
// or calendar, exported as PDF by a photo application, becomes a new photo
// book of the product its page sizes name.

#include "QBKDocumentDomain.h"
#include "QBKCatalogue.h"
#include "QBKPDFImportDragView.h"
#include "QBKPDFImportRecognition.h"
#include "QBKiPhotoImportNoteWindowController.h"

#include "DocumentSystem/VRNSorvinaDocumentController/VRNSorvinaDocumentController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"
#include "DocumentSystem/VRNArchivedPrintInfo/VRNArchivedPrintInfo.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "VRNSorvinaCore.h"

#include "AppKit/QORAppKitExtensions/WorkspaceExtensions.h"
#include "AppKitExtensions/AlertSuppression.h"

#include "Documents/PrintInfo.h"
#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/TextField.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "PDF/PDFImportedDocument.h"

#include <QFileInfo>

using namespace platform;

namespace {

// Runs the assistant that turns a dropped PDF into a photo book. startPDFImportAssistant shows a
// modal window whose drag view reports the file to the domain, which hands it to importPDFAtPath.
// That method recognises the product, opens a document with matching settings, stores what the
// preparation needs as model attributes and has the pages placed. Success stops the modal run, and
// a second modal window then confirms it; an import that doesn't succeed leaves the assistant
// running. m_didCreateNewDocument and m_createdDocument carry the outcome from the import back to
// the method that started the run.
constexpr double QBKImportWindowWidth = 460;
constexpr double QBKImportWindowHeight = 360;
constexpr double QBKFinishedWindowWidth = 420;
constexpr double QBKFinishedWindowHeight = 150;
// The print marks of an imported photo book.
constexpr quint64 QBKImportMarksMask = 3;
// The line width and the mark length serve the pages and the cover alike.
constexpr double QBKImportMarksLineWidth = 0.25;
constexpr double QBKImportMarksLength = 15;

// Makes a text field look and behave as a plain label, adds it to the view and returns it.
std::shared_ptr<TextField> qbkImportLabel(View &view, const QString &text, const Rect &frame)
{
    auto label = create<TextField>(frame);
    label->setStringValue(text);
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    view.addSubview(label);
    return label;
}

// The action string must name a method that the target answers to; the title is a key for the
// localised text.
std::shared_ptr<Button> qbkImportButton(View &view, const QString &titleKey, const Rect &frame,
                                        const ObjectPtr &target, const QString &action)
{
    auto button = create<Button>(frame, QBKLocalizedString(titleKey));
    button->setTarget(target);
    button->setAction(action);
    view.addSubview(button);
    return button;
}

// A text of several lines (broken where the text has its line breaks), as
// one label per line from the top of the frame down.
void qbkImportTextLines(View &view, const QString &text, const Rect &frame)
{
    constexpr double lineHeight = 20;
    QString broken = text;
    // The localised text may hold a backslash followed by an n instead of a real line break, so
    // both forms are brought to one before the split.
    broken.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    const QStringList lines = broken.split(QLatin1Char('\n'));
    // Starts at the frame's upper edge, as y runs upwards. For the assistant's text that is 284 +
    // 62 = 346, so its lines sit at 326, 306 and 286. A fourth would sit at 266 and reach into the
    // drag view, which ends at 280: the frame's height limits nothing here.
    double top = frame.origin.y + frame.size.height;
    for (const QString &line : lines) {
        top -= lineHeight;
        qbkImportLabel(view, line, Rect(frame.origin.x, top, frame.size.width, lineHeight));
    }
}

// A warning on the assistant window, its texts from the keys ending in
// "Title" and "Text".
void qbkShowImportAlert(const std::shared_ptr<Window> &window, const QString &key)
{
    auto alert = std::make_shared<Alert>();
    alert->setAlertStyle(AlertStyle::Warning);
    alert->setMessageText(QBKLocalizedString(key + QStringLiteral("Title")));
    alert->setInformativeText(QBKLocalizedString(key + QStringLiteral("Text")));
    VRNBeginAlertSheetForAlert(alert, window ? window->widget() : nullptr, QString(), 0,
                               [](const VRNAlertPtr &, int) {});
}

// Shows the error's own description and reason, unlike qbkShowImportAlert, which takes its texts
// from localised keys.
void qbkShowImportError(const std::shared_ptr<Window> &window, const Error &error)
{
    auto alert = std::make_shared<Alert>();
    alert->setAlertStyle(AlertStyle::Critical);
    alert->setMessageText(error.localizedDescription());
    alert->setInformativeText(error.localizedFailureReason());
    VRNBeginAlertSheetForAlert(alert, window ? window->widget() : nullptr, QString(), 0,
                               [](const VRNAlertPtr &, int) {});
}

} // namespace

QUrl QBKDocumentDomain::importWebPageURL()
{
    return QUrl(QStringLiteral("https://www.vrn.org/service/import.php"));
}

// Builds both windows together on first use. The assistant window alone is tested, so the two must
// go on being made in the same call.
void QBKDocumentDomain::loadPDFImportWindows()
{
    if (m_pdfImportAssistantWindow)
        return;
    const ObjectPtr self = shared_from_this();

    m_pdfImportAssistantWindow =
        create<Window>(Rect(0, 0, QBKImportWindowWidth, QBKImportWindowHeight), TitledWindowMask);
    m_pdfImportAssistantWindow->setTitle(
        QBKLocalizedString(QStringLiteral("QBKPDFImportAssistantWindowTitle")));
    // The windows are kept in members and shown again on the next run, so closing must not release
    // them.
    m_pdfImportAssistantWindow->setReleasedWhenClosed(false);
    auto content = create<View>(Rect(0, 0, QBKImportWindowWidth, QBKImportWindowHeight));
    qbkImportTextLines(*content,
                       QBKLocalizedString(QStringLiteral("QBKPDFImportAssistantExplanation")),
                       Rect(20, QBKImportWindowHeight - 76, QBKImportWindowWidth - 40, 62));
    // Fills the height from 60 to 280, between the row of buttons and the explanation.
    m_dragView = create<QBKPDFImportDragView>(Rect(20, 60, QBKImportWindowWidth - 40, 220));
    content->addSubview(m_dragView);
    qbkImportButton(*content, QStringLiteral("QBKPDFImportAssistantVisitWebsite"),
                    Rect(20, 16, 200, 30), self,
                    QStringLiteral("visitWebsiteFromPDFImportAssistant:"));
    qbkImportButton(*content, QStringLiteral("QBKPDFImportAssistantClose"),
                    Rect(QBKImportWindowWidth - 120, 16, 100, 30), self,
                    QStringLiteral("closePDFImportAssistant:"));
    m_pdfImportAssistantWindow->setContentView(content);

    m_pdfImportFinishedWindow = create<Window>(
        Rect(0, 0, QBKFinishedWindowWidth, QBKFinishedWindowHeight), TitledWindowMask);
    m_pdfImportFinishedWindow->setTitle(
        QBKLocalizedString(QStringLiteral("QBKPDFImportAssistantWindowTitle")));
    m_pdfImportFinishedWindow->setReleasedWhenClosed(false);
    auto finished = create<View>(Rect(0, 0, QBKFinishedWindowWidth, QBKFinishedWindowHeight));
    qbkImportTextLines(*finished, QBKLocalizedString(QStringLiteral("QBKPDFImportFinishedText")),
                       Rect(20, 60, QBKFinishedWindowWidth - 40, 70));
    auto ok = qbkImportButton(*finished, QStringLiteral("QBKPDFImportFinishedOK"),
                              Rect(QBKFinishedWindowWidth - 120, 16, 100, 30), self,
                              QStringLiteral("orderDocumentFromPDFImportAssistant:"));
    // Lets the Return key confirm the finished window.
    ok->setKeyEquivalentReturn(true);
    m_pdfImportFinishedWindow->setContentView(finished);
}

std::shared_ptr<Window> QBKDocumentDomain::pdfImportAssistantWindow()
{
    loadPDFImportWindows();
    return m_pdfImportAssistantWindow;
}

std::shared_ptr<Window> QBKDocumentDomain::pdfImportFinishedWindow()
{
    loadPDFImportWindows();
    return m_pdfImportFinishedWindow;
}

// Loads the windows first, because the drag view is made along with them.
std::shared_ptr<QBKPDFImportDragView> QBKDocumentDomain::pdfImportDragView()
{
    loadPDFImportWindows();
    return m_dragView;
}

// Runs the assistant from start to end and returns when its windows are done. runModalForWindow
// blocks, so the file drop, the import and the buttons are handled inside that call.
void QBKDocumentDomain::startPDFImportAssistant(Object *)
{
    // Clears the outcome of an earlier run; otherwise closing the assistant without an import
    // could bring up the finished window for an old document.
    m_didCreateNewDocument = false;
    m_createdDocument.reset();
    loadPDFImportWindows();
    // Must be set before the modal run, since the drag view reports dropped files to its delegate.
    m_dragView->setDelegate(this);
    const auto application = Application::sharedApplication();
    m_pdfImportAssistantWindow->center();
    application->runModalForWindow(m_pdfImportAssistantWindow);
    m_pdfImportAssistantWindow->orderOut(nullptr);
    // The flag is true here if an import succeeded during the modal run. The finished window also
    // needs createdDocument to still give a document.
    if (m_didCreateNewDocument && createdDocument()) {
        m_pdfImportFinishedWindow->center();
        application->runModalForWindow(m_pdfImportFinishedWindow);
        m_pdfImportFinishedWindow->orderOut(nullptr);
    }
}

// Made on first use and kept for later calls.
std::shared_ptr<QBKiPhotoImportNoteWindowController>
QBKDocumentDomain::iPhotoImportNoteWindowController()
{
    if (!m_importNote)
        m_importNote = create<QBKiPhotoImportNoteWindowController>();
    return m_importNote;
}

void QBKDocumentDomain::showiPhotoNote(Object *)
{
    iPhotoImportNoteWindowController()->runModal();
}

// Ends the modal run, which lets startPDFImportAssistant go on to take the window off the screen.
// Without an import the outcome is still empty, so no second window follows.
void QBKDocumentDomain::closePDFImportAssistant(Object *)
{
    Application::sharedApplication()->stopModal();
}

// Ends the modal run of the finished window, so that startPDFImportAssistant can hide it and
// return.
void QBKDocumentDomain::orderDocumentFromPDFImportAssistant(Object *)
{
    Application::sharedApplication()->stopModal();
}

void QBKDocumentDomain::visitWebsiteFromPDFImportAssistant(Object *)
{
    qor::openURL(importWebPageURL());
}

void QBKDocumentDomain::pdfImportDragViewReceivedFileAtPath(QBKPDFImportDragView &,
                                                            const QString &path)
{
    importPDFAtPath(path);
}

// Starts from the proposed settings and overwrites those that the product decides: page and cover
// sizes, margins, columns, page count and print info. Other proposed values pass through. The type
// and format must come from the recognition.
QVariantMap QBKDocumentDomain::importedDocumentSettings(const QVariantMap &proposed, qint64 type,
                                                        qint64 format)
{
    QVariantMap settings = proposed;
    const bool fromPhotoApplication = QBKProductIsMadeFromPhotoApplicationPDF(type);
    for (const QString &key :
         {KPLDefaultDocBorderTop, KPLDefaultDocBorderLeft, KPLDefaultDocBorderBottom,
          KPLDefaultDocBorderRight, KPLDefaultDocColumnsDistance})
        settings.insert(key, double(0.0f));
    settings.insert(KPLDefaultDocColumns, qulonglong(0));
    // The preparation adds the pages the PDF fills.
    settings.insert(KPLDefaultDocPageNumber, qulonglong(fromPhotoApplication ? 1 : 0));
    // A product made from a photo application's PDF starts with one single page, the others with
    // no page and double pages.
    settings.insert(KPLDefaultDocDoublePages, !fromPhotoApplication);
    settings.insert(KPLDefaultDocRightFirstPage, true);
    const Size pageSize = QBKPageSizeForProductAndFormat(type, format);
    settings.insert(KPLDefaultDocPageSizeWidth, double(float(pageSize.width)));
    settings.insert(KPLDefaultDocPageSizeHeight, double(float(pageSize.height)));

    PrintInfo printInfo = PrintInfo::sharedPrintInfo();
    using namespace KPLDocExtensions;
    // One bleed width sets the marks' offset and the bleed on the four sides of a page, so the
    // marks begin at the distance where the bleed ends.
    const double bleed = QBKBleedWidthForProductAndFormat(type, format);
    setPrintMarksVisible(printInfo, true);
    setPrintMarksMask(printInfo, QBKImportMarksMask);
    setPrintMarksLineWidth(printInfo, QBKImportMarksLineWidth);
    setPrintMarksOffset(printInfo, bleed);
    setPrintMarksLength(printInfo, QBKImportMarksLength);
    setPrintBleedTopOffset(printInfo, bleed);
    setPrintBleedBottomOffset(printInfo, bleed);
    setPrintBleedLeftOffset(printInfo, bleed);
    setPrintBleedRightOffset(printInfo, bleed);

    const bool hasCover = QBKProductTypeHasCover(type);
    settings.insert(KPLDefaultDocHasCover, hasCover);
    // The cover's sizes and bleeds are looked up for products that have one; for the rest the
    // proposed cover values stay in the map, with KPLDefaultDocHasCover false.
    if (hasCover) {
        const Size coverSize = QBKCoverPageSizeForProductAndFormat(type, format);
        const double coverBleed = QBKCoverBleedWidthForProductAndFormat(type, format);
        settings.insert(KPLDefaultCoverPageNumber,
                        qulonglong(QBKNumberOfCoverPagesForProductType(type)));
        settings.insert(KPLDefaultCoverDoublePages, false);
        settings.insert(KPLDefaultCoverPageSizeWidth, double(float(coverSize.width)));
        settings.insert(KPLDefaultCoverPageSizeHeight, double(float(coverSize.height)));
        setPrintCoverMarksLineWidth(printInfo, QBKImportMarksLineWidth);
        setPrintCoverMarksOffset(printInfo, coverBleed);
        setPrintCoverMarksLength(printInfo, QBKImportMarksLength);
        setPrintCoverBleedTopOffset(printInfo, coverBleed);
        setPrintCoverBleedBottomOffset(printInfo, coverBleed);
        // The cover's left and right bleed has a width of its own, apart from the one used for
        // top, bottom and marks.
        const double side = QBKCoverSideBleedWidthForProductAndFormat(type, format);
        setPrintCoverBleedLeftOffset(printInfo, side);
        setPrintCoverBleedRightOffset(printInfo, side);
    }
    // Has to come after the setters above: the archive holds the print info as it is at this
    // moment.
    settings.insert(KPLDefaultPrintInfoData, VRNArchivedPrintInfo::archivedData(printInfo));
    return settings;
}

// Imports one PDF and tells by its result how far it came. Steps before the document is opened
// leave nothing to undo; after that, each failure closes the document before returning.
QBKDocumentDomain::PDFImportResult QBKDocumentDomain::importPDFAtPath(const QString &path)
{
    // Fetching the window through its getter also builds it, so the alerts have a window even if
    // the assistant was not started.
    const std::shared_ptr<Window> window = pdfImportAssistantWindow();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return PDFImportResult::NotReadable;
    const std::unique_ptr<PDFImportedDocument> pdf = PDFImportedDocument::openFile(path);
    if (!pdf)
        return PDFImportResult::NotReadable;

    // The recognition works on the sizes of the media boxes, in page order, together with the
    // Creator text of the PDF.
    QList<QRectF> mediaBoxes;
    for (int index = 0; index < pdf->pageCount(); ++index)
        mediaBoxes << pdf->pageBox(index, PDFImportedDocument::Box::Media);
    const QBKPDFImportRecognition recognition = QBKPDFImportRecognition::recognise(
        pdf->documentInfoText(QStringLiteral("Creator")), mediaBoxes);
    switch (recognition.outcome) {
    case QBKPDFImportRecognition::Outcome::UnsupportedSoftware:
        qbkShowImportAlert(window, QStringLiteral("QBKPDFImportNotSupportedSoftware"));
        return PDFImportResult::UnsupportedSoftware;
    case QBKPDFImportRecognition::Outcome::UnsupportedFormat:
        qbkShowImportAlert(window, QStringLiteral("QBKPDFImportNotSupportedFormat"));
        return PDFImportResult::UnsupportedFormat;
    case QBKPDFImportRecognition::Outcome::Recognised:
        break;
    }
    const qint64 type = recognition.productType;
    const qint64 format = recognition.formatType;

    const auto controller = VRNSorvinaDocumentController::sharedSorvinaDocumentController();
    Error error;
    // Opened with display set to false, so that no unfinished document is seen; its windows are
    // made at the end, after the preparation.
    const std::shared_ptr<VRNDocument> document =
        controller
            ? controller->openUntitledDocumentAndDisplay(
                  false, identifier(),
                  importedDocumentSettings(applicationDocumentSettings(), type, format), &error)
            : nullptr;
    if (!document || !document->model()) {
        // Said, so that the user is not left wondering why nothing came.
        if (document)
            document->close();
        if (!error.isNull())
            qbkShowImportError(window, error);
        return PDFImportResult::NoDocument;
    }
    usePhotoBookPrintImposingFor(*document);
    const std::shared_ptr<KPLDoc> model = document->model();
    // Set before the preparation and taken back if that fails, so both members must be reset
    // together.
    m_didCreateNewDocument = true;
    m_createdDocument = model;
    // The attributes are how the preparation learns about the import, so they must be set before
    // prepareCreatedDocument. It reads the PDF's URL, and then the number of pages to create, from
    // the model.
    model->setAttribute(QBKKPLPhotoBookNameKey, QFileInfo(path).fileName());
    model->setAttribute(QBKKPLPhotoBookTypeKey, type);
    model->setAttribute(QBKKPLPhotoBookFormatKey, format);
    model->setAttribute(QBKKPLPhotoBookNumberOfPagesToCreate, recognition.pageCount);
    // Stored as text from an absolute path, because the preparation turns it back into a local
    // file and opens the PDF anew.
    model->setAttribute(QBKPDFImportAssistantPDFURLKey,
                        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString());

    const UndoManagerPtr undo = document->undoManager();
    // Adding and filling the pages belongs to making the document, so the user must not be able to
    // undo it step by step. Registration is switched on again before the result is looked at,
    // which covers failure too.
    if (undo)
        undo->disableUndoRegistration();
    Error preparationError;
    const bool prepared = prepareCreatedDocument(*model, &preparationError);
    if (undo)
        undo->enableUndoRegistration();
    if (!prepared) {
        // A half-made document is never left behind, hidden or shown.
        m_didCreateNewDocument = false;
        m_createdDocument.reset();
        document->close();
        // The preparation may fail without filling in an error; the user then gets a general text
        // with the file's name.
        if (preparationError.isNull())
            preparationError = Error::withDescription(
                QBKDocumentDomainErrorDomain, QBKImportedPDFCannotBePlacedError,
                QBKLocalizedString(QStringLiteral("QBKPDFImportFailed"))
                    .arg(QFileInfo(path).fileName()));
        qbkShowImportError(window, preparationError);
        return PDFImportResult::PreparationFailed;
    }
    document->makeWindowControllers();
    document->showWindows();
    // Ends the assistant's modal run, after which startPDFImportAssistant finds the flag set and
    // shows the finished window.
    Application::sharedApplication()->stopModal();
    return PDFImportResult::Imported;
}
