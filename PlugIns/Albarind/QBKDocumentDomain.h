#pragma once

#include "DocumentDomains/VRNDocumentDomainUIProtocol/VRNDocumentDomainUIProtocol.h"

#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainProtocol.h"

#include <QVariantMap>

class KPLDoc;
class KPLPageContainerView;
class QBKNewDocumentViewController;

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
// Dialogs for editing pages and master pages, the
// domain inspector and the PDF import are not offered yet: their operations
// answer "not offered" (the interface protocol's defaults).
//
// One shared instance for the process (sharedDomain), registered with the
// domain server by the plug-in at launch. Main thread.
class QBKDocumentDomain : public platform::Object,
                          public VRNDocumentDomainProtocol,
                          public VRNDocumentDomainUIProtocol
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
    // application's PDF (7, 8 and 12), which cannot be made blank.
    bool prepareCreatedDocument(KPLDoc &model, platform::Error *error);

    // Sets a document attribute of the model outside the undo history (a
    // view setting or a default for new pages) and marks the document
    // changed, so that it is saved with the document.
    static void setModelAttributeMarkingDocumentChanged(VRNDocument &document, const QString &key,
                                                        const QVariant &value);

private:
    std::shared_ptr<QBKNewDocumentViewController> m_creationParameters;
};
