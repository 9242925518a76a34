#include "WindowController.h"

#include "Documents/Document.h"

namespace platform {

PLATFORM_DEFINE_CLASS(WindowController, [](Class &) {})

WindowController::WindowController() = default;
WindowController::~WindowController() = default;

void WindowController::setDocument(const std::shared_ptr<Document> &document)
{
    m_document = document;
    synchronizeWindowTitleWithDocumentName();
}

QString WindowController::windowTitleForDocumentDisplayName(const QString &displayName) const
{
    return displayName;
}

void WindowController::synchronizeWindowTitleWithDocumentName()
{
    const std::shared_ptr<Document> document = m_document.lock();
    if (!document)
        return;
    const QString title = windowTitleForDocumentDisplayName(document->displayName());
    if (title == m_windowTitle)
        return;
    m_windowTitle = title;
    windowTitleDidChange();
}

void WindowController::setDocumentEdited(bool edited)
{
    if (edited == m_documentEdited)
        return;
    m_documentEdited = edited;
    documentEditedDidChange();
}

void WindowController::showWindow(Object *)
{
    synchronizeWindowTitleWithDocumentName();
    m_shown = true;
}

void WindowController::close()
{
    m_shown = false;
    if (const std::shared_ptr<Document> document = m_document.lock())
        document->removeWindowController(std::static_pointer_cast<WindowController>(self()));
}

} // namespace platform
