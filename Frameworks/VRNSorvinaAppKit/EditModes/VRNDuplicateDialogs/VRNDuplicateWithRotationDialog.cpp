#include "EditModes/VRNDuplicateDialogs/VRNDuplicateWithRotationDialog.h"

#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "Commands/ApplicationCommands.h"

#include "Interface/Button.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDuplicateWithRotationDialog, [](Class &) {})

namespace {

// Remembered until the program quits.
struct RotationDialogMemory
{
    double angle = 360.0;
    long steps = 10;
    long copyMode = 0;
    long rotateMode = 0;
};

RotationDialogMemory &rotationDialogMemory()
{
    static RotationDialogMemory memory;
    return memory;
}

} // namespace

void VRNDuplicateWithRotationDialog::loadWindow()
{
    makeDuplicateWindow(localized(QStringLiteral("Title")), 440, 200, 108);
    addCaption(localized(QStringLiteral("RotateTo")), fromTop(16, 18, 200, 22));
    m_rotateToField = addNumberField(FieldKind::Angle, fromTop(220, 16, 90, 24));
    addCaption(localized(QStringLiteral("RotateSteps")), fromTop(16, 48, 200, 22));
    m_rotateStepsField = addNumberField(FieldKind::Count, fromTop(220, 46, 90, 24));
    addCaption(localized(QStringLiteral("RotateMode")), fromTop(16, 80, 120, 22));
    // Document coordinates run downwards: positive angles turn clockwise
    // on the page.
    m_rotateMode = addRadioGroup({localized(QStringLiteral("RotateModePositive")),
                                  localized(QStringLiteral("RotateModeNegative"))},
                                 fromTop(140, 78, 284, 26));
}

std::shared_ptr<VRNDuplicateWithRotationDialog>
VRNDuplicateWithRotationDialog::showDialogModalForWindow(
    const std::shared_ptr<Window> &window,
    const std::shared_ptr<KPLDocViewSelectionDescriptor> &descriptor, const Point &center)
{
    auto dialog = create<VRNDuplicateWithRotationDialog>();
    dialog->m_selectionDescriptor = descriptor;
    dialog->m_center = center;
    dialog->showDialogModalForWindow(window);
    return dialog;
}

void VRNDuplicateWithRotationDialog::showDialogModalForWindow(const std::shared_ptr<Window> &parent)
{
    window();
    const RotationDialogMemory &memory = rotationDialogMemory();
    m_rotateToField->setDoubleValue(memory.angle);
    m_rotateStepsField->setIntegerValue(memory.steps);
    selectTag(copyModeCells(), memory.copyMode);
    selectTag(m_rotateMode, memory.rotateMode);
    const auto self = std::static_pointer_cast<VRNDuplicateWithRotationDialog>(shared_from_this());
    beginDuplicateSheet(parent, [self](long code) { self->sheetDidEnd(code); });
}

void VRNDuplicateWithRotationDialog::sheetDidEnd(long code)
{
    RotationDialogMemory &memory = rotationDialogMemory();
    memory.copyMode = copyMode();
    memory.rotateMode = selectedTag(m_rotateMode);
    memory.steps = m_rotateStepsField->integerValue();
    memory.angle = m_rotateToField->doubleValue();
    if (code != OKReturnCode || !m_selectionDescriptor)
        return;
    const QList<VRNGrabpointRepresentationPtr> grabpoints =
        m_selectionDescriptor->selectedGrabpointsForOperationMask(
            AliasOperation | DuplicateOperation, false);
    if (grabpoints.isEmpty())
        return;
    QList<KPXAbstractViewPtr> users;
    for (const auto &grabpoint : grabpoints) {
        const auto user = std::dynamic_pointer_cast<KPXAbstractView>(grabpoint->user());
        if (user && user->isSelectable() && !users.contains(user))
            users.append(user);
    }
    if (const auto manager = VRNEditModeManager::sharedEditModeManager())
        manager->fallbackToTool();
    const bool alias = memory.copyMode != 0;
    const long steps = memory.steps;
    const double step = steps > 0 ? memory.angle / double(steps) : 0.0;
    const double signedStep = memory.rotateMode == 0 ? step : -step;
    const QString name = localized(QStringLiteral("DuplicateWithRotation"));
    // Every copy in one sequence: a failed duplicate takes back the copies
    // made before it instead of leaving a partial circle behind.
    Error error;
    const bool done = VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &sequence, Error *e) {
            if (sequence)
                sequence->setName(name);
            for (long k = 1; k <= steps; ++k)
                for (const auto &grabpoint : grabpoints) {
                    const auto user = std::dynamic_pointer_cast<KPXAbstractView>(grabpoint->user());
                    const Point center =
                        user ? user->convertPointFromView(m_center, nullptr) : m_center;
                    const double angle = double(k) * signedStep;
                    if (alias)
                        grabpoint->createAliasRotateByAngle(angle, center);
                    else if (!grabpoint->duplicateWithRotateByAngle(angle, center, e))
                        return false;
                }
            return true;
        },
        &error);
    if (!done) {
        presentDuplicationError(error);
        return;
    }
    for (const auto &user : std::as_const(users))
        user->setSelected(false);
}
