#pragma once

#include "Dialogs/VRNDialogForm/VRNDialogFormController.h"
#include "Dialogs/VRNKPLRemovePageRangeDialog/VRNKPLRemovePageRange.h"

#include "Interface/ControlTextEditingDelegate.h"

#include <memory>

class VRNDocument;
class VRNNumberField;

namespace platform {
class TextField;
}

// The remove-pages form: from and to page (numbers from 1) with captions of
// the limits. Each field checks its end as it ends editing (a range of every
// page is refused and the field stays in editing; an end beyond the last
// page is pulled back), and OK deletes the range in one undo step. Shown
// modally in a VRNAbstractDialogWindowController. Main thread.
class VRNKPLRemovePageRangeDialog : public VRNDialogFormController,
                                    public platform::ControlTextEditingDelegate
{
    PLATFORM_OBJECT(VRNKPLRemovePageRangeDialog, VRNDialogFormController)

public:
    VRNKPLRemovePageRangeDialog();
    // A form for the document proposing the page (index from 0).
    static std::shared_ptr<VRNKPLRemovePageRangeDialog>
    createForDocument(const std::shared_ptr<VRNDocument> &document, quint64 proposedPageIndex);
    // Runs the form modally: the modal response (ModalResponseStop on OK).
    static long showRemovePageRangeDialog(const std::shared_ptr<VRNDocument> &document,
                                          quint64 proposedPageIndex);

    bool commitEditing() override;
    const VRNKPLRemovePageRange &range() const { return m_range; }

    // A field may end editing only with an end the range takes: the refusal
    // shows in the error line with a beep.
    bool controlTextShouldEndEditing(platform::Control &control,
                                     platform::TextView &editor) override;
    void rangeFieldChanged(platform::Object *sender);

    std::shared_ptr<VRNNumberField> fromPageField() const { return m_from; }
    std::shared_ptr<VRNNumberField> toPageField() const { return m_to; }
    std::shared_ptr<platform::TextField> maxLabel() const { return m_maxLabel; }
    std::shared_ptr<platform::TextField> errorLabel() const { return m_errorLabel; }

protected:
    void loadView() override;

private:
    void showRange();

    std::weak_ptr<VRNDocument> m_document;
    VRNKPLRemovePageRange m_range;
    std::shared_ptr<VRNNumberField> m_from;
    std::shared_ptr<VRNNumberField> m_to;
    std::shared_ptr<platform::TextField> m_minLabel;
    std::shared_ptr<platform::TextField> m_maxLabel;
    std::shared_ptr<platform::TextField> m_errorLabel;
};
