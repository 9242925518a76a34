#include "EditModes/VRNDuplicateDialogs/VRNDuplicateWithOffsetDialog.h"

#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "Commands/ApplicationCommands.h"

#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDuplicateWithOffsetDialog, [](Class &) {})

namespace {

// Remembered until the program quits.
struct OffsetDialogMemory
{
    long copies = 1;
    long copyMode = 0;
    double horizontal = 10.0;
    double vertical = 10.0;
};

OffsetDialogMemory &offsetDialogMemory()
{
    static OffsetDialogMemory memory;
    return memory;
}

bool allGrabpointsAllow(const QList<VRNGrabpointRepresentationPtr> &grabpoints, quint64 bit)
{
    for (const auto &grabpoint : grabpoints)
        if (!(grabpoint->operationMask() & bit))
            return false;
    return true;
}

} // namespace

void VRNDuplicateWithOffsetDialog::loadWindow()
{
    makeDuplicateWindow(localized(QStringLiteral("Title")), 380, 200, 108);
    addCaption(localized(QStringLiteral("NumberOfCopies")), fromTop(16, 18, 190, 22));
    m_numberOfCopies = addNumberField(FieldKind::Count, fromTop(210, 16, 90, 24));
    addCaption(localized(QStringLiteral("HorizontalDistance")), fromTop(16, 48, 190, 22));
    m_horizontalDistance = addNumberField(FieldKind::Length, fromTop(210, 46, 90, 24));
    addCaption(localized(QStringLiteral("VerticalDistance")), fromTop(16, 78, 190, 22));
    m_verticalDistance = addNumberField(FieldKind::Length, fromTop(210, 76, 90, 24));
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
    window();
    if (!descriptor || !parent)
        return false;
    Size size = descriptor->sizeOfSelectedGrabsIgnoreFixed(false);
    if (size.width == 0 && size.height == 0)
        size = Size(10, 10);
    Size scale = descriptor->scalingOfSelectedGrabsIgnoreFixed(false);
    if (scale.width == 0 && scale.height == 0)
        scale = Size(1, 1);
    m_grabpoints = descriptor->selectedGrabpoints();
    if (m_grabpoints.isEmpty())
        return false;
    const bool horizontal = allGrabpointsAllow(m_grabpoints, HorizontalShiftOperation);
    const bool vertical = allGrabpointsAllow(m_grabpoints, VerticalShiftOperation);
    const bool aliases = allGrabpointsAllow(m_grabpoints, AliasOperation);
    const OffsetDialogMemory &memory = offsetDialogMemory();
    m_numberOfCopies->setIntegerValue(memory.copies);
    m_numberOfCopies->setEnabled(horizontal || vertical);
    m_horizontalDistance->setDoubleValue(horizontal ? size.width * scale.width : 0.0);
    m_horizontalDistance->setEnabled(horizontal);
    m_verticalDistance->setDoubleValue(vertical ? size.height * scale.height : 0.0);
    m_verticalDistance->setEnabled(vertical);
    selectTag(copyModeCells(), aliases ? memory.copyMode : 0);
    setCellsEnabled(copyModeCells(), aliases);
    if (!horizontal && !vertical) {
        beep();
        return false;
    }
    const auto self = std::static_pointer_cast<VRNDuplicateWithOffsetDialog>(shared_from_this());
    beginDuplicateSheet(parent, [self](long code) { self->sheetDidEnd(code); });
    return true;
}

void VRNDuplicateWithOffsetDialog::sheetDidEnd(long code)
{
    if (code != OKReturnCode)
        return;
    OffsetDialogMemory &memory = offsetDialogMemory();
    memory.copyMode = copyMode();
    memory.copies = m_numberOfCopies->integerValue();
    memory.horizontal = m_horizontalDistance->doubleValue();
    memory.vertical = m_verticalDistance->doubleValue();
    if (const auto manager = VRNEditModeManager::sharedEditModeManager())
        manager->fallbackToTool();
    const bool alias = memory.copyMode != 0;
    const QString name = localized(QStringLiteral("DuplicateWithOffset"));
    Error error;
    const bool done = VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &sequence, Error *e) {
            if (sequence)
                sequence->setName(name);
            for (long k = 1; k <= memory.copies; ++k)
                if (!copyGrabpointsWithOffset(m_grabpoints, alias,
                                              Size(k * memory.horizontal, k * memory.vertical), e))
                    return false;
            return true;
        },
        &error);
    if (!done) {
        presentDuplicationError(error);
        return;
    }
    deselectGrabpointsAndTheirObjects(m_grabpoints);
}
