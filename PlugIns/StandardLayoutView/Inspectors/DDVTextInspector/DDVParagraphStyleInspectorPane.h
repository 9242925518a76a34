#pragma once

#include "Inspectors/DDVTextInspector/DDVStyleListInspectorPane.h"

class DDVEditParagraphStyleDialogController;

extern const QString DDVParagraphStyleInspectorPaneIdentifier; // "DDVParagraphStyleInspectorPane"

// The paragraph style pane of the text inspector: the paragraph styles of
// the inspected document. A click on a style applies it to the paragraphs
// of the edited text; "Create and apply" gives every run without a
// paragraph style an equal style of the document, or a new one that later
// equal runs share.
class DDVParagraphStyleInspectorPane : public DDVStyleListInspectorPane
{
    PLATFORM_OBJECT(DDVParagraphStyleInspectorPane, DDVStyleListInspectorPane)

    DDVParagraphStyleInspectorPane();
    ~DDVParagraphStyleInspectorPane() override;

    QString paneIdentifier() const override;

    bool createAndApplyStylesFromText(platform::Error *error) override;
    std::shared_ptr<DDVEditParagraphStyleDialogController>
    editParagraphStyleDialogController() const
    {
        return m_dialog;
    }

protected:
    const DDVStyleListStrings &strings() const override;
    std::shared_ptr<KPLGenericStyleManager>
    managerOfModel(const std::shared_ptr<KPLDoc> &model) const override;
    std::shared_ptr<VRNKPLGenericStyleManagerViewModel>
    makeManagerViewModel(const std::shared_ptr<KPLGenericStyleManager> &manager) const override;
    std::shared_ptr<KPLGenericStyle> makeFreshStyle() const override;
    std::shared_ptr<KPLGenericStyle>
    styleFromAttributes(const platform::AttributeDictionary &attributes) const override;
    std::shared_ptr<VRNKPLGenericStyleViewModel>
    makeViewModel(const std::shared_ptr<KPLGenericStyle> &style) const override;
    long
    runStyleDialog(const QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> &viewModels) override;
    void applyStyleToProxy(VRNTextAttributeRunProxy &proxy,
                           const std::shared_ptr<KPLGenericStyle> &style) const override;
    std::shared_ptr<KPLGenericStyleRepresentation>
    representationOfProxy(const VRNTextAttributeRunProxy &proxy) const override;
    QString styleChangeNotificationName() const override;
    bool marksOverrides(const VRNKPLGenericStyleViewModel &row) const override;

private:
    std::shared_ptr<DDVEditParagraphStyleDialogController> m_dialog;
};
