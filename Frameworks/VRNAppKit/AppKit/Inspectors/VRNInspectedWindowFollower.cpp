/*
 * Follows the window a registry names for inspection and reports its document, editor and first
 * responder through callbacks. A change of window moves the observers to the new window and
 * reports all three values; a later change within an editor window reports just the value
 * concerned. The registry and the window are held weakly, and the follower passes itself as the
 * observing context.
 */
#include "AppKit/Inspectors/VRNInspectedWindowFollower.h"

#include "AppKit/GenericEditorSystem/VRNEditorWindow.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "Documents/Document.h"
#include "Documents/WindowController.h"
#include "Interface/Window.h"

using namespace platform;

namespace {

const QString windowKey = QStringLiteral("lastWindowAskedToInspect");
const QString editorKey = QStringLiteral("currentEditorViewController");
const QString responderKey = QStringLiteral("firstResponder");
const QString documentKey = QStringLiteral("document");

} // namespace

VRNInspectedWindowFollower::VRNInspectedWindowFollower(Callbacks callbacks)
    : m_callbacks(std::move(callbacks))
{
}

VRNInspectedWindowFollower::~VRNInspectedWindowFollower()
{
    // The registry and the window were given this object as a raw pointer, so its observations
    // must end before it goes away.
    stop();
}

void VRNInspectedWindowFollower::start(const std::shared_ptr<VRNInspectorRegistry> &which)
{
    // A second start is ignored while the first registry is alive; stop() is needed before
    // following another.
    if (m_registry.lock())
        return;
    auto registry = which ? which : VRNInspectorRegistry::sharedRegistry();
    m_registry = registry;
    // The initial option reports the current window at once. m_registry must be set by then,
    // because the handler reads the window through it.
    registry->addObserver(this, windowKey, KeyValueObservingOptionInitial, this);
}

void VRNInspectedWindowFollower::stop()
{
    watchWindow(nullptr);
    if (auto registry = m_registry.lock())
        registry->removeObserver(this, windowKey, this);
    m_registry.reset();
}

// Uses the registry passed in, not the weak pointer, so the observer is removed even when that
// pointer no longer locks.
void VRNInspectedWindowFollower::stopObserving(VRNInspectorRegistry &registry)
{
    watchWindow(nullptr);
    registry.removeObserver(this, windowKey, this);
    m_registry.reset();
}

void VRNInspectedWindowFollower::watchWindow(const std::shared_ptr<Window> &window)
{
    auto old = m_window.lock();
    // Observers come off only a window that still exists and is really being replaced.
    if (m_watchingWindow && old && old != window) {
        old->removeObserver(this, editorKey, this);
        old->removeObserver(this, responderKey, this);
        old->removeObserver(this, documentKey, this);
        m_watchingWindow = false;
    }
    // Returns for a window already watched, and for none after none. A window that is stored but
    // not watched passes through again.
    if (old == window && (m_watchingWindow || !window))
        return;
    m_window = window;
    m_watchingWindow = false;
    // Other kinds of window are stored but not observed, so reportAll() can still read their
    // document and responder.
    if (window && window->isKindOf(VRNEditorWindow::staticClass())) {
        window->addObserver(this, editorKey, 0, this);
        window->addObserver(this, responderKey, 0, this);
        window->addObserver(this, documentKey, 0, this);
        m_watchingWindow = true;
    }
}

void VRNInspectedWindowFollower::reportAll()
{
    auto window = m_window.lock();
    std::shared_ptr<Document> document;
    ObjectPtr editor;
    std::shared_ptr<Responder> responder;
    // Without a window all three values stay null, and the callbacks receive null, which lets
    // their owner drop what it showed.
    if (window) {
        if (auto controller =
                std::dynamic_pointer_cast<WindowController>(window->windowController()))
            document = controller->document();
        if (auto *editorWindow = dynamic_cast<VRNEditorWindow *>(window.get()))
            editor = editorWindow->currentEditorViewController();
        responder = window->firstResponder();
    }
    if (m_callbacks.document)
        m_callbacks.document(document);
    if (m_callbacks.editorViewController)
        m_callbacks.editorViewController(editor);
    if (m_callbacks.firstResponder)
        m_callbacks.firstResponder(responder);
}

void VRNInspectedWindowFollower::observeValueForKeyPath(const QString &keyPath, Object *object,
                                                        const KeyValueChange &, void *context)
{
    // Notifications registered with another context aren't this follower's own.
    if (context != this)
        return;
    if (keyPath == windowKey) {
        auto registry = m_registry.lock();
        // The new window must be in place before reportAll(), which reads from m_window.
        watchWindow(registry ? registry->lastWindowAskedToInspect() : nullptr);
        reportAll();
        return;
    }
    auto *window = dynamic_cast<VRNEditorWindow *>(object);
    if (!window)
        return;
    // The value is read from the window itself, since the change record is ignored. A key whose
    // callback is empty falls through without effect.
    if (keyPath == editorKey && m_callbacks.editorViewController)
        m_callbacks.editorViewController(window->currentEditorViewController());
    else if (keyPath == responderKey && m_callbacks.firstResponder)
        m_callbacks.firstResponder(window->firstResponder());
    else if (keyPath == documentKey && m_callbacks.document)
        m_callbacks.document(window->document());
}
