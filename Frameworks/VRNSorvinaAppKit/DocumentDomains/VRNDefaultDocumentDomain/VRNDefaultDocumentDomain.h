#pragma once

#include "DocumentDomains/VRNDocumentDomainUIProtocol/VRNDocumentDomainUIProtocol.h"

#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainProtocol.h"

class VRNKPLNewDocumentParameterViewController;

// The built-in document domain, the standard layout document: new documents
// take the user's document defaults ("VRNSVDocumentDefaults"), every page
// operation is offered, and the document window opens with the editor
// registry's default editor. The document controller makes it the domain
// server's default domain.
//
// One shared instance for the process (sharedDomain), kept by the domain
// server once registered. Main thread.
class VRNDefaultDocumentDomain : public platform::Object,
                                 public VRNDocumentDomainProtocol,
                                 public VRNDocumentDomainUIProtocol
{
    PLATFORM_OBJECT(VRNDefaultDocumentDomain, platform::Object)

public:
    VRNDefaultDocumentDomain();
    ~VRNDefaultDocumentDomain() override;

    static std::shared_ptr<VRNDefaultDocumentDomain> sharedDomain();
    // Documents and the user defaults store it: it never changes.
    static QString identifier(); // "vrn.org/Sorvina/DefaultDocumentDomain"

    // ---- Model side
    QString docDomainIdentifier() const override { return identifier(); }
    QString docDomainName() const override;
    QIcon docDomainIcon() const override;
    std::shared_ptr<KPLDoc> defaultDocument(platform::Error *error) override;
    std::shared_ptr<platform::Document> makeUntitledDocumentOfType(const QString &typeName,
                                                                   platform::Error *error) override;
    bool prepareDocument(KPLDoc &, platform::Error *) override { return true; }
    quint64 docDomainConstrainNumberOfPages(quint64 requested, KPLDoc &, platform::Error *) override
    {
        return requested;
    }
    double objectImagePrintOutputScaleFactor() const override;
    // The document window's canvas prints; until it exists here the domain
    // has no view to print with and answers null.
    platform::ObjectPtr createDocumentViewForPrintingDocument(KPLDoc &,
                                                              const platform::PrintInfo &) override;

    // ---- Interface side
    QString identifierOfPreferredEditorViewControllerForDocument(VRNDocument &) override;
    // The new-document parameter view, made on first use and kept; its
    // preparation fills it from the document defaults as they are now.
    platform::ViewControllerPtr docDomainCreationParameterViewController() override;
    void docDomainPrepareCreationParameterViewController() override;
    // A new setup form, filled from the document.
    bool offersDocumentSetup() const override { return true; }
    platform::ViewControllerPtr
    documentSetupViewControllerForDocument(VRNDocument &document) override;
    // The same form for the new-document defaults.
    static platform::ViewControllerPtr documentSetupViewControllerForDefaults();
    bool allowEditingDocumentParametersOfDocument(VRNDocument &document) override
    {
        return layoutPageCount(document) > 0;
    }
    // The document-parameter dialog, modal; true when it ran.
    bool editParametersOfDocument(VRNDocument &document, platform::Object *sender) override;
    bool allowEditingPages(const QList<platform::ObjectPtr> &pages, VRNDocument &) override
    {
        return !pages.isEmpty();
    }
    // The edit-pages dialog, modal, for those layout pages (page
    // representations; others are left out).
    bool editPages(const QList<platform::ObjectPtr> &pages, VRNDocument &document,
                   platform::Object *sender) override;
    bool docDomainAllowChangePageCountOf(VRNDocument &) override { return true; }
    bool allowAddingPagesToDocument(VRNDocument &) override { return true; }
    // The insert-pages dialog, modal, proposing the page (from 0); true
    // when it ran.
    bool addPagesToDocument(VRNDocument &document, quint64 pageIndex,
                            platform::Object *sender) override;
    // Never all pages: a document keeps at least one.
    bool allowRemovingPages(const QList<platform::ObjectPtr> &pages,
                            VRNDocument &document) override;
    // Asks first (unless the user turned the question off), then removes
    // the layout pages among them as one undo step; the page fields show
    // the new numbers. True when it ran.
    bool removePages(const QList<platform::ObjectPtr> &pages, VRNDocument &document,
                     platform::Object *sender) override;
    bool allowRemovingPageRangeFromDocument(VRNDocument &document) override;
    // The remove-pages dialog, modal, proposing the first page.
    bool removePageRangeFromDocument(VRNDocument &document, platform::Object *sender) override;
    // The new-master-page dialog, modal, for the document's master pages.
    bool addNewMasterPageToDocument(VRNDocument &document, platform::Object *sender) override;
    // The edit-master-page dialog, modal, for the spreads' view models.
    bool editMasterPageContainerViewModels(const QList<platform::ObjectPtr> &spreadViewModels,
                                           VRNDocument &document,
                                           platform::Object *sender) override;
    bool allowUserToChangePrintMarksOfDocument(VRNDocument &) override { return true; }
    // One new print accessory for the document.
    std::optional<QList<platform::ViewControllerPtr>>
    printPanelAccessoryControllersForDocument(VRNDocument &document) override;

    // The user's new-document defaults (a copy); without a page count, one
    // page.
    static QVariantMap documentDefaults();
    // The number of layout pages of a document's model (0 without one).
    static qint64 layoutPageCount(VRNDocument &document);

private:
    std::shared_ptr<VRNKPLNewDocumentParameterViewController> m_creationParameters;
};
