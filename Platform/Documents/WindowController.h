#pragma once

#include "Runtime/Object.h"

#include <QString>

#include <memory>

namespace platform {

class Document;

// Manages one window of a document: its title from the document's name and
// its edited dot from the document's edited state. The document keeps its
// window controllers; a controller links back to its document weakly.
class WindowController : public Object
{
    PLATFORM_OBJECT(WindowController, Object)

    WindowController();
    ~WindowController() override;

    std::shared_ptr<Document> document() const { return m_document.lock(); }
    // Set by the document when it takes or drops the controller.
    virtual void setDocument(const std::shared_ptr<Document> &document);

    // The title for the document's display name; the default is the name.
    virtual QString windowTitleForDocumentDisplayName(const QString &displayName) const;
    // The title shown now (updated from the document's name).
    QString windowTitle() const { return m_windowTitle; }
    void synchronizeWindowTitleWithDocumentName();

    // The document's edited state, shown in the window.
    bool isDocumentEdited() const { return m_documentEdited; }
    virtual void setDocumentEdited(bool edited);

    // Whether closing this controller's window closes the document too.
    bool shouldCloseDocument() const { return m_shouldCloseDocument; }
    void setShouldCloseDocument(bool should) { m_shouldCloseDocument = should; }

    virtual void showWindow(Object *sender);
    bool isWindowShown() const { return m_shown; }
    // Closes the window; the document has dropped the controller or drops it.
    virtual void close();

protected:
    // Hooks for the window side: the title or edited state changed.
    virtual void windowTitleDidChange() {}
    virtual void documentEditedDidChange() {}

private:
    std::weak_ptr<Document> m_document;
    QString m_windowTitle;
    bool m_documentEdited = false;
    bool m_shouldCloseDocument = false;
    bool m_shown = false;
};

using WindowControllerPtr = std::shared_ptr<WindowController>;

} // namespace platform
