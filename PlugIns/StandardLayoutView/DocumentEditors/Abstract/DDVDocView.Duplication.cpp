/*
 * Duplicates the selected items and creates or dissolves aliases, working on the selection's
 * grabpoints and picking them by the operations their masks allow. Each action has a matching test
 * that tells whether it is possible. Creating aliases, converting them and plain duplication act
 * at once, after switching back from the current edit mode. Duplication with an offset, in rows
 * and columns or by rotation only opens a dialog, which the view then holds in one shared member.
 */
#include "DDVDocView.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "EditModes/DDVAbstractTransformationTool/DDVAbstractTransformationTool.h"
#include "EditModes/DDVRotationTool/DDVRotationTool.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "EditModes/VRNDuplicateDialogs/VRNDuplicateWithOffsetDialog.h"
#include "EditModes/VRNDuplicateDialogs/VRNDuplicateWithRotationDialog.h"
#include "EditModes/VRNDuplicateDialogs/VRNDuplicateWithRowAndColumn.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"

using namespace platform;

namespace {

// Each constant is a single bit, so one grabpoint can offer several operations: 0x10001 means it
// can be copied and moved horizontally. Test them with & and combine them with |.
constexpr quint64 DuplicationMoveH = 0x1;
constexpr quint64 DuplicationMoveV = 0x2;
constexpr quint64 DuplicationRotate = 0x10;
constexpr quint64 DuplicationAlias = 0x8000;
constexpr quint64 DuplicationCopy = 0x10000;
constexpr quint64 DuplicationConvertAlias = 0x20000;
// Aliases and plain duplicates land 10 pt right of and below their source.
const Size DuplicationFixedOffset(10, 10);

QString duplicationUndoName(const char *key)
{
    return ddvLocalizedString(QString::fromLatin1(key), QStringLiteral("UndoAction"), QString());
}

// Called by the actions that change the document directly, after they have collected their
// grabpoints and before they touch them. The actions that open a dialog leave the edit mode alone;
// the rotation one still has to ask the active tool for its anchor.
void duplicationFallbackToTool()
{
    if (const auto manager = VRNEditModeManager::sharedEditModeManager())
        manager->fallbackToTool();
}

} // namespace

// The names must equal the action strings in the context menu table. The rotation action is
// registered here as well but has no row in that table.
void DDVDocView::addDuplicationActions(Class &c)
{
    c.addAction(QStringLiteral("createAliasFromSelectedItems:"),
                &DDVDocView::createAliasFromSelectedItems);
    c.addAction(QStringLiteral("convertAliasToCopy:"), &DDVDocView::convertAliasToCopy);
    c.addAction(QStringLiteral("duplicateSelectedItems:"), &DDVDocView::duplicateSelectedItems);
    c.addAction(QStringLiteral("duplicateSelectedItemsWithOffset:"),
                &DDVDocView::duplicateSelectedItemsWithOffset);
    c.addAction(QStringLiteral("duplicateSelectedItemsWithRowsAndColumns:"),
                &DDVDocView::duplicateSelectedItemsWithRowsAndColumns);
    c.addAction(QStringLiteral("duplicateSelectedItemsWithRotation:"),
                &DDVDocView::duplicateSelectedItemsWithRotation);
}

bool DDVDocView::canCreateAliasFromSelectedItems() const
{
    const auto descriptor = selectionDescriptor();
    return descriptor && descriptor->isGrabpointOperationPossible(DuplicationAlias);
}

bool DDVDocView::canConvertAliasToCopy() const
{
    const auto descriptor = selectionDescriptor();
    return descriptor && descriptor->isGrabpointOperationPossible(DuplicationConvertAlias);
}

bool DDVDocView::canDuplicateSelectedItems() const
{
    const auto descriptor = selectionDescriptor();
    return descriptor && descriptor->isGrabpointOperationPossible(DuplicationCopy);
}

// Looks only at grabpoints that can be copied and asks for one direction common to all of them.
// One that moves horizontally and one that moves both ways share the horizontal, so the answer is
// yes. One purely horizontal and one purely vertical share nothing, so it is no.
bool DDVDocView::canDuplicateSelectedItemsWithOffset() const
{
    const auto descriptor = selectionDescriptor();
    if (!descriptor)
        return false;
    // Needed because the two flags below start out true and would stay so if no grabpoint could be
    // copied.
    bool any = false;
    bool allHorizontal = true;
    bool allVertical = true;
    for (const auto &grabpoint : descriptor->selectedGrabpoints()) {
        const quint64 mask = grabpoint->operationMask();
        if (!(mask & DuplicationCopy))
            continue;
        any = true;
        allHorizontal = allHorizontal && (mask & DuplicationMoveH);
        allVertical = allVertical && (mask & DuplicationMoveV);
    }
    return any && (allHorizontal || allVertical);
}

// Same condition as for an offset, so here too one common direction is enough; it needn't be both.
bool DDVDocView::canDuplicateSelectedItemsWithRowsAndColumns() const
{
    return canDuplicateSelectedItemsWithOffset();
}

// Stricter than the offset test: a single copyable grabpoint that can't rotate rules the operation
// out. Grabpoints that can't be copied are ignored, and at least one copyable one must remain.
bool DDVDocView::canDuplicateSelectedItemsWithRotation() const
{
    const auto descriptor = selectionDescriptor();
    if (!descriptor)
        return false;
    bool any = false;
    for (const auto &grabpoint : descriptor->selectedGrabpoints()) {
        const quint64 mask = grabpoint->operationMask();
        if (!(mask & DuplicationCopy))
            continue;
        if (!(mask & DuplicationRotate))
            return false;
        any = true;
    }
    return any;
}

void DDVDocView::createAliasFromSelectedItems(Object *)
{
    const auto descriptor = selectionDescriptor();
    const auto grabpoints =
        descriptor ? descriptor->selectedGrabpointsForOperationMask(DuplicationAlias, false)
                   : QList<VRNGrabpointRepresentationPtr>();
    if (grabpoints.isEmpty())
        return;
    duplicationFallbackToTool();
    // Aliases report their own failures; all of them form one undo step.
    const QString name = duplicationUndoName("DDVCreateAliasFromSelection");
    Error error;
    VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &sequence, Error *) {
            if (sequence)
                sequence->setName(name);
            // The block goes on to the next grabpoint whatever became of the last one and then
            // reports success, so one alias that can't be made doesn't hold back the others.
            for (const auto &grabpoint : grabpoints)
                grabpoint->createAliasWithOffset(DuplicationFixedOffset);
            return true;
        },
        &error);
}

// Unlike the creation of aliases, the conversions are not wrapped in a sequence here. The first
// failure ends the loop, and aliases converted before it are not turned back.
void DDVDocView::convertAliasToCopy(Object *)
{
    const auto descriptor = selectionDescriptor();
    const auto grabpoints =
        descriptor ? descriptor->selectedGrabpointsForOperationMask(DuplicationConvertAlias, false)
                   : QList<VRNGrabpointRepresentationPtr>();
    if (grabpoints.isEmpty())
        return;
    duplicationFallbackToTool();
    for (const auto &grabpoint : grabpoints) {
        Error error;
        if (!grabpoint->convertAliasToCopy(&error)) {
            if (!error.isNull())
                presentError(error);
            return;
        }
    }
    const auto view = documentView();
    const auto model = view ? view->documentModel() : nullptr;
    const auto document =
        model ? std::dynamic_pointer_cast<VRNDocument>(model->baseDocument()) : nullptr;
    // Set last, so the undo name is given only once every alias has been converted. Without a
    // view, document or undo manager the step is skipped.
    if (const auto undo = document ? document->undoManager() : nullptr)
        undo->setActionName(duplicationUndoName("DDVConvertAliasToCopyFromSelection"));
}

// Makes all duplicates in one sequence, so they share one name and fail together. With nothing to
// duplicate it beeps, whereas the two alias actions return silently.
void DDVDocView::duplicateSelectedItems(Object *)
{
    const auto descriptor = selectionDescriptor();
    const auto grabpoints =
        descriptor ? descriptor->selectedGrabpointsForOperationMask(DuplicationCopy, false)
                   : QList<VRNGrabpointRepresentationPtr>();
    if (grabpoints.isEmpty()) {
        beep();
        return;
    }
    duplicationFallbackToTool();
    const QString name = duplicationUndoName("DDVDuplicateSelectedItems");
    Error error;
    const bool done = VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &sequence, Error *e) {
            if (sequence)
                sequence->setName(name);
            // The first grabpoint that fails ends the block with false, and its error travels out
            // through e to be presented below.
            for (const auto &grabpoint : grabpoints)
                if (!grabpoint->duplicateWithOffset(DuplicationFixedOffset, e))
                    return false;
            return true;
        },
        &error);
    if (!done) {
        if (!error.isNull())
            presentError(error);
        return;
    }
    // Reached only after success. The sources are deselected in two places, the grabpoint and the
    // view that uses it; a user that is not a view, or a view that can't be selected, is left as
    // it is.
    for (const auto &grabpoint : grabpoints) {
        grabpoint->setSelected(false);
        if (const auto user = std::dynamic_pointer_cast<KPXAbstractView>(grabpoint->user()))
            if (user->isSelectable())
                user->setSelected(false);
    }
}

void DDVDocView::duplicateSelectedItemsWithOffset(Object *)
{
    const auto descriptor = selectionDescriptor();
    if (!descriptor ||
        descriptor->selectedGrabpointsForOperationMask(DuplicationAlias | DuplicationCopy, false)
            .isEmpty()) {
        beep();
        return;
    }
    // Kept in a member so that the view holds a reference beyond this call. The three dialog
    // actions share it, so opening one dialog replaces the reference to the one before. The
    // document is not changed here.
    m_duplicateDialog =
        VRNDuplicateWithOffsetDialog::showDialogModalForWindow(window(), descriptor);
}

// Checks for the same operations as the offset action and differs only in the dialog it opens.
void DDVDocView::duplicateSelectedItemsWithRowsAndColumns(Object *)
{
    const auto descriptor = selectionDescriptor();
    if (!descriptor ||
        descriptor->selectedGrabpointsForOperationMask(DuplicationAlias | DuplicationCopy, false)
            .isEmpty()) {
        beep();
        return;
    }
    m_duplicateDialog =
        VRNDuplicateWithRowAndColumn::showDialogModalForWindow(window(), descriptor);
}

void DDVDocView::duplicateSelectedItemsWithRotation(Object *)
{
    const auto descriptor = selectionDescriptor();
    if (!descriptor || descriptor
                           ->selectedGrabpointsForOperationMask(
                               DuplicationAlias | DuplicationCopy | DuplicationRotate, false)
                           .isEmpty()) {
        beep();
        return;
    }
    // The rotation tool's anchor while that tool is at work, else the
    // centre of what can be duplicated.
    std::optional<Point> center;
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto mode = manager ? manager->effectiveEditMode() : nullptr;
    // The identifier settles which tool is active; the cast then goes to the base class that
    // supplies the anchor. With any other tool, or none, the centre stays unset.
    if (mode && mode->identifier() == DDVRotationToolIdentifier)
        if (const auto tool = std::dynamic_pointer_cast<DDVAbstractTransformationTool>(mode))
            center = tool->anchorInDocument();
    // Goes by the value rather than by the tool, so each way of arriving without a centre leads
    // here.
    if (!center)
        center = descriptor->centerPointOfSelectedGrabs(8, DuplicationCopy, true);
    m_duplicateDialog =
        VRNDuplicateWithRotationDialog::showDialogModalForWindow(window(), descriptor, *center);
}
