#pragma once

#include "EditModes/VRNDuplicateDialogs/VRNDuplicateDialog.h"

#include "Geometry/Point.h"

class KPLDocViewSelectionDescriptor;

// The sheet that makes n copies of the selected objects, each turned by a
// further step about a centre: with total angle A in n steps, copy k is
// turned by k A / n (negated for rotate mode 1; positive angles turn
// clockwise on the page), so the last lies at A.
// OK makes every copy in one command sequence (one undo step
// "DuplicateWithRotation"); a failed duplicate undoes the copies made so
// far and is presented, leaving no partial copies. The angle, the steps and
// both modes are remembered until the program quits, on Cancel too.
class VRNDuplicateWithRotationDialog : public VRNDuplicateDialog
{
    PLATFORM_OBJECT(VRNDuplicateWithRotationDialog, VRNDuplicateDialog)

public:
    // Opens the sheet on the window for the selection, turning about the
    // centre (document coordinates).
    static std::shared_ptr<VRNDuplicateWithRotationDialog>
    showDialogModalForWindow(const std::shared_ptr<platform::Window> &window,
                             const std::shared_ptr<KPLDocViewSelectionDescriptor> &descriptor,
                             const platform::Point &center);

    std::shared_ptr<KPLDocViewSelectionDescriptor> selectionDescriptor() const
    {
        return m_selectionDescriptor;
    }
    platform::Point center() const { return m_center; }
    std::shared_ptr<VRNNumberField> rotateToField() const { return m_rotateToField; }
    std::shared_ptr<VRNNumberField> rotateStepsField() const { return m_rotateStepsField; }
    // Rotate mode cells: tag 0 clockwise on the page (positive angles),
    // tag 1 counterclockwise.
    const QList<std::shared_ptr<platform::Button>> &rotateModeCells() const { return m_rotateMode; }

protected:
    void loadWindow() override;
    QString stringTable() const override
    {
        return QStringLiteral("VRNDuplicateWithRotationDialogAdditional");
    }

private:
    void showDialogModalForWindow(const std::shared_ptr<platform::Window> &window);
    void sheetDidEnd(long code);

    std::shared_ptr<KPLDocViewSelectionDescriptor> m_selectionDescriptor;
    platform::Point m_center;
    std::shared_ptr<VRNNumberField> m_rotateToField;
    std::shared_ptr<VRNNumberField> m_rotateStepsField;
    QList<std::shared_ptr<platform::Button>> m_rotateMode;
};
