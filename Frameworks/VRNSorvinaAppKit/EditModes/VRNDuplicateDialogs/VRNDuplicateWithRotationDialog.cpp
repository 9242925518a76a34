/*
 * Turns an angle, a number of steps and a direction into a series of rotated aliases or duplicates
 * about a given centre. The static opener stores the selection descriptor and the centre in the
 * dialog before the sheet begins, because they are not used until it ends. Then sheetDidEnd
 * remembers the answers, asks the descriptor for the grab points and drives each of them once per
 * step. If all copies succeed, the objects that were copied are deselected.
 */
#include "EditModes/VRNDuplicateDialogs/VRNDuplicateWithRotationDialog.h"

#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"

#include "Interface/Button.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDuplicateWithRotationDialog, [](Class &) {})

namespace {

// What the dialog remembers until the program quits.
struct RotationDialogMemory
{
    double angle = 360.0;
    long steps = 10;
    long copyMode = 0;
    long rotateMode = 0;
};

} // namespace

void VRNDuplicateWithRotationDialog::loadWindow()
{
    makeDuplicateWindow(440, 200, 108);
    m_rotateToField = addCaptionedField(QStringLiteral("RotateTo"), FieldKind::Angle, 0, 200);
    m_rotateStepsField = addCaptionedField(QStringLiteral("RotateSteps"), FieldKind::Count, 1, 200);
    // Document coordinates run downwards: positive angles turn clockwise
    // on the page.
    m_rotateMode = addCaptionedRadioGroup(
        QStringLiteral("RotateMode"),
        {QStringLiteral("RotateModePositive"), QStringLiteral("RotateModeNegative")}, 78);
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
    // Called for its effect: it loads the window, so that loadWindow has created the fields and
    // cells set below.
    window();
    const RotationDialogMemory &memory = remembered<RotationDialogMemory>();
    m_rotateToField->setDoubleValue(memory.angle);
    m_rotateStepsField->setIntegerValue(memory.steps);
    selectTag(copyModeCells(), memory.copyMode);
    selectTag(m_rotateMode, memory.rotateMode);
    const auto self = std::static_pointer_cast<VRNDuplicateWithRotationDialog>(shared_from_this());
    beginDuplicateSheet(parent, [self](long code) { self->sheetDidEnd(code); });
}

void VRNDuplicateWithRotationDialog::sheetDidEnd(long code)
{
    // Stored before the return code is looked at, which is why Cancel keeps the entered values
    // too.
    RotationDialogMemory &memory = remembered<RotationDialogMemory>();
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
    // Several grab points can belong to one object, so each selectable object is noted once,
    // before any copy is made, for the deselection at the end.
    QList<KPXAbstractViewPtr> users;
    for (const auto &grabpoint : grabpoints) {
        const auto user = std::dynamic_pointer_cast<KPXAbstractView>(grabpoint->user());
        if (user && user->isSelectable() && !users.contains(user))
            users.append(user);
    }
    const bool alias = memory.copyMode != 0;
    const long steps = memory.steps;
    // An angle of 360 in 10 steps gives 36 per step. The test prevents a division by zero; with no
    // steps the loop below makes no copies either.
    const double step = steps > 0 ? memory.angle / double(steps) : 0.0;
    // With a step of 36, mode 0 turns the copies by 36, 72, 108 and so on, mode 1 by -36, -72,
    // -108.
    const double signedStep = memory.rotateMode == 0 ? step : -step;
    // Every copy in one sequence: a failed duplicate takes back the copies
    // made before it instead of leaving a partial circle behind.
    const bool done = copyInOneStep(QStringLiteral("DuplicateWithRotation"), [&](Error *error) {
        // All grab points get their copy for step k before step k + 1 begins. Returning false
        // leaves both loops at once and makes copyInOneStep undo what was made.
        for (long k = 1; k <= steps; ++k)
            for (const auto &grabpoint : grabpoints) {
                const auto user = std::dynamic_pointer_cast<KPXAbstractView>(grabpoint->user());
                // The centre is held in document coordinates, while each object needs it in its
                // own, so it is converted per grab point. Without a view as user it is passed on
                // unchanged.
                const Point center =
                    user ? user->convertPointFromView(m_center, nullptr) : m_center;
                // Each angle is measured from the original and not from the previous copy, so
                // rounding does not add up over the steps.
                const double angle = double(k) * signedStep;
                if (alias)
                    grabpoint->createAliasRotateByAngle(angle, center);
                else if (!grabpoint->duplicateWithRotateByAngle(angle, center, error))
                    return false;
            }
        return true;
    });
    // After a failure the original objects stay selected.
    if (!done)
        return;
    for (const auto &user : std::as_const(users))
        user->setSelected(false);
}
