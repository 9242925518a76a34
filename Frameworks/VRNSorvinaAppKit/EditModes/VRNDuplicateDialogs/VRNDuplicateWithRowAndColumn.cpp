/*
 * Turns a number of columns and rows and two distances into the offsets of a grid, which the base
 * class copies in a single undo step. The directions in which the selection can move are found on
 * opening and kept in the dialog, because they decide both which fields are enabled and how the
 * answers are read when the sheet ends. OK updates the memory shared by successive showings and
 * builds the offsets from it; Cancel changes nothing.
 */
#include "EditModes/VRNDuplicateDialogs/VRNDuplicateWithRowAndColumn.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Button.h"
#include "Interface/Window.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDuplicateWithRowAndColumn, [](Class &) {})

namespace {

// What the dialog remembers until the program quits.
struct GridDialogMemory
{
    long columns = 1;
    long rows = 1;
    long copyMode = 0;
    double horizontal = 10.0;
    double vertical = 10.0;
};

} // namespace

void VRNDuplicateWithRowAndColumn::loadWindow()
{
    makeDuplicateWindow(400, 230, 138);
    m_numberOfColumns =
        addCaptionedField(QStringLiteral("NumberOfColumns"), FieldKind::Count, 0, 200);
    m_numberOfRows = addCaptionedField(QStringLiteral("NumberOfRows"), FieldKind::Count, 1, 200);
    m_horizontalDistance =
        addCaptionedField(QStringLiteral("HorizontalDistance"), FieldKind::Length, 2, 200);
    m_verticalDistance =
        addCaptionedField(QStringLiteral("VerticalDistance"), FieldKind::Length, 3, 200);
}

std::shared_ptr<VRNDuplicateWithRowAndColumn>
VRNDuplicateWithRowAndColumn::showDialogModalForWindow(
    const std::shared_ptr<Window> &window,
    const std::shared_ptr<KPLDocViewSelectionDescriptor> &descriptor)
{
    auto dialog = create<VRNDuplicateWithRowAndColumn>();
    return dialog->showForSelection(window, descriptor) ? dialog : nullptr;
}

bool VRNDuplicateWithRowAndColumn::showForSelection(
    const std::shared_ptr<Window> &parent,
    const std::shared_ptr<KPLDocViewSelectionDescriptor> &descriptor)
{
    ShiftedSelection selection;
    // Loads the window as well, so no field may be touched before this call.
    if (!takeSelection(parent, descriptor, selection))
        return false;
    m_horizontal = selection.horizontal;
    m_vertical = selection.vertical;
    const GridDialogMemory &memory = remembered<GridDialogMemory>();
    // The remembered number is shown only for a direction that can move; otherwise the 0 is a
    // display value that sheetDidEnd does not store.
    m_numberOfColumns->setIntegerValue(m_horizontal ? memory.columns : 0);
    m_horizontalDistance->setDoubleValue(m_horizontal ? selection.edgeToEdge.width : 0.0);
    m_numberOfRows->setIntegerValue(m_vertical ? memory.rows : 0);
    m_verticalDistance->setDoubleValue(m_vertical ? selection.edgeToEdge.height : 0.0);
    for (const auto &field : {m_numberOfColumns, m_horizontalDistance})
        field->setEnabled(m_horizontal);
    for (const auto &field : {m_numberOfRows, m_verticalDistance})
        field->setEnabled(m_vertical);
    showCopyMode(selection.aliases, memory.copyMode);
    const auto self = std::static_pointer_cast<VRNDuplicateWithRowAndColumn>(shared_from_this());
    // The handler owns a reference to the dialog, whose fields are still read after the sheet has
    // ended.
    beginDuplicateSheet(parent, [self](long code) { self->sheetDidEnd(code); });
    return true;
}

void VRNDuplicateWithRowAndColumn::sheetDidEnd(long code)
{
    if (code != OKReturnCode)
        return;
    GridDialogMemory &memory = remembered<GridDialogMemory>();
    memory.copyMode = copyMode();
    // A disabled field shows 0 and leaves the remembered number alone.
    if (m_horizontal)
        memory.columns = m_numberOfColumns->integerValue();
    if (m_vertical)
        memory.rows = m_numberOfRows->integerValue();
    memory.horizontal = m_horizontalDistance->doubleValue();
    memory.vertical = m_verticalDistance->doubleValue();
    // A direction that cannot move counts as one row or column. Taking the displayed 0 instead
    // would leave the loops empty and lose the copies along the other direction as well.
    const long rows = m_vertical ? memory.rows : 1;
    const long columns = m_horizontal ? memory.columns : 1;
    QList<Size> offsets;
    // Row 0 starts at column 1 because cell (0, 0) holds the originals. With 2 rows, 3 columns and
    // distances 50 and 20 the offsets are (50, 0), (100, 0), (0, 20), (50, 20) and (100, 20). One
    // row and one column give an empty list.
    for (long i = 0; i < rows; ++i)
        for (long j = i == 0 ? 1 : 0; j < columns; ++j)
            offsets.append(Size(double(j) * memory.horizontal, double(i) * memory.vertical));
    copyShiftedInOneStep(QStringLiteral("DuplicateWithRowsAndColumns"), offsets,
                         memory.copyMode != 0);
}
