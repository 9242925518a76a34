#pragma once

#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"
#include "AppKit/GenericEditorSystem/VRNEditorViewController.h"

#include <functional>

class VRNDocumentEditorScrollView;
namespace platform {
class Cursor;
}

// A pane that shows a document (its represented object, linked weakly: the
// document owns the window that owns the pane) through a document view
// inside a document scroll view. Subclasses make both in loadView and
// rebuild their presentation in scheduleReloadDataWithCompletionHandler.
class VRNDocumentEditorViewController : public VRNEditorViewController
{
    PLATFORM_OBJECT(VRNDocumentEditorViewController, VRNEditorViewController)

    void init() override;

    std::shared_ptr<platform::Document> document() const;
    virtual void setDocument(const std::shared_ptr<platform::Document> &document);

    VRNDocumentEditorDocumentViewPtr documentView() const { return m_documentView.lock(); }
    void setDocumentView(const VRNDocumentEditorDocumentViewPtr &view) { m_documentView = view; }
    std::shared_ptr<VRNDocumentEditorScrollView> documentScrollView() const
    {
        return m_documentScrollView.lock();
    }
    void setDocumentScrollView(const std::shared_ptr<VRNDocumentEditorScrollView> &view)
    {
        m_documentScrollView = view;
    }

    // Readies the pane for its document; the base does nothing.
    virtual void setupForDocument() {}
    // setupForDocument, then the asynchronous rebuild, after which the
    // document view shows its default items.
    void setupForDocumentAndScheduleReloadData();
    void setupForDocumentAndScheduleReloadDataWithCompletionHandler(std::function<void()> handler);
    void reloadData() override { setupForDocumentAndScheduleReloadData(); }
    // The rebuild; the base never calls the handler.
    virtual void scheduleReloadDataWithCompletionHandler(std::function<void()> handler);
    void documentHasBeenRevertedToSaved();
    // The cursor over the document area of the document scroll view.
    std::shared_ptr<platform::Cursor> documentCursor() const;
    void setDocumentCursor(const std::shared_ptr<platform::Cursor> &cursor);

private:
    std::weak_ptr<VRNDocumentEditorDocumentView> m_documentView;
    std::weak_ptr<VRNDocumentEditorScrollView> m_documentScrollView;
};

using VRNDocumentEditorViewControllerPtr = std::shared_ptr<VRNDocumentEditorViewController>;
