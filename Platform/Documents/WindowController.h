#pragma once

#include "Interface/Responder.h"
#include "Interface/Window.h"

#include <QString>

#include <memory>

namespace platform {

class Document;

// Manages one window, usually of a document: it makes the window when first
// asked (loadWindow, then windowDidLoad), keeps its title in step with the
// document's name and its edited dot with the document's edited state, and
// stands behind the window in the action chain with its document.
//
// Unless the window has a delegate of its own, the controller is its
// delegate: closing the document's last window (or one that closes the
// document) first asks the document whether it may close, and closing the
// window closes the document then. The controller owns its window; the
// document owns the controller, which links back to it weakly.
class WindowController : public Responder, public WindowDelegate
{
    PLATFORM_OBJECT(WindowController, Responder)

    WindowController();
    // With a window that the controller takes as setWindow does (its
    // controller and, unless it has one, its delegate).
    explicit WindowController(const WindowPtr &window);
    ~WindowController() override;
    void init() override;

    // The window, made by loadWindow when first asked for.
    WindowPtr window();
    void setWindow(const WindowPtr &window);
    bool isWindowLoaded() const { return bool(m_window); }

    std::shared_ptr<Document> document() const { return m_document.lock(); }
    // Set by the document when it takes or drops the controller.
    virtual void setDocument(const std::shared_ptr<Document> &document);

    // The title for the document's display name; the default is the name.
    virtual QString windowTitleForDocumentDisplayName(const QString &displayName) const;
    QString windowTitle() const { return m_windowTitle; }
    void synchronizeWindowTitleWithDocumentName();

    bool isDocumentEdited() const { return m_documentEdited; }
    virtual void setDocumentEdited(bool edited);

    // Whether closing this window closes the document even when the document
    // has other windows.
    bool shouldCloseDocument() const { return m_shouldCloseDocument; }
    void setShouldCloseDocument(bool should) { m_shouldCloseDocument = should; }

    // Shows the window in front and makes it key.
    virtual void showWindow(Object *sender);
    // Closes the window (without asking).
    virtual void close();

    // The document stands behind the controller in the action chain.
    QList<ObjectPtr> supplementalTargets() const override;

    // WindowDelegate
    bool windowShouldClose(Window &window) override;
    void windowWillClose(Window &window) override;

protected:
    // Makes the window; the default makes a titled, closable, resizable one.
    virtual void loadWindow();
    // After the window was made or set.
    virtual void windowDidLoad() {}

private:
    WindowPtr m_window;
    std::weak_ptr<Document> m_document;
    QString m_windowTitle;
    bool m_documentEdited = false;
    bool m_shouldCloseDocument = false;
    bool m_closing = false;
};

using WindowControllerPtr = std::shared_ptr<WindowController>;

} // namespace platform
