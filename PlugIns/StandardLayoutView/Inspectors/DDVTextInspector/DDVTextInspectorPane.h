#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/Menu.h"

#include <QList>

#include <memory>

class KPLDocController;
class KPLTextContainerViewSharing;
class QORArrayController;
class QORBinder;
class VRNFontFamiliesContainer;
class VRNFontFamily;
class VRNTextAttributeRunProxy;

namespace platform {
class Button;
class ComboBox;
class Control;
class PopUpButton;
class SegmentedControl;
class Slider;
} // namespace platform

extern const QString DDVTextInspectorPaneIdentifier; // "DDVTextInspectorPane"

// The character pane of the text inspector: the font, the character
// attributes and the paragraph settings of the text being edited on the
// page. It inspects no objects of the inspection set; it follows the
// inspected document and the text selection the document view announces,
// and shows the attribute runs of that selection through an array
// controller whose selection is every run: a value the user sets goes to
// every run, each run applying it to its range as one undoable text edit.
class DDVTextInspectorPane : public VRNInspectorPaneController, public platform::MenuDelegate
{
    PLATFORM_OBJECT(DDVTextInspectorPane, VRNInspectorPaneController)

    DDVTextInspectorPane();
    ~DDVTextInspectorPane() override;
    void init() override;

    QString paneIdentifier() const override;
    // The pane's own class: the framework hands it no inspected objects.
    const platform::Class &inspectsClass() const override;
    void inspectDocument(const std::shared_ptr<platform::Document> &document) override;

    QList<std::shared_ptr<VRNTextAttributeRunProxy>> attributeRunProxies() const
    {
        return m_proxies;
    }
    void setAttributeRunProxies(const QList<std::shared_ptr<VRNTextAttributeRunProxy>> &proxies);
    std::shared_ptr<KPLDocController> inspectedDocumentViewModel() const
    {
        return m_documentViewModel;
    }
    void setInspectedDocumentViewModel(const std::shared_ptr<KPLDocController> &model)
    {
        m_documentViewModel = model;
    }
    std::shared_ptr<KPLTextContainerViewSharing> currentSharing() const { return m_sharing; }
    const std::shared_ptr<QORArrayController> &attributeRunProxyController() const
    {
        return m_proxyController;
    }

    void fontFamilyChanged(platform::Object *sender);
    void fontTraitChanged(platform::Object *sender);
    void showActionMenu(platform::Object *sender);
    void menuNeedsUpdate(platform::Menu &menu) override;

    // The controls, for the inspector's users and its tests.
    const std::shared_ptr<platform::PopUpButton> &fontFamilyPopup() const
    {
        return m_fontFamilyPopup;
    }
    const std::shared_ptr<platform::PopUpButton> &fontTraitPopup() const
    {
        return m_fontTraitPopup;
    }
    std::shared_ptr<platform::Control> controlNamed(const QString &name) const;
    const std::shared_ptr<platform::Menu> &actionMenu() const { return m_actionMenu; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void handleTextSelectionChange(const platform::NotificationPtr &notification);
    void handleFontFamiliesRebuilt();
    void updateAttributeRunProxies();
    void updateFontFamilyPopup();
    void updateFontTraitPopup(const std::shared_ptr<VRNFontFamily> &family);
    void updateFontSelection();
    void bindControls();

    QList<std::shared_ptr<VRNTextAttributeRunProxy>> m_proxies;
    std::shared_ptr<KPLDocController> m_documentViewModel;
    std::shared_ptr<KPLTextContainerViewSharing> m_sharing;
    std::shared_ptr<VRNFontFamiliesContainer> m_families;
    std::shared_ptr<QORArrayController> m_proxyController;
    std::shared_ptr<QORBinder> m_binder;
    QList<platform::NotificationCenter::ObserverToken> m_observers;

    std::shared_ptr<platform::PopUpButton> m_fontFamilyPopup;
    std::shared_ptr<platform::PopUpButton> m_fontTraitPopup;
    std::shared_ptr<platform::ComboBox> m_expansionFactor;
    std::shared_ptr<platform::ComboBox> m_skewFactor;
    std::shared_ptr<platform::Button> m_actionButton;
    std::shared_ptr<platform::Menu> m_actionMenu;
    // Every bound control by its key path below "selection.".
    QList<QPair<QString, std::shared_ptr<platform::Control>>> m_boundControls;
};
