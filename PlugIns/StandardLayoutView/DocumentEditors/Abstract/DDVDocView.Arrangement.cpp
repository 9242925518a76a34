/*
 * Arranges the selected frames of the layout view: their stacking order, their grouping, the
 * adjustment of their content and their opening for content editing. Each action starts from the
 * selection descriptor and works on the selected views or the representations behind them.
 * Stacking and adjust rules go out as commands, grouping and ungrouping as undoable calls on the
 * document's undo manager, while opening and closing only set the views' edit state.
 * validateUserInterfaceItem maps an action name to the test that enables it, the area operations
 * included, and hands unknown names to the base class.
 */
#include "DDVDocView.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "EditModes/DDVSelectTool/DDVSelectTool.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentRepresentationControllerUndoables/KPLContentRepresentationControllerUndoables.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModelCommands/RepresentationContainer/VRNBringForwardCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNBringToFrontCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"
#include "DocumentModelCommands/RepresentationContainer/VRNSendBackwardCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNSendToBackCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNApplyAdjustRuleCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/GUIRegistry/VRNGUIToolbar/VRNGUIToolbar.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Runtime/Log.h"
#include "Runtime/Range.h"

#include <QIcon>

#include <mutex>

using namespace platform;

namespace {

const QString ContextMenuTable = QStringLiteral("ContextMenu");

QString contextMenuString(const QString &key)
{
    return ddvLocalizedString(key, ContextMenuTable, QString());
}

// Null is an answer callers must expect: it comes back for a null view and for a view whose
// controller is no representation controller.
KPLRepresentationPtr representationOfView(const KPXAbstractViewPtr &view)
{
    auto *controller =
        view ? dynamic_cast<KPLRepresentationController *>(view->controller()) : nullptr;
    return controller ? controller->representation() : nullptr;
}

// The representation of a view that shows a content representation (a
// group's inside), or null.
KPLContentRepresentationPtr contentRepresentationOfView(const KPXAbstractViewPtr &view)
{
    if (!dynamic_cast<KPLContentRepresentationView *>(view.get()))
        return nullptr;
    return std::dynamic_pointer_cast<KPLContentRepresentation>(representationOfView(view));
}

// Sums up a selection for the two stacking tests. Positions count from 0 at the back, so lowest
// and highest lie between 0 and siblings; the value siblings itself marks a view that was not
// found among them.
struct StackingState
{
    qsizetype selected = 0; // a
    qsizetype siblings = 0; // b
    qsizetype lowest = 0;   // lo
    qsizetype highest = 0;  // hi
};

// The frame views of the superview that the stacking commands order: a
// spread layer's master frames stand behind everything the user places and
// are not among them.
QList<KPXAbstractViewPtr> stackedSiblings(const KPXAbstractViewPtr &superview)
{
    QList<KPXAbstractViewPtr> siblings = superview->subviewsOfKind(&KPLFrameView::staticClass());
    // The last view is the frontmost one, so with master frames at the back it belongs to the
    // container of the user's own frames whenever there are such frames.
    const KPLRepresentationPtr last =
        siblings.isEmpty() ? nullptr : representationOfView(siblings.last());
    const KPLObjectPtr owner =
        last ? VRNRepresentationContainer::enclosingContainerOf(*last) : nullptr;
    if (!owner)
        return siblings;
    const VRNRepresentationContainer container(owner);
    // Drops each view whose representation is missing or not held by that container. From two
    // master frames followed by the user's frames A and B, only A and B remain, so A gets position
    // 0 and counts as the rearmost.
    siblings.removeIf([&container](const KPXAbstractViewPtr &view) {
        const KPLRepresentationPtr representation = representationOfView(view);
        return !representation || container.indexOf(representation.get()) == Range::NotFound;
    });
    return siblings;
}

// Where the selected frame views stand among the frame views of the last
// one's superview; a view not among them counts as above all of them.
StackingState stackingState(const QList<KPXAbstractViewPtr> &selected)
{
    StackingState state;
    state.selected = selected.size();
    // Needed before last(), which must not be called on an empty list; the zeros left in the state
    // make both stacking tests answer no.
    if (selected.isEmpty())
        return state;
    const auto superview = selected.last()->superview();
    // With no superview the selection serves as its own siblings. The two counts are then equal,
    // which both stacking tests take as nothing to reorder.
    const QList<KPXAbstractViewPtr> siblings = superview ? stackedSiblings(superview) : selected;
    state.siblings = siblings.size();
    state.lowest = std::numeric_limits<qsizetype>::max();
    state.highest = -1;
    for (const auto &view : selected) {
        // A view that is not found keeps this value, one above the last valid index: with four
        // siblings it counts as 4.
        qsizetype index = siblings.size();
        for (qsizetype i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == view.get())
                index = i;
        state.lowest = std::min(state.lowest, index);
        state.highest = std::max(state.highest, index);
    }
    return state;
}

// Rows hold plain Latin-1 text that registerGUIElements turns into strings and completes: titleKey
// also forms the key of the tool tip, and image is a file name without its ending.
struct ToolbarRow
{
    const char *identifier;
    const char *titleKey;
    const char *group;
    const char *action;
    const char *image;
};

// The layout view's toolbar items, in the order the toolbar offers them.
const ToolbarRow ToolbarRows[] = {
    {"DDVCTMContextMenuGroupItems", "DDVCTMGroup", "DDVCTMGroupingItemsGroup",
     "groupSelectedItems:", "ToolbarGroup"},
    {"DDVCTMContextMenuUngroupItems", "DDVCTMUngroup", "DDVCTMGroupingItemsGroup",
     "ungroupSelectedItems:", "ToolbarUngroup"},
    {"DDVCTMBringToFront", "DDVCTMFOBringToFront", "DDVCTMEditFrameOrderingGroup",
     "orderSelectedItemsToFront:", "ToolbarOrderFront"},
    {"DDVCTMBringStepwiseToFront", "DDVCTMFOBringSToFront", "DDVCTMEditFrameOrderingGroup",
     "orderSelectedItemsStepwiseToFront:", "ToolbarBringForeward"},
    {"DDVCTMSendStepwiseToBack", "DDVCTMFOBringSToBack", "DDVCTMEditFrameOrderingGroup",
     "orderSelectedItemsStepwiseToBack:", "ToolbarBringBackward"},
    {"DDVCTMSendToBack", "DDVCTMFOSendToBack", "DDVCTMEditFrameOrderingGroup",
     "orderSelectedItemsToBack:", "ToolbarOrderBack"},
    {"DDVViewShowGridTool", "DDVToolbarViewShowGrid", "DDVViewMenuGroup",
     "toggleHelplineGridVisibility:", "ToolbarDocumentGrid"},
    {"DDVViewShowFrameGuidesTool", "DDVToolbarViewShowFrameGuides", "DDVViewMenuGroup",
     "toggleFrameHelplineVisibility:", "ToolbarFrameGuides"},
    {"DDVViewShowPageGuidesTool", "DDVToolbarViewShowPageGuides", "DDVViewMenuGroup",
     "toggleHelplineVisibility:", "ToolbarPageGuides"},
};

} // namespace

// A name here has to agree, colon included, with its uses in the toolbar table and in
// validateUserInterfaceItem, for only the text links them.
void DDVDocView::addArrangementActions(Class &c)
{
    c.addAction(QStringLiteral("orderSelectedItemsToFront:"),
                &DDVDocView::orderSelectedItemsToFront);
    c.addAction(QStringLiteral("orderSelectedItemsStepwiseToFront:"),
                &DDVDocView::orderSelectedItemsStepwiseToFront);
    c.addAction(QStringLiteral("orderSelectedItemsStepwiseToBack:"),
                &DDVDocView::orderSelectedItemsStepwiseToBack);
    c.addAction(QStringLiteral("orderSelectedItemsToBack:"), &DDVDocView::orderSelectedItemsToBack);
    c.addAction(QStringLiteral("groupSelectedItems:"), &DDVDocView::groupSelectedItems);
    c.addAction(QStringLiteral("ungroupSelectedItems:"), &DDVDocView::ungroupSelectedItems);
    c.addAction(QStringLiteral("applyAdjustRule:"), &DDVDocView::applyAdjustRule);
    c.addAction(QStringLiteral("openFrameRepresentations:"), &DDVDocView::openFrameRepresentations);
    c.addAction(QStringLiteral("closeFrameRepresentations:"),
                &DDVDocView::closeFrameRepresentations);
}

void DDVDocView::registerGUIElements()
{
    // Later calls find the flag set and do nothing, so the table is not added twice. The flag is
    // shared by the whole process, not held per view.
    static std::once_flag once;
    std::call_once(once, [] {
        registerContextMenuElements();
        const auto &manager = VRNGUIToolbarManager::sharedGUIToolbarManager();
        for (const ToolbarRow &row : ToolbarRows) {
            auto element = create<VRNGUIToolbarElement>();
            const QString titleKey = QString::fromLatin1(row.titleKey);
            element->setIdentifier(QString::fromLatin1(row.identifier));
            element->setText(contextMenuString(titleKey));
            // The tool tip's key is the title's key with a suffix: DDVCTMGroup leads to
            // DDVCTMGroupToolTip.
            element->setToolTip(contextMenuString(titleKey + QStringLiteral("ToolTip")));
            element->setGroupIdentifier(QString::fromLatin1(row.group));
            element->setAction(QString::fromLatin1(row.action));
            element->setEditorClasses({QStringLiteral("DDVDocView")});
            element->setImage(DDVSelectTool::toolImageNamed(QString::fromLatin1(row.image) +
                                                            QStringLiteral(".pdf")));
            manager->addElement(element);
        }
    });
}

// An absent descriptor looks the same as an empty selection, so callers need only deal with an
// empty list.
QList<KPXAbstractViewPtr> DDVDocView::selectedFrameViews() const
{
    const auto descriptor = selectionDescriptor();
    return descriptor ? descriptor->selectedFrameViews() : QList<KPXAbstractViewPtr>();
}

// ---- Stacking order

bool DDVDocView::canOrderSelectedItemsToFront() const
{
    const StackingState s = stackingState(selectedFrameViews());
    // An empty selection, a lone frame and a selection of all siblings leave nothing to reorder.
    if (s.selected == 0 || s.siblings == 1 || s.selected == s.siblings)
        return false;
    // True if a sibling stands above the selection, or if the selection spans the stack from end
    // to end. Of four frames, selecting 1 passes as 1 < 3; selecting 3 fails, as its span is 0;
    // selecting 0 and 3 passes, because the span is 3 and other frames lie between.
    return s.highest < s.siblings - 1 ||
           (s.selected < s.siblings && s.highest - s.lowest == s.siblings - 1);
}

bool DDVDocView::canOrderSelectedItemsToBack() const
{
    const StackingState s = stackingState(selectedFrameViews());
    if (s.selected == 0 || s.siblings == 1 || s.selected == s.siblings)
        return false;
    // Of four frames, selecting 2 passes because lowest is not 0, and selecting 0 alone fails.
    // Selecting 0 and 3 passes through the second part: the selection touches the back, but the
    // frame at 3 can still move down.
    return s.lowest != 0 || (s.selected < s.siblings && s.highest == s.siblings - 1);
}

// Shared tail of the four stacking actions, which differ in the command class and in the key of
// the command's name. The cast to VRNStackingOrderCmd is not checked at run time, so only classes
// derived from it may be passed.
void DDVDocView::orderSelectedFrames(const Class &commandClass, const QString &nameKey)
{
    QList<KPLRepresentationPtr> representations;
    for (const auto &view : selectedFrameViews())
        if (auto representation = representationOfView(view))
            representations.append(representation);
    Error error;
    const bool done = VRNAppKit::createAndProcessCommandOfClass(
        commandClass,
        [&](const VRNCommandPtr &command, Error *e) {
            command->setName(contextMenuString(nameKey));
            return std::static_pointer_cast<VRNStackingOrderCmd>(command)
                ->prepareWithSubRepresentations(representations, e);
        },
        &error);
    if (!done && !error.isNull())
        presentError(error);
}

// Each stacking action repeats the test that validation uses, so a call that comes without
// validation has no effect when that test says no.
void DDVDocView::orderSelectedItemsToFront(Object *)
{
    if (canOrderSelectedItemsToFront())
        orderSelectedFrames(VRNBringToFrontCmd::staticClass(),
                            QStringLiteral("DDVCTMFOBringToFront"));
}

void DDVDocView::orderSelectedItemsStepwiseToFront(Object *)
{
    if (canOrderSelectedItemsToFront())
        orderSelectedFrames(VRNBringForwardCmd::staticClass(),
                            QStringLiteral("DDVCTMFOBringSToFront"));
}

void DDVDocView::orderSelectedItemsStepwiseToBack(Object *)
{
    if (canOrderSelectedItemsToBack())
        orderSelectedFrames(VRNSendBackwardCmd::staticClass(),
                            QStringLiteral("DDVCTMFOBringSToBack"));
}

void DDVDocView::orderSelectedItemsToBack(Object *)
{
    if (canOrderSelectedItemsToBack())
        orderSelectedFrames(VRNSendToBackCmd::staticClass(), QStringLiteral("DDVCTMFOSendToBack"));
}

// ---- Adjust rules

bool DDVDocView::canApplyAdjustRule(unsigned) const
{
    // The rule's number plays no part in the answer: one selected frame with adjustable content is
    // enough, and all rules are offered alike.
    for (const auto &view : selectedFrameViews()) {
        const auto frame =
            std::dynamic_pointer_cast<KPLShapeRepresentation>(representationOfView(view));
        const auto content = frame ? frame->contentRepresentation() : nullptr;
        KPLContentTypeHandler *handler = frame ? frame->contentTypeHandler() : nullptr;
        KPLContent *data = content ? content->content().get() : nullptr;
        // A single frame must meet all of these at once; two frames that each meet some do not add
        // up. The null checks come first, as the calls after them use the handler and the data.
        if (handler && data && handler->supportsContentAdjustment() &&
            !handler->isContentEmpty(data) && handler->isContentValid(data) &&
            handler->isOriginalContentSizeAvailable(data))
            return true;
    }
    return false;
}

// The tag carries the rule and is passed on as an unsigned number; a sender that is no user
// interface item has none to offer.
void DDVDocView::applyAdjustRule(Object *sender)
{
    const auto *item = dynamic_cast<const UserInterfaceItem *>(sender);
    const QList<KPXAbstractViewPtr> views = selectedFrameViews();
    if (!item || views.isEmpty())
        return;
    // Every selected frame goes to the command; one without content is
    // left as it is.
    QList<KPLShapeRepresentationPtr> frames;
    for (const auto &view : views)
        if (auto frame =
                std::dynamic_pointer_cast<KPLShapeRepresentation>(representationOfView(view)))
            frames.append(frame);
    Error error;
    if (!VRNApplyAdjustRuleCmd::processWithAdjustRule(unsigned(item->tag()), frames, &error) &&
        !error.isNull())
        presentError(error);
}

// ---- Opening frames for content editing

bool DDVDocView::canOpenSelectedFrames() const
{
    const auto descriptor = selectionDescriptor();
    return descriptor &&
           !descriptor->selectedFrameViewsThatAllowToBeOpenedForContentEditing().isEmpty();
}

namespace {

// The selected frames open for their content (edit state option 8, whatever
// the other options say).
QList<KPXAbstractViewPtr> arrangementOpenFrameViews(const KPLDocViewSelectionDescriptor &descriptor)
{
    return descriptor.selectedFrameViewsPassingTest(
        [](const KPXAbstractViewPtr &view) { return (view->editStateOptions() & 8) != 0; });
}

} // namespace

// Uses the same list as closeFrameRepresentations, so the answer is yes exactly when that action
// has a view to close.
bool DDVDocView::canCloseSelectedFrames() const
{
    const auto descriptor = selectionDescriptor();
    return descriptor && !arrangementOpenFrameViews(*descriptor).isEmpty();
}

void DDVDocView::openFrameRepresentations(Object *)
{
    const auto descriptor = selectionDescriptor();
    if (!descriptor)
        return;
    // Being in the descriptor's list is not enough: the view must also be a KPLRepresentationView
    // and agree to open. One that refuses is skipped while the rest still open.
    for (const auto &view : descriptor->selectedFrameViewsThatAllowToBeOpenedForContentEditing())
        if (auto *frameView = dynamic_cast<KPLRepresentationView *>(view.get());
            frameView && frameView->shouldOpenForContentEditing())
            view->setEditState(KPXEditState::OpenPath);
}

void DDVDocView::closeFrameRepresentations(Object *)
{
    const auto descriptor = selectionDescriptor();
    if (!descriptor)
        return;
    // The list is complete before the first view closes, so closing one does not disturb the loop.
    for (const auto &view : arrangementOpenFrameViews(*descriptor))
        view->setEditState(KPXEditState::Closed);
}

// ---- Grouping

std::shared_ptr<KPLContentType> DDVDocView::groupContentType() const
{
    // A missing view, model or registry gives null, which callers read as grouping being
    // unavailable.
    const auto view = documentView();
    const auto model = view ? view->documentModel() : nullptr;
    const auto registry = model ? model->contentTypeRegistry() : nullptr;
    return registry ? registry->contentTypeForTypeIdentifier(KPLGroupContentType) : nullptr;
}

QList<KPXAbstractViewPtr> DDVDocView::selectedGroupViews() const
{
    const auto descriptor = selectionDescriptor();
    const auto type = groupContentType();
    QList<KPXAbstractViewPtr> groups;
    // The type must not be null further down: a content whose type fails the cast would compare
    // equal to a null type and pass for a group.
    if (!descriptor || !type)
        return groups;
    for (const auto &view : descriptor->selectedFrameViews()) {
        const auto frame =
            std::dynamic_pointer_cast<KPLShapeRepresentation>(representationOfView(view));
        const auto content = frame ? frame->contentRepresentation() : nullptr;
        if (content && content->content() &&
            std::dynamic_pointer_cast<KPLContentType>(content->content()->objectType()) == type)
            groups.append(view);
    }
    return groups;
}

// Frames group only inside a content representation that holds them (a
// page's layer or the inside of a group), all of them in the same one.
bool DDVDocView::canGroupSelectedItems() const
{
    const auto descriptor = selectionDescriptor();
    if (!descriptor || !groupContentType())
        return false;
    const auto views = descriptor->selectedFrameViewsWithIdenticalSuperview();
    // The size is tested first, as last() needs a list that is not empty. The last view's
    // superview speaks for all, since the list holds only views with the same one.
    return views.size() > 1 && contentRepresentationOfView(views.last()->superview());
}

// One group in a suitable superview is enough; ungroupSelectedItems passes over the others.
bool DDVDocView::canUngroupSelectedItems() const
{
    for (const auto &view : selectedGroupViews())
        if (contentRepresentationOfView(view->superview()))
            return true;
    return false;
}

void DDVDocView::groupSelectedItems(Object *)
{
    const auto descriptor = selectionDescriptor();
    const auto view = documentView();
    const auto model = view ? view->documentModel() : nullptr;
    const auto document =
        model ? std::dynamic_pointer_cast<VRNDocument>(model->baseDocument()) : nullptr;
    const auto type = groupContentType();
    if (!descriptor || !document || !type)
        return;
    const auto views = descriptor->selectedFrameViewsWithIdenticalSuperview();
    if (views.size() < 2)
        return;
    const auto container = contentRepresentationOfView(views.last()->superview());
    if (!container) {
        platform::log(QStringLiteral("superview is no representation view. Cannot group."));
        return;
    }
    QList<std::shared_ptr<KPLShapeRepresentation>> shapes;
    // Frames without a shape representation are left out and the rest go on to be grouped, whereas
    // the area operations turn down such a selection as a whole.
    for (const auto &frameView : views)
        if (auto shape =
                std::dynamic_pointer_cast<KPLShapeRepresentation>(representationOfView(frameView)))
            shapes.append(shape);
    // Without an undo manager nothing is grouped at all, as the grouping call takes one by
    // reference.
    if (const auto undo = document->undoManager()) {
        // The 0 stands where the area operations pass their number; it lies outside their range of
        // 2 to 6.
        KPLContentRepresentationControllerUndoables::groupSubRepresentations(
            *undo, document.get(), container, shapes, type, KPLFrameRepresentation::staticClass(),
            0, model);
        // The step is named as the command that made it.
        undo->setActionName(contextMenuString(QStringLiteral("DDVCTMGroup")));
    }
}

void DDVDocView::ungroupSelectedItems(Object *)
{
    const auto view = documentView();
    const auto model = view ? view->documentModel() : nullptr;
    const auto document =
        model ? std::dynamic_pointer_cast<VRNDocument>(model->baseDocument()) : nullptr;
    const auto undo = document ? document->undoManager() : nullptr;
    if (!undo)
        return;
    // The groups are collected before the loop, so taking one apart does not change the list being
    // walked. A group that has to be skipped does not stop the ones after it.
    for (const auto &group : selectedGroupViews()) {
        const auto container = contentRepresentationOfView(group->superview());
        const auto shape =
            std::dynamic_pointer_cast<KPLShapeRepresentation>(representationOfView(group));
        if (!container || !shape) {
            platform::log(QStringLiteral("superview is no representation view. Cannot ungroup."));
            continue;
        }
        KPLContentRepresentationControllerUndoables::ungroupRepresentation(*undo, document.get(),
                                                                           container, shape);
        undo->setActionName(contextMenuString(QStringLiteral("DDVCTMUngroup")));
    }
}

// ---- Validation

bool DDVDocView::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    // The first match decides, so the order of the tests counts where a name could fit two of
    // them, as with the CAG actions. Moving one step and moving all the way share a test in either
    // direction.
    const QString action = item.action();
    if (action == QLatin1String("orderSelectedItemsToFront:") ||
        action == QLatin1String("orderSelectedItemsStepwiseToFront:"))
        return canOrderSelectedItemsToFront();
    if (action == QLatin1String("orderSelectedItemsToBack:") ||
        action == QLatin1String("orderSelectedItemsStepwiseToBack:"))
        return canOrderSelectedItemsToBack();
    if (action == QLatin1String("groupSelectedItems:"))
        return canGroupSelectedItems();
    if (action == QLatin1String("ungroupSelectedItems:"))
        return canUngroupSelectedItems();
    if (action == QLatin1String("openFrameRepresentations:"))
        return canOpenSelectedFrames();
    if (action == QLatin1String("closeFrameRepresentations:"))
        return canCloseSelectedFrames();
    if (action == QLatin1String("applyAdjustRule:"))
        return canApplyAdjustRule(unsigned(item.tag()));
    if (action == QLatin1String("editShapeParameters:"))
        return canEditShapeParameters();
    if (action == QLatin1String("convertShapeToEditablePath:"))
        return canConvertShapeToEditablePath();
    if (action == QLatin1String("connectVectorPath:"))
        return canConnectVectorPath();
    if (action == QLatin1String("openVectorPath:"))
        return canOpenVectorPath();
    if (action == QLatin1String("closeVectorPath:"))
        return canCloseVectorPath();
    if (action == QLatin1String("reverseVectorPath:"))
        return canReverseVectorPath();
    // Has to come before the next test: CAGJoinShapesToGroup: starts with CAG as well and would
    // otherwise be judged by canApplyAreaOperation, which does not ask for an empty frame.
    if (action == QLatin1String("groupFramesWithCAGOperation:") ||
        (action.startsWith(QLatin1String("CAG")) && action.endsWith(QLatin1String("ToGroup:"))))
        return canApplyAreaOperationToGroup();
    // Takes the remaining CAG actions by prefix, so CAGJoinShapes: and its four siblings need no
    // lines of their own.
    if (action == QLatin1String("applyCAGOperation:") || action.startsWith(QLatin1String("CAG")))
        return canApplyAreaOperation();
    if (action == QLatin1String("convertSelectedTextFramesToVector:") ||
        action == QLatin1String("convertSelectedTextFramesToGroupedSingleVectorShapes:"))
        return canSelectedTextFramesConvertToVector();
    if (action == QLatin1String("createAliasFromSelectedItems:"))
        return canCreateAliasFromSelectedItems();
    if (action == QLatin1String("convertAliasToCopy:"))
        return canConvertAliasToCopy();
    if (action == QLatin1String("duplicateSelectedItems:"))
        return canDuplicateSelectedItems();
    if (action == QLatin1String("duplicateSelectedItemsWithOffset:"))
        return canDuplicateSelectedItemsWithOffset();
    if (action == QLatin1String("duplicateSelectedItemsWithRowsAndColumns:"))
        return canDuplicateSelectedItemsWithRowsAndColumns();
    if (action == QLatin1String("duplicateSelectedItemsWithRotation:"))
        return canDuplicateSelectedItemsWithRotation();
    if (action == QLatin1String("linkBackEditRequest:"))
        return validateLinkBackEditRequest(item);
    // Names not matched above are left to the base class, so a new action with a condition of its
    // own needs a test before this line.
    return VRNSorvinaDocumentView::validateUserInterfaceItem(item);
}
