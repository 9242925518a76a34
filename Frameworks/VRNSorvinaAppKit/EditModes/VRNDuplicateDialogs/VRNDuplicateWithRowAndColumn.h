#pragma once

#include "EditModes/VRNDuplicateDialogs/VRNDuplicateDialog.h"

// The sheet that copies the selected objects into a grid of rows and
// columns, the objects themselves in the top-left cell: rows x columns - 1
// copies, cell (i, j) shifted by (j dh, i dv). A direction the selection
// cannot move in shows 0 rows (or columns), disabled, and makes one row (or
// column). OK makes every copy in one command sequence (one undo step
// "DuplicateWithRowsAndColumns"); a failed duplicate undoes the copies made
// so far and is presented. Rows, columns and the copy mode are remembered
// until the program quits.
class VRNDuplicateWithRowAndColumn : public VRNDuplicateDialog
{
    PLATFORM_OBJECT(VRNDuplicateWithRowAndColumn, VRNDuplicateDialog)

public:
    // Opens the sheet on the window for the selection (null without
    // selected grab points).
    static std::shared_ptr<VRNDuplicateWithRowAndColumn>
    showDialogModalForWindow(const std::shared_ptr<platform::Window> &window,
                             const std::shared_ptr<KPLDocViewSelectionDescriptor> &descriptor);

    std::shared_ptr<VRNNumberField> numberOfColumns() const { return m_numberOfColumns; }
    std::shared_ptr<VRNNumberField> numberOfRows() const { return m_numberOfRows; }
    std::shared_ptr<VRNNumberField> horizontalDistance() const { return m_horizontalDistance; }
    std::shared_ptr<VRNNumberField> verticalDistance() const { return m_verticalDistance; }

protected:
    void loadWindow() override;
    QString stringTable() const override
    {
        return QStringLiteral("VRNDuplicateWithRowAndColumnsAdditional");
    }

private:
    bool showForSelection(const std::shared_ptr<platform::Window> &window,
                          const std::shared_ptr<KPLDocViewSelectionDescriptor> &descriptor);
    void sheetDidEnd(long code);

    bool m_horizontal = false;
    bool m_vertical = false;
    std::shared_ptr<VRNNumberField> m_numberOfColumns;
    std::shared_ptr<VRNNumberField> m_numberOfRows;
    std::shared_ptr<VRNNumberField> m_horizontalDistance;
    std::shared_ptr<VRNNumberField> m_verticalDistance;
};
