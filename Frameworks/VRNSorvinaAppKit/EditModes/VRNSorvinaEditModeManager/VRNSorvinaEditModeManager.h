#pragma once

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"

#include "Foundation/NotificationCenter.h"

#include <memory>

class VRNModelChangeNotification;

// The application's edit-mode manager. Besides what every manager does, it
// watches the model changes of the current document: when a representation
// that a pushed mode may be working on is about to leave the model (a
// frame's content replaced, a frame, layer, master spread or page deleted),
// it falls back to the current tool once, after the command has been
// processed, so that no mode keeps working on objects that are gone.
//
// The program asks this class for the shared manager first, so the shared
// manager is one of these. Main thread only.
class VRNSorvinaEditModeManager : public VRNEditModeManager
{
    PLATFORM_OBJECT(VRNSorvinaEditModeManager, VRNEditModeManager)

    VRNSorvinaEditModeManager() = default;
    ~VRNSorvinaEditModeManager() override;

    // The shared manager, made as this class unless another was made first.
    static std::shared_ptr<VRNSorvinaEditModeManager> sharedSorvinaEditModeManager();

    // Moves the model observation to the new current document; renewed on
    // every call.
    void inspectDocument(const std::shared_ptr<platform::Document> &document) override;

    // Whether the model of the current document is being watched.
    bool isObservingModel() const { return m_observedCenter.lock() != nullptr; }

    // Maps the command of a hierarchy change to the hooks below.
    void handleHierarchyChangeNote(const VRNModelChangeNotification &note);
    virtual void didAddRepresentationToModel(const platform::ObjectPtr &representation);
    virtual void willRemoveRepresentationFromModel(const platform::ObjectPtr &representation);

private:
    void startObservingModel();
    void stopObservingModel();

    std::weak_ptr<platform::NotificationCenter> m_observedCenter;
    platform::NotificationCenter::ObserverToken m_observer;
};
