#pragma once

#include "Documents/ViewController.h"
#include "Runtime/Object.h"

#include <QList>
#include <QSize>
#include <QStringList>

#include <memory>
#include <optional>

class VRNDocument;

// The user-interface side of a document domain, beside its model side
// (VRNDocumentDomainProtocol). A caller that holds a domain asks for this
// side with dynamic_cast; a domain without it offers no interface.
//
// Every operation but the editor identifier is optional. The defaults say
// "not offered": an allow operation answers false (its menu item or button
// is disabled), a perform operation answers false (it was not carried out,
// the operation is unavailable), a provider answers null or nothing.
class VRNDocumentDomainUIProtocol
{
public:
    virtual ~VRNDocumentDomainUIProtocol() = default;

    // The identifier of the editor view controller a new window of the
    // document opens with.
    virtual QString identifierOfPreferredEditorViewControllerForDocument(VRNDocument &document) = 0;

    // The creation parameters of a new blank document, and their reset
    // before they show.
    virtual platform::ViewControllerPtr docDomainCreationParameterViewController()
    {
        return nullptr;
    }
    virtual void docDomainPrepareCreationParameterViewController() {}
    // The view controller of the document-setup panel; null when none.
    virtual bool offersDocumentSetup() const { return false; }
    virtual platform::ViewControllerPtr documentSetupViewControllerForDocument(VRNDocument &)
    {
        return nullptr;
    }

    // Pages are the page representations concerned, in order.
    virtual bool allowEditingDocumentParametersOfDocument(VRNDocument &) { return false; }
    virtual bool editParametersOfDocument(VRNDocument &, platform::Object * /*sender*/)
    {
        return false;
    }
    virtual bool allowEditingPages(const QList<platform::ObjectPtr> &, VRNDocument &)
    {
        return false;
    }
    virtual bool editPages(const QList<platform::ObjectPtr> &, VRNDocument &, platform::Object *)
    {
        return false;
    }
    virtual bool docDomainAllowChangePageCountOf(VRNDocument &) { return false; }
    virtual bool allowAddingPagesToDocument(VRNDocument &) { return false; }
    virtual bool addPagesToDocument(VRNDocument &, quint64 /*pageIndex*/, platform::Object *)
    {
        return false;
    }
    virtual bool allowRemovingPages(const QList<platform::ObjectPtr> &, VRNDocument &)
    {
        return false;
    }
    virtual bool removePages(const QList<platform::ObjectPtr> &, VRNDocument &, platform::Object *)
    {
        return false;
    }
    virtual bool allowRemovingPageRangeFromDocument(VRNDocument &) { return false; }
    virtual bool removePageRangeFromDocument(VRNDocument &, platform::Object *) { return false; }
    virtual bool addNewMasterPageToDocument(VRNDocument &, platform::Object *) { return false; }
    virtual bool editMasterPageContainerViewModels(const QList<platform::ObjectPtr> &,
                                                   VRNDocument &, platform::Object *)
    {
        return false;
    }

    // Printing: the accessory controllers of the print and page-layout
    // panels (nothing when the domain adds none) and whether the user may
    // edit print marks.
    virtual std::optional<QList<platform::ViewControllerPtr>>
    printPanelAccessoryControllersForDocument(VRNDocument &)
    {
        return std::nullopt;
    }
    virtual bool allowUserToChangePrintMarksOfDocument(VRNDocument &) { return false; }

    // The colour kinds a user may create (2 plain, 4 gradations, 8 the
    // registration colour, 16 spot colours); 30, all four, unless the
    // domain restricts them.
    virtual quint64 allowedUserColorTypesForDocument(VRNDocument &) { return 30; }

    // The domain inspector pane's view, its minimum size and its update.
    virtual platform::ObjectPtr domainInspectorView() { return nullptr; }
    virtual QSize domainInspectorViewMinimumSize() { return {}; }
    virtual void domainInspectorInspectObjects(const QList<platform::ObjectPtr> &) {}

    // Default toolbar items of a document window; nothing when the domain
    // has none of its own.
    virtual std::optional<QStringList> toolbarDefaultItemIdentifiers(const platform::ObjectPtr &)
    {
        return std::nullopt;
    }
};
