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

    std::shared_ptr<DDVEditParagraphStyleDialogController>
    editParagraphStyleDialogController() const
    {
        return m_dialog;
    }

protected:
    const DDVStyleListStrings &strings() const override;
    const DDVStyleListKind &kind() const override;
    long
    runStyleDialog(const QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> &viewModels) override;

private:
    std::shared_ptr<DDVEditParagraphStyleDialogController> m_dialog;
};
