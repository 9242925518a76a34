#pragma once

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GUIRegistry/VRNGUIElementManager/VRNGUIElementManager.h"

// A tool reachable by its key equivalent: the element pushes the edit mode of
// its identifier and sub-identifier. Its own identifier stays empty.
class VRNGUIEditModeElement : public VRNGUIElement
{
    PLATFORM_OBJECT(VRNGUIEditModeElement, VRNGUIElement)

    // Throws "Cannot create GUI element" for an edit mode that is not a tool.
    static std::shared_ptr<VRNGUIEditModeElement> GUIElementForTool(const VRNEditModePtr &tool);
    // One element per child tool, or one for a tool without children; throws
    // "specified edit mode is not a tool" for a mode that is not a tool.
    static QList<VRNGUIElementPtr> arrayOfGUIElementsForTool(const VRNEditModePtr &tool);

    QString editModeIdentifier() const { return m_editModeIdentifier; }
    void setEditModeIdentifier(const QString &identifier) { m_editModeIdentifier = identifier; }
    QString editModeSubIdentifier() const { return m_editModeSubIdentifier; }
    void setEditModeSubIdentifier(const QString &identifier)
    {
        m_editModeSubIdentifier = identifier;
    }

    void elementAction(platform::Object *sender) override;
    QString description() const override;

private:
    QString m_editModeIdentifier;
    QString m_editModeSubIdentifier;
};

// The tool elements. It is also the edit-mode manager's tool box: tools added
// to the manager bring their elements here, and typed keys go to the shared
// GUI registry.
class VRNGUIEditModeManager : public VRNGUIElementManager, public VRNEditModeToolBox
{
    PLATFORM_OBJECT(VRNGUIEditModeManager, VRNGUIElementManager)

    static const std::shared_ptr<VRNGUIEditModeManager> &sharedGUIEditModeManager();

    // Removes the first element of that mode; a null sub-identifier matches
    // only a null one.
    void removeElementsWithEditModeIdentifier(const QString &identifier,
                                              const QString &subIdentifier) override;
    void addElementsForTool(const VRNEditModePtr &tool) override;
    bool doActionForGUIElementWithKeyEquivalent(const QString &key, quint64 mask) override;
};

namespace VRNAppKit {
// What the application does while it initialises, before plug-ins load:
// registers the five element managers with the GUI registry and links the
// tool elements to the edit-mode manager.
void registerStandardGUIEntryTypes();
} // namespace VRNAppKit
