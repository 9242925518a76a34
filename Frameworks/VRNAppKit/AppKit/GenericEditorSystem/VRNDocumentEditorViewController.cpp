/*
 * Connects a pane to its document and passes work on to the document view and the scroll view
 * around it. Both views are held weakly and looked up on each call, so a call made while one is
 * absent skips that step. A reload first runs setupForDocument, then the virtual rebuild, whose
 * handler brings up the default items.
 */
#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"

#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "Documents/Document.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDocumentEditorViewController, [](Class &) {})

void VRNDocumentEditorViewController::init()
{
    VRNEditorViewController::init();
    setTitle(classSide(objectClass()).title());
}

std::shared_ptr<Document> VRNDocumentEditorViewController::document() const
{
    return objectFromVariant<Document>(representedObject());
}

void VRNDocumentEditorViewController::setDocument(const std::shared_ptr<Document> &document)
{
    // The document owns the window and so this pane: a weak link.
    setWeakRepresentedObject(document);
    // With no document view set, only the represented object changes; a view set later does not
    // receive the document from here.
    if (auto view = documentView())
        view->setDocument(document);
}

void VRNDocumentEditorViewController::setupForDocumentAndScheduleReloadData()
{
    setupForDocument();
    if (auto view = documentView()) {
        // The weak capture lets the handler outlive the view: it neither keeps the view alive nor
        // touches a destroyed one.
        std::weak_ptr<VRNDocumentEditorDocumentView> captured = view;
        scheduleReloadDataWithCompletionHandler([captured] {
            if (auto shown = captured.lock())
                shown->displayDefaultItems();
        });
    }
}

void VRNDocumentEditorViewController::setupForDocumentAndScheduleReloadDataWithCompletionHandler(
    std::function<void()> handler)
{
    setupForDocument();
    scheduleReloadDataWithCompletionHandler(std::move(handler));
}

// An override must run the handler once its rebuild is done, or displayDefaultItems is never
// reached.
void VRNDocumentEditorViewController::scheduleReloadDataWithCompletionHandler(std::function<void()>)
{
}

void VRNDocumentEditorViewController::documentHasBeenRevertedToSaved()
{
    if (auto view = documentView())
        view->documentHasBeenRevertedToSaved();
}

std::shared_ptr<platform::Cursor> VRNDocumentEditorViewController::documentCursor() const
{
    auto scroll = documentScrollView();
    return scroll ? scroll->documentCursor() : nullptr;
}

void VRNDocumentEditorViewController::setDocumentCursor(
    const std::shared_ptr<platform::Cursor> &cursor)
{
    if (auto scroll = documentScrollView())
        scroll->setDocumentCursor(cursor);
}
