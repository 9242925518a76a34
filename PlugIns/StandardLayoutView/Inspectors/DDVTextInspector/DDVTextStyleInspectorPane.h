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

    std::shared_ptr<DDVEditTextStyleDialogController> editTextStyleDialogController() const
    {
        return m_dialog;
    }

protected:
    const DDVStyleListStrings &strings() const override;
    const DDVStyleListKind &kind() const override;
    long
    runStyleDialog(const QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> &viewModels) override;

private:
    std::shared_ptr<DDVEditTextStyleDialogController> m_dialog;
};
