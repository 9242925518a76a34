#pragma once

#include "EditModes/VRNDuplicateDialogs/VRNDuplicateDialog.h"

// The sheet that makes n copies of the selected objects, each shifted by a
// further horizontal and vertical distance: copy k lies at (k dh, k dv).
// The distances are proposed from the selection's size (the copies line up
// edge to edge; 10 x 10 for a selection without size); a direction the
// selection cannot move in shows 0, disabled. OK makes every copy in one
// command sequence (one undo step "DuplicateWithOffset"); a failed
// duplicate undoes the copies made so far and is presented. The number of
// copies and the copy mode are remembered until the program quits.
class VRNDuplicateWithOffsetDialog : public VRNDuplicateDialog
{
    PLATFORM_OBJECT(VRNDuplicateWithOffsetDialog, VRNDuplicateDialog)

public:
    // Opens the sheet on the window for the selection; a beep and no sheet
    // when the selection can move neither horizontally nor vertically.
    // Answers the dialog shown, or null.
    static std::shared_ptr<VRNDuplicateWithOffsetDialog>
    showDialogModalForWindow(const std::shared_ptr<platform::Window> &window,
                             const std::shared_ptr<KPLDocViewSelectionDescriptor> &descriptor);

    std::shared_ptr<VRNNumberField> numberOfCopies() const { return m_numberOfCopies; }
    std::shared_ptr<VRNNumberField> horizontalDistance() const { return m_horizontalDistance; }
    std::shared_ptr<VRNNumberField> verticalDistance() const { return m_verticalDistance; }

protected:
    void loadWindow() override;
    QString stringTable() const override
    {
        return QStringLiteral("VRNDuplicateWithOffsetDialogAdditional");
    }

private:
    bool showForSelection(const std::shared_ptr<platform::Window> &window,
                          const std::shared_ptr<KPLDocViewSelectionDescriptor> &descriptor);
    void sheetDidEnd(long code);

    std::shared_ptr<VRNNumberField> m_numberOfCopies;
    std::shared_ptr<VRNNumberField> m_horizontalDistance;
    std::shared_ptr<VRNNumberField> m_verticalDistance;
};
