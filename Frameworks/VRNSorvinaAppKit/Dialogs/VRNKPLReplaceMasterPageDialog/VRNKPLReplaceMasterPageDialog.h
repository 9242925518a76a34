#pragma once

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNKPLReplaceMasterPageDialog/VRNKPLReplaceMasterPage.h"

#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "Documents/ViewController.h"

#include <memory>

namespace platform {
class PopUpButton;
class TextField;
} // namespace platform

// Removing master spreads: a confirmation alert when no page uses them,
// else a form asking which master spread those pages get instead (the
// spreads being removed are never offered). Its rules are a
// VRNKPLReplaceMasterPage; OK applies them as one undo step. Shown modally
// in a VRNAbstractDialogWindowController. Main thread.
class VRNKPLReplaceMasterPageDialog : public platform::ViewController, public VRNDialogEditing
{
    PLATFORM_OBJECT(VRNKPLReplaceMasterPageDialog, platform::ViewController)

public:
    static std::shared_ptr<VRNKPLReplaceMasterPageDialog>
    createForSpreads(const QList<KPLPageContainerRepresentationPtr> &spreads,
                     const KPLPageLayoutManagerPtr &masterPageManager,
                     const KPLPageLayoutManagerPtr &layoutPageManager);
    // Asks and removes; returns when the alert or the dialog has ended.
    static void showRemoveMasterPageContainerRepresentations(
        const QList<KPLPageContainerRepresentationPtr> &spreads,
        const KPLPageLayoutManagerPtr &masterPageManager,
        const KPLPageLayoutManagerPtr &layoutPageManager);

    bool commitEditing() override;
    const VRNKPLReplaceMasterPage &form() const { return m_form; }
    std::shared_ptr<platform::PopUpButton> replacementPopUp() const { return m_popUp; }
    std::shared_ptr<platform::TextField> questionField() const { return m_question; }

protected:
    void loadView() override;

private:
    VRNKPLReplaceMasterPage m_form;
    QList<KPLPageContainerRepresentationPtr> m_candidates;
    std::shared_ptr<platform::TextField> m_question;
    std::shared_ptr<platform::PopUpButton> m_popUp;
};
