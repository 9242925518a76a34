#include "WindowController.h"

#include "Documents/Document.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Controllers inside loadWindow. A window set there is only linked: the
// controller reports it loaded once, after loadWindow returns. Main thread.
std::vector<const WindowController *> &controllersLoadingWindow()
{
    static std::vector<const WindowController *> loading;
    return loading;
}

bool isLoadingWindow(const WindowController *controller)
{
    const auto &loading = controllersLoadingWindow();
    return std::find(loading.begin(), loading.end(), controller) != loading.end();
}

class WindowLoadingScope
{
public:
    explicit WindowLoadingScope(const WindowController *controller) : m_controller(controller)
    {
        controllersLoadingWindow().push_back(controller);
    }
    ~WindowLoadingScope()
    {
        auto &loading = controllersLoadingWindow();
        const auto it = std::find(loading.begin(), loading.end(), m_controller);
        if (it != loading.end())
            loading.erase(it);
    }
    WindowLoadingScope(const WindowLoadingScope &) = delete;
    WindowLoadingScope &operator=(const WindowLoadingScope &) = delete;

private:
    const WindowController *m_controller;
};

} // namespace

PLATFORM_DEFINE_CLASS(WindowController, [](Class &cls) {
    cls.addAction(QStringLiteral("showWindow:"), &WindowController::showWindow);
})

WindowController::WindowController() = default;

WindowController::WindowController(const WindowPtr &window) : m_window(window) {}

void WindowController::init()
{
    Responder::init();
    // A window given at construction is linked as setWindow links one (the
    // controller is not yet shared during construction).
    if (m_window)
        setWindow(WindowPtr(m_window));
}

WindowController::~WindowController()
{
    if (m_window && m_window->delegate() == this)
        m_window->setDelegate(nullptr);
}

WindowPtr WindowController::window()
{
    if (m_window)
        return m_window;
    {
        const WindowLoadingScope loading(this);
        loadWindow();
        // loadWindow may have set the window itself (linked already) or only
        // made it.
        if (m_window && m_window->windowController().get() != this)
            setWindow(WindowPtr(m_window));
    }
    if (m_window)
        windowDidLoad();
    return m_window;
}

void WindowController::loadWindow()
{
    m_window =
        create<Window>(Rect(0, 0, 800, 600), TitledWindowMask | ClosableWindowMask |
                                                 MiniaturizableWindowMask | ResizableWindowMask);
}

void WindowController::setWindow(const WindowPtr &window)
{
    // Setting the window this controller already carries again only brings
    // its title up to date: the window was reported loaded when it came.
    const bool sameWindow =
        window && window == m_window && window->windowController().get() == this;
    if (m_window && m_window != window && m_window->delegate() == this)
        m_window->setDelegate(nullptr);
    m_window = window;
    if (!window)
        return;
    window->setWindowController(std::static_pointer_cast<Responder>(self()));
    if (!window->delegate())
        window->setDelegate(this);
    window->setReleasedWhenClosed(false);
    m_windowTitle.clear();
    synchronizeWindowTitleWithDocumentName();
    window->setDocumentEdited(m_documentEdited);
    if (!sameWindow && !isLoadingWindow(this))
        windowDidLoad();
}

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
    m_windowTitle = windowTitleForDocumentDisplayName(document->displayName());
    if (!m_window)
        return;
    m_window->setTitle(m_windowTitle);
    const QUrl url = document->fileURL();
    m_window->setRepresentedFilename(url.isLocalFile() ? url.toLocalFile() : QString());
    // A window of a document with a file comes back with it on relaunch (the
    // document controller restores windows of this class).
    if (url.isLocalFile()) {
        const auto &controllers = document->windowControllers();
        const auto it = std::find_if(controllers.begin(), controllers.end(),
                                     [this](const auto &c) { return c.get() == this; });
        QUrl identifier = url;
        identifier.setFragment(QStringLiteral("window=%1")
                                   .arg(it == controllers.end() ? 0 : it - controllers.begin()));
        m_window->setIdentifier(identifier.toString());
        m_window->setRestorationClass(QStringLiteral("Document"));
        m_window->setRestorable(true);
    }
}

void WindowController::setDocumentEdited(bool edited)
{
    m_documentEdited = edited;
    if (m_window)
        m_window->setDocumentEdited(edited);
}

void WindowController::showWindow(Object *)
{
    if (const WindowPtr shown = window())
        shown->makeKeyAndOrderFront(this);
}

void WindowController::close()
{
    if (m_closing)
        return;
    m_closing = true;
    const ObjectPtr keep = self();
    if (m_window)
        m_window->close();
    if (const std::shared_ptr<Document> document = m_document.lock())
        document->removeWindowController(std::static_pointer_cast<WindowController>(keep));
    m_closing = false;
}

QList<ObjectPtr> WindowController::supplementalTargets() const
{
    if (auto document = m_document.lock())
        return {document};
    return {};
}

bool WindowController::windowShouldClose(Window &)
{
    const std::shared_ptr<Document> document = m_document.lock();
    if (!document || m_closing)
        return true;
    const bool last = document->windowControllers().size() <= 1;
    if (!last && !m_shouldCloseDocument)
        return true;
    // The document closes with this window: it asks, and closing it closes
    // its windows, this one included.
    document->canClose([document](bool shouldClose) {
        if (shouldClose)
            document->close();
    });
    return false;
}

void WindowController::windowWillClose(Window &)
{
    if (m_closing)
        return;
    if (const std::shared_ptr<Document> document = m_document.lock())
        document->removeWindowController(std::static_pointer_cast<WindowController>(self()));
}

} // namespace platform
