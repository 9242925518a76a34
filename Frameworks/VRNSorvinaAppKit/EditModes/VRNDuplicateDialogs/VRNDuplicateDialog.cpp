/*
 * Builds and runs the common part of a duplicate sheet: window with OK and Cancel, captioned
 * number fields, radio groups, the reading of the selection and the copying itself.
 * makeDuplicateWindow comes first, because the helpers that place controls use the window and the
 * content size it stores. takeSelection fills m_grabpoints, which copyShiftedInOneStep later
 * copies and deselects. Button clicks reach dialogAbortAction, which hands the button's tag to the
 * sheet's completion as the return code. Copying runs inside one named command sequence, and its
 * errors are presented here.
 */
#include "EditModes/VRNDuplicateDialogs/VRNDuplicateDialog.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKit/VRNNumberField/VRNNumberFormatter.h"
#include "Commands/ApplicationCommands.h"

#include "Documents/DocumentController.h"
#include "Interface/Button.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"

using namespace platform;

// Buttons find their handlers by these strings, so each must match the name passed to setAction
// exactly.
PLATFORM_DEFINE_CLASS(VRNDuplicateDialog, [](Class &c) {
    c.addAction(QStringLiteral("dialogAbortAction:"), &VRNDuplicateDialog::dialogAbortAction);
    c.addAction(QStringLiteral("radioCellClicked:"), &VRNDuplicateDialog::radioCellClicked);
})

QString VRNDuplicateDialog::localized(const QString &key) const
{
    return VRNSorvinaAppKit::localizedString(key, stringTable());
}

// Turns a distance from the top edge into the bottom-up coordinates of the content view. With a
// content height of 300, y 16 and height 24 give an origin of 300 - 16 - 24 = 260. m_contentHeight
// must be set before.
Rect VRNDuplicateDialog::fromTop(double x, double y, double width, double height) const
{
    return Rect(x, m_contentHeight - y - height, width, height);
}

// The window and the content size are stored before any control is added, since addCaption and
// addRadioGroup go through window() and fromTop needs the height. The buttons hang from the right
// edge: at width 400 Cancel spans 208 to 292 and OK 300 to 384, leaving a margin of 16.
std::shared_ptr<Window> VRNDuplicateDialog::makeDuplicateWindow(double width, double height,
                                                                double copyModeTop)
{
    auto window = create<Window>(Rect(0, 0, width, height), TitledWindowMask);
    window->setContentSize({width, height});
    window->setTitle(localized(QStringLiteral("Title")));
    setWindow(window);
    m_contentHeight = height;
    m_contentWidth = width;
    const auto self = shared_from_this();
    m_cancelButton =
        create<Button>(Rect(width - 192, 16, 84, 30), localized(QStringLiteral("Cancel")));
    // The tag doubles as the return code that dialogAbortAction passes to endSheet.
    m_cancelButton->setTag(CancelReturnCode);
    m_okButton = create<Button>(Rect(width - 100, 16, 84, 30), localized(QStringLiteral("OK")));
    m_okButton->setTag(OKReturnCode);
    m_okButton->setKeyEquivalentReturn(true);
    m_cancelButton->setKeyEquivalentEscape(true);
    for (const auto &button : {m_cancelButton, m_okButton}) {
        button->setTarget(self);
        button->setAction(QStringLiteral("dialogAbortAction:"));
        window->contentView()->addSubview(button);
    }
    m_copyMode = addCaptionedRadioGroup(QStringLiteral("CopyMode"),
                                        {QStringLiteral("Duplicates"), QStringLiteral("Aliases")},
                                        copyModeTop);
    return window;
}

void VRNDuplicateDialog::addCaption(const QString &text, const Rect &frame)
{
    auto label = create<TextField>(frame);
    label->setStringValue(text);
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    window()->contentView()->addSubview(label);
}

// The kind decides format and limits. A count takes whole numbers from 0 to 9999; for lengths and
// angles no limits are set here.
std::shared_ptr<VRNNumberField> VRNDuplicateDialog::addNumberField(FieldKind kind,
                                                                   const Rect &frame)
{
    auto field = create<VRNNumberField>(frame);
    switch (kind) {
    case FieldKind::Count:
        field->numberFormatter()->setMinimumFractionDigits(0);
        field->numberFormatter()->setMaximumFractionDigits(0);
        field->setMinimum(0);
        field->setMaximum(9999);
        break;
    case FieldKind::Length:
        field->setFieldStyle(1);
        field->setNormalizeToPointUnitType(true);
        break;
    case FieldKind::Angle:
        field->setNumberStyle(VRNNumberFormatter::DegreeStyle);
        break;
    }
    window()->contentView()->addSubview(field);
    return field;
}

std::shared_ptr<VRNNumberField> VRNDuplicateDialog::addCaptionedField(const QString &captionKey,
                                                                      FieldKind kind, int row,
                                                                      double captionWidth)
{
    // Rows are 30 apart, starting 16 below the top: row 2 begins at 76, its caption at 78 to line
    // up with the text in the field. A caption 120 wide puts the field at x 140, where the radio
    // groups start too.
    const double top = 16 + 30 * row;
    addCaption(localized(captionKey), fromTop(16, top + 2, captionWidth, 22));
    return addNumberField(kind, fromTop(16 + captionWidth + 4, top, 90, 24));
}

QList<std::shared_ptr<Button>>
VRNDuplicateDialog::addCaptionedRadioGroup(const QString &captionKey, const QStringList &titleKeys,
                                           double top)
{
    addCaption(localized(captionKey), fromTop(16, top + 2, 120, 22));
    QStringList titles;
    for (const QString &key : titleKeys)
        titles.append(localized(key));
    // 156 is the left edge of 140 plus a right margin of 16.
    return addRadioGroup(titles, fromTop(140, top, m_contentWidth - 156, 26));
}

QList<std::shared_ptr<Button>> VRNDuplicateDialog::addRadioGroup(const QStringList &titles,
                                                                 const Rect &frame)
{
    // Radio buttons of one box exclude each other, so every group gets its
    // own box.
    auto box = create<View>(frame);
    window()->contentView()->addSubview(box);
    const auto self = shared_from_this();
    QList<std::shared_ptr<Button>> cells;
    // The lower bound of 1 keeps the division defined for an empty list of titles. Two titles in a
    // frame 244 wide get 122 each.
    const double width = frame.width() / std::max<qsizetype>(1, titles.size());
    for (qsizetype i = 0; i < titles.size(); ++i) {
        auto cell =
            create<Button>(Rect(i * width, 0, width, frame.height()), titles[i], ButtonType::Radio);
        // The tag is the position in titles, so selectedTag returns the index of the chosen title
        // and every group counts from 0 again.
        cell->setTag(long(i));
        cell->setTarget(self);
        cell->setAction(QStringLiteral("radioCellClicked:"));
        box->addSubview(cell);
        cells.append(cell);
    }
    selectTag(cells, 0);
    m_radioGroups.append(cells);
    return cells;
}

// Looks the cell up by identity, not by tag, because the same tags occur in each group. Only the
// group that holds the sender changes.
void VRNDuplicateDialog::radioCellClicked(Object *sender)
{
    for (const auto &group : std::as_const(m_radioGroups))
        for (const auto &cell : group)
            if (cell.get() == sender) {
                selectTag(group, cell->tag());
                return;
            }
}

// Falls back to 0, the tag of the first cell, when no cell is on or the list is empty.
long VRNDuplicateDialog::selectedTag(const QList<std::shared_ptr<Button>> &cells)
{
    for (const auto &cell : cells)
        if (cell->state() != 0)
            return cell->tag();
    return 0;
}

void VRNDuplicateDialog::selectTag(const QList<std::shared_ptr<Button>> &cells, long tag)
{
    // The chosen cell first: a radio button cannot be switched off while
    // it is the one on.
    for (const auto &cell : cells)
        if (cell->tag() == tag)
            cell->setState(1);
    for (const auto &cell : cells)
        if (cell->tag() != tag)
            cell->setState(0);
}

void VRNDuplicateDialog::setCellsEnabled(const QList<std::shared_ptr<Button>> &cells, bool enabled)
{
    for (const auto &cell : cells)
        cell->setEnabled(enabled);
}

void VRNDuplicateDialog::dialogAbortAction(Object *sender)
{
    const auto *button = dynamic_cast<const Control *>(sender);
    // A sender that is not a control counts as Cancel.
    const long code = button ? button->tag() : CancelReturnCode;
    const auto dialogWindow = window();
    // Giving up the first responder makes a field still being edited take its value before the
    // sheet ends. If the field refuses, OK leaves the dialog open so that the entry can be
    // corrected; Cancel closes it regardless.
    const bool editingEnded = dialogWindow->makeFirstResponder(nullptr);
    if (code == OKReturnCode && !editingEnded)
        return;
    if (const auto parent = dialogWindow->sheetParent()) {
        parent->endSheet(dialogWindow, code);
        return;
    }
    dialogWindow->orderOut(nullptr);
}

// The completion captures self, so the dialog and its fields stay alive until the sheet has
// delivered its code, even when the caller drops its own pointer. The completion must be callable,
// as it is invoked unchecked.
void VRNDuplicateDialog::beginDuplicateSheet(const std::shared_ptr<Window> &parent,
                                             std::function<void(long)> completion)
{
    PLATFORM_ASSERT(parent, "parent");
    const auto self = std::static_pointer_cast<VRNDuplicateDialog>(shared_from_this());
    parent->beginSheet(window(),
                       [self, completion = std::move(completion)](long code) { completion(code); });
}

void VRNDuplicateDialog::presentDuplicationError(const Error &error)
{
    if (error.isNull())
        return;
    if (const auto controller = DocumentController::sharedDocumentController())
        controller->presentError(error);
}

// Stops at the first duplicate that fails and leaves the reason in error. Creating an alias
// reports no failure, so with alias set the result is always true.
bool VRNDuplicateDialog::copyGrabpointsWithOffset(
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints, bool alias,
    const Size &offset, Error *error)
{
    for (const auto &grabpoint : grabpoints) {
        if (alias)
            grabpoint->createAliasWithOffset(offset);
        else if (!grabpoint->duplicateWithOffset(offset, error))
            return false;
    }
    return true;
}

void VRNDuplicateDialog::deselectGrabpointsAndTheirObjects(
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints)
{
    for (const auto &grabpoint : grabpoints) {
        grabpoint->setSelected(false);
        // The object behind a grabpoint is selected separately and must be cleared as well; a user
        // that is no view, or cannot be selected, is passed over.
        if (const auto user = std::dynamic_pointer_cast<KPXAbstractView>(grabpoint->user()))
            if (user->isSelectable())
                user->setSelected(false);
    }
}

// Returns false without touching selection when there is no descriptor, no parent or no selected
// grabpoint.
bool VRNDuplicateDialog::takeSelection(
    const std::shared_ptr<Window> &parent,
    const std::shared_ptr<KPLDocViewSelectionDescriptor> &descriptor, ShiftedSelection &selection)
{
    window();
    if (!descriptor || !parent)
        return false;
    Size size = descriptor->sizeOfSelectedGrabsIgnoreFixed(false);
    // Only a selection without any extent gets the 10 by 10 default; one of 50 by 0 keeps its zero
    // height.
    if (size.width == 0 && size.height == 0)
        size = Size(10, 10);
    Size scale = descriptor->scalingOfSelectedGrabsIgnoreFixed(false);
    if (scale.width == 0 && scale.height == 0)
        scale = Size(1, 1);
    m_grabpoints = descriptor->selectedGrabpoints();
    // Needed before the mask checks: for an empty list everyGrabpointAllows would answer true to
    // everything.
    if (m_grabpoints.isEmpty())
        return false;
    const auto everyGrabpointAllows = [this](quint64 bit) {
        for (const auto &grabpoint : std::as_const(m_grabpoints))
            if (!(grabpoint->operationMask() & bit))
                return false;
        return true;
    };
    // The offset that puts a copy edge to edge with its original: a size of 40 by 20 scaled by 2
    // and 1 gives 80 by 20.
    selection.edgeToEdge = Size(size.width * scale.width, size.height * scale.height);
    // One grabpoint lacking the bit rules the operation out for the whole selection.
    selection.horizontal = everyGrabpointAllows(HorizontalShiftOperation);
    selection.vertical = everyGrabpointAllows(VerticalShiftOperation);
    selection.aliases = everyGrabpointAllows(AliasOperation);
    return true;
}

// When aliases are not possible the remembered choice is ignored and the disabled group shows tag
// 0, duplicates, so selectedTag still reads a valid mode.
void VRNDuplicateDialog::showCopyMode(bool aliases, long remembered)
{
    selectTag(m_copyMode, aliases ? remembered : 0);
    setCellsEnabled(m_copyMode, aliases);
}

// Leaves the current edit mode for the tool before the sequence starts, then runs copies inside it
// under the localized name. The result of copies decides whether the sequence succeeds; on failure
// the error is presented, unless it is null.
bool VRNDuplicateDialog::copyInOneStep(const QString &nameKey,
                                       const std::function<bool(Error *error)> &copies)
{
    if (const auto manager = VRNEditModeManager::sharedEditModeManager())
        manager->fallbackToTool();
    const QString name = localized(nameKey);
    Error error;
    const bool done = VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &sequence, Error *e) {
            if (sequence)
                sequence->setName(name);
            return copies(e);
        },
        &error);
    if (!done)
        presentDuplicationError(error);
    return done;
}

// Copies every grabpoint once per offset: 3 offsets and 2 grabpoints make 6 copies in one
// sequence. It works on m_grabpoints, so takeSelection must have succeeded before.
void VRNDuplicateDialog::copyShiftedInOneStep(const QString &nameKey, const QList<Size> &offsets,
                                              bool alias)
{
    const bool done = copyInOneStep(nameKey, [&](Error *error) {
        for (const Size &offset : offsets)
            if (!copyGrabpointsWithOffset(m_grabpoints, alias, offset, error))
                return false;
        return true;
    });
    // The originals are deselected only after success; a failed run leaves them selected for
    // another try.
    if (done)
        deselectGrabpointsAndTheirObjects(m_grabpoints);
}
