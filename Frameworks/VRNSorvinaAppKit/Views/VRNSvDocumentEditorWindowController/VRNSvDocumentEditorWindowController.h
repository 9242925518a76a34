#pragma once

#include "AppKit/GenericEditorSystem/VRNDocumentEditorWindowController.h"
#include "AppKit/Inspectors/VRNInspectionSet.h"

#include "Interface/Toolbar.h"

#include <QStringList>

extern const QString VRNSvDocumentToolbarIdentifier; // "SorvinaDocumentToolbar"

// The controller of a document window: the base fills the window with the
// editor pane registered under its identifier (none for an empty
// identifier); this class adds the document toolbar, built from the GUI
// registry's toolbar elements and the document domain's default items, and
// gives the inspectors the selected views of its canvas. The user customises
// the toolbar (its context menu or its customise item); the configuration is
// saved under the toolbar's identifier and every document window uses it.
class VRNSvDocumentEditorWindowController : public VRNDocumentEditorWindowController,
                                            public VRNInspectableControllerProtocol,
                                            public platform::ToolbarDelegate
{
    PLATFORM_OBJECT(VRNSvDocumentEditorWindowController, VRNDocumentEditorWindowController)

    VRNSvDocumentEditorWindowController() = default;
    explicit VRNSvDocumentEditorWindowController(const QString &editorViewControllerIdentifier)
        : VRNDocumentEditorWindowController(editorViewControllerIdentifier)
    {
    }
    ~VRNSvDocumentEditorWindowController() override;

    // Toolbar delegate answers.
    QStringList toolbarAllowedItemIdentifiers() const;
    QStringList toolbarDefaultItemIdentifiers() const;
    std::shared_ptr<platform::ToolbarItem>
    toolbarItemForIdentifier(const QString &identifier) const;
    // platform::ToolbarDelegate
    QStringList toolbarAllowedItemIdentifiers(platform::Toolbar &) override
    {
        return toolbarAllowedItemIdentifiers();
    }
    QStringList toolbarDefaultItemIdentifiers(platform::Toolbar &) override
    {
        return toolbarDefaultItemIdentifiers();
    }
    std::shared_ptr<platform::ToolbarItem>
    toolbarItemForItemIdentifier(platform::Toolbar &, const QString &identifier, bool) override
    {
        return toolbarItemForIdentifier(identifier);
    }
    // The proposed full-screen options plus auto-hiding of the toolbar.
    static unsigned long long fullScreenPresentationOptions(unsigned long long proposed);
    std::shared_ptr<platform::Toolbar> toolbar() const { return m_toolbar; }

    // VRNInspectableControllerProtocol
    void addInspectedObjects(VRNInspectionSet &set) override;

protected:
    void editorWindowDidLoad() override;

private:
    void setupToolbar();
    std::shared_ptr<platform::Toolbar> m_toolbar;
};
