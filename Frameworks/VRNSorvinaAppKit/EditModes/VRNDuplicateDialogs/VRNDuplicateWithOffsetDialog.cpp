/*
 * Turns a number of copies and two distances into a list of offsets, which the base class then
 * copies in a single undo step. Opening creates a dialog, fills its fields from the selection and
 * begins the sheet; closing with OK stores the answers and works out the offsets from them. The
 * stored answers live in one memory shared by successive showings, since each showing has a dialog
 * of its own.
 */
#include "EditModes/VRNDuplicateDialogs/VRNDuplicateWithOffsetDialog.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/Window.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDuplicateWithOffsetDialog, [](Class &) {})

namespace {

// What the dialog remembers until the program quits.
struct OffsetDialogMemory
{
    long copies = 1;
    long copyMode = 0;
    double horizontal = 10.0;
    double vertical = 10.0;
};

} // namespace

void VRNDuplicateWithOffsetDialog::loadWindow()
{
    makeDuplicateWindow(380, 200, 108);
    m_numberOfCopies =
        addCaptionedField(QStringLiteral("NumberOfCopies"), FieldKind::Count, 0, 190);
    m_horizontalDistance =
        addCaptionedField(QStringLiteral("HorizontalDistance"), FieldKind::Length, 1, 190);
    m_verticalDistance =
        addCaptionedField(QStringLiteral("VerticalDistance"), FieldKind::Length, 2, 190);
}

std::shared_ptr<VRNDuplicateWithOffsetDialog>
VRNDuplicateWithOffsetDialog::showDialogModalForWindow(
    const std::shared_ptr<Window> &window,
    const std::shared_ptr<KPLDocViewSelectionDescriptor> &descriptor)
{
    auto dialog = create<VRNDuplicateWithOffsetDialog>();
    return dialog->showForSelection(window, descriptor) ? dialog : nullptr;
}

bool VRNDuplicateWithOffsetDialog::showForSelection(
    const std::shared_ptr<Window> &parent,
    const std::shared_ptr<KPLDocViewSelectionDescriptor> &descriptor)
{
    ShiftedSelection selection;
    // This has to come first: it loads the window, and the fields filled below do not exist until
    // loadWindow has run.
    if (!takeSelection(parent, descriptor, selection))
        return false;
    const bool horizontal = selection.horizontal;
    const bool vertical = selection.vertical;
    const OffsetDialogMemory &memory = remembered<OffsetDialogMemory>();
    m_numberOfCopies->setIntegerValue(memory.copies);
    m_numberOfCopies->setEnabled(horizontal || vertical);
    // For a selection of 40 x 30 the fields propose 40 and 30. A direction that cannot move gets
    // 0, so the offsets stay 0 along it.
    m_horizontalDistance->setDoubleValue(horizontal ? selection.edgeToEdge.width : 0.0);
    m_horizontalDistance->setEnabled(horizontal);
    m_verticalDistance->setDoubleValue(vertical ? selection.edgeToEdge.height : 0.0);
    m_verticalDistance->setEnabled(vertical);
    showCopyMode(selection.aliases, memory.copyMode);
    if (!horizontal && !vertical) {
        beep();
        return false;
    }
    const auto self = std::static_pointer_cast<VRNDuplicateWithOffsetDialog>(shared_from_this());
    // The captured pointer keeps the dialog alive even when the caller drops the returned one.
    beginDuplicateSheet(parent, [self](long code) { self->sheetDidEnd(code); });
    return true;
}

void VRNDuplicateWithOffsetDialog::sheetDidEnd(long code)
{
    if (code != OKReturnCode)
        return;
    OffsetDialogMemory &memory = remembered<OffsetDialogMemory>();
    memory.copyMode = copyMode();
    memory.copies = m_numberOfCopies->integerValue();
    memory.horizontal = m_horizontalDistance->doubleValue();
    memory.vertical = m_verticalDistance->doubleValue();
    QList<Size> offsets;
    // k starts at 1 because offset 0 would put a copy on the original. Three copies at distances
    // 10 and 5 give (10, 5), (20, 10) and (30, 15).
    for (long k = 1; k <= memory.copies; ++k)
        offsets.append(Size(k * memory.horizontal, k * memory.vertical));
    copyShiftedInOneStep(QStringLiteral("DuplicateWithOffset"), offsets, memory.copyMode != 0);
}
