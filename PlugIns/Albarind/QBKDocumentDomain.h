#pragma once

#include "DocumentDomains/VRNDocumentDomainUIProtocol/VRNDocumentDomainUIProtocol.h"

#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainProtocol.h"

#include "QBKPDFImportDragViewDelegate.h"

#include <QUrl>
#include <QVariantMap>

class KPLDoc;
class KPLPageContainerView;
class QBKNewDocumentViewController;
class QBKiPhotoImportNoteWindowController;
class KPLShapeRepresentation;
class QBKPDFImportDragView;
class VRNDocument;
namespace platform {
class Button;
class PopUpButton;
class View;
class Window;
} // namespace platform

// The user-defaults dictionary of every photo-book default.
extern const QString QBKDefaultNode; // "QBKDefaultNode"
// Its keys, read when a document is made and written by the creation view.
extern const QString QBKDefaultProductTypeKey; // "QBKDefaultProductType"
extern const QString QBKDefaultFormatTypeKey;  // "QBKDefaultProductFormatType"
extern const QString QBKDefaultPageCountKey;   // "QBKDefaultPageCount"
extern const QString QBKDefaultProductNameKey; // "QBKDefaultProductName"
extern const QString QBKDefaultDocBorderTop;   // each its own name
extern const QString QBKDefaultDocBorderLeft;
extern const QString QBKDefaultDocBorderBottom;
extern const QString QBKDefaultDocBorderRight;
extern const QString QBKDefaultDocColumns;
extern const QString QBKDefaultDocColumnsDistance;
extern const QString QBKDefaultAllowPartialLacquerKey; // "QBKDefaultAllowPartialLacquer"
extern const QString QBKDefaultPaperTypeKey;           // "QBKDefaultPaperType"

// The hint by which a document's lacquer spot colour is found in its colour
// manager: the domain identifier followed by "/LacquerColorHintKey".
extern const QString QBKLacquerColorHintKey;

// Errors of the domain (in QBKDocumentDomainErrorDomain).
extern const QString QBKDocumentDomainErrorDomain; // "org.vrn.sorvina.Albarind"
// The document has no photo-book product, or one that cannot be made blank.
inline constexpr qint64 QBKProductCannotBeCreatedError = 1;
// The PDF of an imported photo book cannot be read or placed on its pages.
inline constexpr qint64 QBKImportedPDFCannotBePlacedError = 2;

// The model attribute under which the PDF import leaves the file URL (as
// text) of the PDF a new document is made from.
extern const QString QBKPDFImportAssistantPDFURLKey; // "PDFImportAssistantPDFURL"

// The photo-book document domain: a document of it is a print product of a
// photo-book printing service (a book, booklet, calendar or card) whose
// product and format (document attributes, QBKCatalogue.h) fix its page
// size, bleed, page counts, cover and spine.
//
// The domain makes new documents from the photo-book defaults (the
// QBKDefaultNode dictionary, shown and written by its creation view), keeps
// page counts within the product's range and steps, draws the spine guide
// and the labels of empty spreads, and gives cover sheets the cover's print
// marks and bleeds. It edits the document's parameters in a dialog of its
// own (QBKDocumentParameterDialog) and adds pages in one (QBKAddPagesDialog).
//
// Its PDF import assistant turns the finished PDF of a photo book or
// calendar laid out in a photo application into a photo book whose pages
// show the PDF's pages (QBKDocumentDomain.PDFImportAssistant.cpp).
//
// One shared instance for the process (sharedDomain), registered with the
// domain server by the plug-in at launch. Main thread.
class QBKDocumentDomain : public platform::Object,
                          public VRNDocumentDomainProtocol,
                          public VRNDocumentDomainUIProtocol,
                          public QBKPDFImportDragViewDelegate
{
    PLATFORM_OBJECT(QBKDocumentDomain, platform::Object)

public:
    QBKDocumentDomain();
    ~QBKDocumentDomain() override;

    static std::shared_ptr<QBKDocumentDomain> sharedDomain();
    // Stored in every photo-book document: it never changes.
    static QString identifier(); // "vrn.org/Sorvina/AlbarindDomain"

    // Registers the photo-book defaults (the QBKDefaultNode dictionary) with
    // the user defaults, unless they are registered already.
    static void registerDefaults();
    // The QBKDefaultNode dictionary as the user defaults hold it now.
    static QVariantMap photoBookDefaults();
    // The settings of a new document: the proposed settings with the page
    // size, borders, columns, page count, facing pages, cover and print
    // settings of the product that the photo-book defaults name.
    static QVariantMap documentDefaultsWithProposedValues(const QVariantMap &proposed);

    // ---- Model side
    QString docDomainIdentifier() const override { return identifier(); }
    QString docDomainName() const override;
    QIcon docDomainIcon() const override;
    std::shared_ptr<KPLDoc> defaultDocument(platform::Error *error) override;
    // A new document of the product the defaults name, prepared; null with
    // the error when it cannot be made or prepared.
    std::shared_ptr<platform::Document> makeUntitledDocumentOfType(const QString &typeName,
                                                                   platform::Error *error) override;
    // Stores the product name, type, format and page count of the defaults
    // as the model's attributes.
    bool prepareDocument(KPLDoc &model, platform::Error *error) override;
    quint64 docDomainConstrainNumberOfPages(quint64 requested, KPLDoc &, platform::Error *) override
    {
        return requested;
    }
    // Object images print at 300 dpi.
    double objectImagePrintOutputScaleFactor() const override { return double(300.0f / 72.0f); }
    platform::ObjectPtr createDocumentViewForPrintingDocument(KPLDoc &model,
                                                              const platform::PrintInfo &) override;
    // Brings the document's lacquer colour up to date (its display pattern,
    // its plate, not opaque); always accepts the model.
    bool didReadDocumentModel(KPLDoc &model, const std::shared_ptr<platform::FileWrapper> &,
                              const QString &typeName, platform::Error *) override;

    // The spine guide of a cover spread and the labels of empty spreads
    // (QBKDocumentDomain.Guides.cpp).
    bool drawHelplinesForPageContainerView(KPXAbstractView *view, const platform::Rect &rect,
                                           quint64 flags, int phase) override;
    // The spine rectangle of a cover spread as a shape to snap to; nothing
    // for any other spread.
    QList<platform::ObjectPtr>
    additionalHelplineShapesForPageContainerView(KPXAbstractView *view) override;
    // A cover sheet gets the cover's marks and bleeds; any other sheet the
    // marks of the document's print settings.
    std::optional<VRNPrintMarksInfo> printMarksInfoForImposedObject(KPXAbstractView *imposed,
                                                                    quint64 index) override;

    // The spine rectangle of a spread of the document's cover, in the
    // spread view's coordinates (centred on x = 0, its height the spread
    // view's): none without a product or a spine.
    static std::optional<platform::Rect> spineRectForPageContainerView(KPLPageContainerView &view);
    // The cover's print marks for the print settings of a document of the
    // product and format: line width 0.25, length 15, offset and top and
    // bottom bleed the cover bleed, left and right bleed the side bleed.
    static VRNPrintMarksInfo coverPrintMarksInfo(const platform::PrintInfo &printInfo, qint64 type,
                                                 qint64 format);

    // ---- Interface side
    // The cover-layout page editor for a document with a cover, else the
    // registry's default editor.
    QString identifierOfPreferredEditorViewControllerForDocument(VRNDocument &document) override;
    platform::ViewControllerPtr docDomainCreationParameterViewController() override;
    void docDomainPrepareCreationParameterViewController() override;
    // The photo-book parameter dialog, for a document with a product.
    bool allowEditingDocumentParametersOfDocument(VRNDocument &document) override;
    bool editParametersOfDocument(VRNDocument &document, platform::Object *sender) override;
    // Pages are added and removed only within the product's range, and
    // removed in its steps.
    bool allowAddingPagesToDocument(VRNDocument &document) override;
    // The photo-book add pages dialog: counts the product allows, the page
    // size of the product.
    bool addPagesToDocument(VRNDocument &document, quint64 pageIndex,
                            platform::Object *sender) override;
    // The photo-book add master spread dialog: the product's page size and
    // page count per spread.
    bool addNewMasterPageToDocument(VRNDocument &document, platform::Object *sender) override;
    // The photo-book edit pages dialog: borders, columns and master spread;
    // the page size follows the product.
    bool editPages(const QList<platform::ObjectPtr> &pages, VRNDocument &document,
                   platform::Object *sender) override;
    // The photo-book edit master spread dialog, for one spread at a time.
    bool editMasterPageContainerViewModels(const QList<platform::ObjectPtr> &spreadViewModels,
                                           VRNDocument &document,
                                           platform::Object *sender) override;
    bool allowRemovingPages(const QList<platform::ObjectPtr> &pages,
                            VRNDocument &document) override;
    // Asks the user, then deletes the pages as one undoable command.
    bool removePages(const QList<platform::ObjectPtr> &pages, VRNDocument &document,
                     platform::Object *sender) override;
    bool allowUserToChangePrintMarksOfDocument(VRNDocument &) override { return false; }
    // Plain colours, gradations and spot colours; no registration colour.
    quint64 allowedUserColorTypesForDocument(VRNDocument &) override { return 22; }
    std::optional<QStringList> toolbarDefaultItemIdentifiers(const platform::ObjectPtr &) override;

    // ---- The lacquer: a spot colour printed as a varnish on a plate of its
    // own ("Lacquer"), shown as a checkerboard of its pale alternative.
    // Adds a new one to the document's colours, protected and found by
    // QBKLacquerColorHintKey.
    static void addLacquerSpotColorToDocument(KPLDoc &document);

    // ---- Preparing a new document (QBKDocumentDomain.PrepareNewDocument.cpp)
    // Runs after a document of the domain was made: false with an error for
    // a model without a product, and for the products made from a photo
    // application's PDF (7, 8 and 12), which cannot be made blank. A model
    // that the PDF import made for such a product (it names its PDF under
    // QBKPDFImportAssistantPDFURLKey) gets its pages, and the PDF's pages
    // placed on its cover and pages; false with the error when the PDF
    // cannot be read or placed.
    bool prepareCreatedDocument(KPLDoc &model, platform::Error *error);
    // Fills an imported photo book from its PDF (see above).
    static bool prepareDocumentFromImportedPDF(KPLDoc &model, const QUrl &pdfURL,
                                               platform::Error *error);

    // ---- Domain inspector (QBKDocumentDomain.Inspector.cpp): lacquer
    // switches that make the document's lacquer the overprint colour of the
    // inspected frames, a switch that shows overprinting, and an action menu
    // (new page, the photo book's parameters). For a document with a photo-
    // book product the lacquer switches and the preview stay off and
    // disabled.
    platform::ObjectPtr domainInspectorView() override;
    QSize domainInspectorViewMinimumSize() override;
    void domainInspectorInspectObjects(const QList<platform::ObjectPtr> &objects) override;
    void lacquerButtonStateChanged(platform::Object *sender);
    void lacquerPreviewButtonChanged(platform::Object *sender);
    // The action pop-up's choice: its item's action is performed.
    void inspectorActionChosen(platform::Object *sender);
    void newPageFromInspector(platform::Object *sender);
    void editGlobalPageParameterFromInspector(platform::Object *sender);
    // The frames the inspector acts on (one entry per frame).
    const QList<std::shared_ptr<KPLShapeRepresentation>> &inspectedFrames() const
    {
        return m_inspectedFrames;
    }
    struct InspectorControls
    {
        std::shared_ptr<platform::Button> lacquerFrame, lacquerOutline, lacquerShape,
            lacquerContent, previewLacquerFrame;
        std::shared_ptr<platform::PopUpButton> action;
    };
    const InspectorControls &inspectorControls();

    // ---- The note on books laid out in a photo application, run modally.
    void showiPhotoNote(platform::Object *sender);
    std::shared_ptr<QBKiPhotoImportNoteWindowController> iPhotoImportNoteWindowController();

    // ---- PDF import assistant (QBKDocumentDomain.PDFImportAssistant.cpp)
    // Runs the assistant window modally until it is closed or a PDF became
    // a document; then, when one did, the finished window.
    void startPDFImportAssistant(platform::Object *sender);
    // The assistant's close button and the finished window's button: end
    // the window's modal session.
    void closePDFImportAssistant(platform::Object *sender);
    void orderDocumentFromPDFImportAssistant(platform::Object *sender);
    // Opens the photo-book service's import web page in the browser.
    void visitWebsiteFromPDFImportAssistant(platform::Object *sender);
    static QUrl importWebPageURL();

    // What became of a PDF given to the assistant.
    enum class PDFImportResult {
        NotReadable,         // no file or no PDF: nothing is shown
        UnsupportedSoftware, // the unsupported-software alert
        UnsupportedFormat,   // the unsupported-format alert
        NoDocument,          // the document could not be made: its error shows
        PreparationFailed,   // its error shows; the half-made document is closed
        Imported,            // the document shows, the assistant's session ends
    };
    // Recognises the PDF and makes its document (the drop area's delegate
    // does this with each file it receives).
    PDFImportResult importPDFAtPath(const QString &path);
    void pdfImportDragViewReceivedFileAtPath(QBKPDFImportDragView &view,
                                             const QString &path) override;
    // The settings of a new document of an imported product, over the
    // proposed ones.
    static QVariantMap importedDocumentSettings(const QVariantMap &proposed, qint64 type,
                                                qint64 format);

    std::shared_ptr<platform::Window> pdfImportAssistantWindow();
    std::shared_ptr<platform::Window> pdfImportFinishedWindow();
    std::shared_ptr<QBKPDFImportDragView> pdfImportDragView();
    // Whether the last PDF made a document, and that document's model
    // (reset when the assistant starts; forgotten when the document was
    // closed).
    bool didCreateNewDocument() const { return m_didCreateNewDocument; }
    std::shared_ptr<KPLDoc> createdDocument() const { return m_createdDocument.lock(); }

    // The application's settings for new documents, and a photo book's
    // print imposing (its cover printed too).
    static QVariantMap applicationDocumentSettings();
    static void usePhotoBookPrintImposingFor(VRNDocument &document);

    // Sets a document attribute of the model outside the undo history (a
    // view setting or a default for new pages) and marks the document
    // changed, so that it is saved with the document.
    static void setModelAttributeMarkingDocumentChanged(VRNDocument &document, const QString &key,
                                                        const QVariant &value);

private:
    void loadPDFImportWindows();
    void loadInspectorView();
    void refillInspectorActions();

    std::shared_ptr<platform::View> m_inspectorView;
    InspectorControls m_inspectorControls;
    QList<std::shared_ptr<KPLShapeRepresentation>> m_inspectedFrames;

    std::shared_ptr<QBKNewDocumentViewController> m_creationParameters;
    std::shared_ptr<QBKiPhotoImportNoteWindowController> m_importNote;
    std::shared_ptr<platform::Window> m_pdfImportAssistantWindow;
    std::shared_ptr<platform::Window> m_pdfImportFinishedWindow;
    std::shared_ptr<QBKPDFImportDragView> m_dragView;
    bool m_didCreateNewDocument = false;
    std::weak_ptr<KPLDoc> m_createdDocument;
};
