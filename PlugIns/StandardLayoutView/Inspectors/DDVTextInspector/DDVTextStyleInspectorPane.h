#pragma once

#include "Inspectors/DDVTextInspector/DDVStyleListInspectorPane.h"

class DDVEditTextStyleDialogController;

extern const QString DDVTextStyleInspectorPaneIdentifier; // "DDVTextStyleInspectorPane"

// The text style pane of the text inspector: the character styles of the
// inspected document. A click on a style applies it to the text being
// edited; "Create and apply" gives every run of the edited text that has no
// character style a style with its attributes: an equal style of the
// document when there is one, else a new one (equal runs share it).
class DDVTextStyleInspectorPane : public DDVStyleListInspectorPane
{
    PLATFORM_OBJECT(DDVTextStyleInspectorPane, DDVStyleListInspectorPane)

    DDVTextStyleInspectorPane();
    ~DDVTextStyleInspectorPane() override;

    QString paneIdentifier() const override;

    // The work of "Create and apply": false with the error of the add
    // command that failed (what was done before stays).
    bool createAndApplyStylesFromText(platform::Error *error) override;
    std::shared_ptr<DDVEditTextStyleDialogController> editTextStyleDialogController() const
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

private:
    std::shared_ptr<DDVEditTextStyleDialogController> m_dialog;
};
