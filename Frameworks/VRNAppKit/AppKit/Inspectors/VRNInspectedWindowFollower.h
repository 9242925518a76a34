#pragma once

#include "Runtime/Object.h"

#include <functional>
#include <memory>

namespace platform {
class Document;
class Responder;
class Window;
} // namespace platform

class VRNInspectorRegistry;

// Follows the inspector registry's inspected window by key-value observation:
// the registry's "lastWindowAskedToInspect" and, on an editor window, its
// "document", "currentEditorViewController" and "firstResponder". Each change (and the
// values at start) reaches the callbacks; a window that is not an editor
// window gives its document, no editor pane and its first responder.
class VRNInspectedWindowFollower : public platform::KeyValueObserver
{
public:
    struct Callbacks
    {
        std::function<void(const std::shared_ptr<platform::Document> &)> document;
        std::function<void(const platform::ObjectPtr &)> editorViewController;
        std::function<void(const std::shared_ptr<platform::Responder> &)> firstResponder;
    };

    explicit VRNInspectedWindowFollower(Callbacks callbacks);
    ~VRNInspectedWindowFollower() override;

    // Starts observing the registry (the shared one without one); the
    // callbacks hear the values of now at once.
    void start(const std::shared_ptr<VRNInspectorRegistry> &registry = nullptr);
    void stop();
    // For the registry itself while it goes away (it can no longer be
    // reached weakly then).
    void stopObserving(VRNInspectorRegistry &registry);

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

private:
    void watchWindow(const std::shared_ptr<platform::Window> &window);
    void reportAll();

    Callbacks m_callbacks;
    std::weak_ptr<VRNInspectorRegistry> m_registry;
    std::weak_ptr<platform::Window> m_window;
    bool m_watchingWindow = false;
};
