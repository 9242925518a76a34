#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Geometry/Size.h"

class KPLDoc;
class VRNDocumentDomainProtocol;

// "DDVDocumentDomainInspectorPanes"
extern const QString DDVDocumentDomainInspectorPaneIdentifier;

// A pane that hands its area to the inspected document's domain: the
// domain's own inspector view when it offers one (at least as large as the
// domain asks, never narrower than the pane was), else a view that says the
// domain has none. Frames inspected by the pane go on to the domain. No
// inspector of the plug-in adds it; any inspector may.
class DDVDocumentDomainInspectorPane : public VRNInspectorPaneController
{
    PLATFORM_OBJECT(DDVDocumentDomainInspectorPane, VRNInspectorPaneController)

    DDVDocumentDomainInspectorPane();
    ~DDVDocumentDomainInspectorPane() override;
    void init() override;

    QString paneIdentifier() const override;
    const platform::Class &inspectsClass() const override;
    void inspectObjects(const QList<platform::ObjectPtr> &objects) override;
    void inspectDocument(const std::shared_ptr<platform::Document> &document) override;

    std::shared_ptr<platform::View> noEditorView() const { return m_noEditorView; }
    platform::Size noEditorViewMinimumSize() const { return m_noEditorViewMinimumSize; }
    std::shared_ptr<KPLDoc> inspectedDocumentModel() const { return m_model; }
    std::shared_ptr<VRNDocumentDomainProtocol> currentDomain() const { return m_currentDomain; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void updateUI();
    void setActiveEditorView(std::shared_ptr<platform::View> view);

    std::shared_ptr<platform::View> m_noEditorView;
    platform::Size m_noEditorViewMinimumSize;
    std::shared_ptr<KPLDoc> m_model;
    std::shared_ptr<VRNDocumentDomainProtocol> m_currentDomain;
};
