/*
 * Keeps the layout view's context menu as one constant table and turns it into menu elements. A
 * single pass over the table builds an element per row, with localized title and tooltip, and
 * hands top-level elements to the shared menu manager and the others to their submenu. A local
 * hash of the submenus met so far links children to parents, so the order of the rows matters.
 * When a menu is asked for, the base class supplies it and the view only holds on to the result.
 */
#include "DDVDocView.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "AppKit/GUIRegistry/VRNGUIContextMenu/VRNGUIContextMenu.h"

#include "Interface/Event.h"
#include "Interface/Menu.h"

using namespace platform;

namespace {

// One row is a separator, a submenu or a command, told apart by which pointers are null. The
// identifier is looked at first: a separator has no action either, yet it doesn't count as a
// submenu. The strings are literals, turned into QString only on registration.
struct ContextMenuRow
{
    const char *parent;     // null: top level
    const char *identifier; // null: a separator
    // Set on every row, separators included, because a separator has to be sorted into its place
    // like any other entry.
    const char *group;
    // Position within the group, counted from 0 in each menu. Separators use up a number too: in
    // the zoom menu Zoom Out has 1, the separator 2 and Zoom to Selection 3, which puts the line
    // between them.
    long long number;
    // Read twice, once as it stands for the title and once with "ToolTip" added. It can't be
    // derived from the identifier: "DDVCTMImportAndPlace", for one, takes its title from
    // "DDVCTMPasteInPlace". Null for separators, where it isn't read.
    const char *titleKey;
    // Must be spelt like the registered action, trailing colon included.
    // "duplicateSelectedItems:", for example, is the string that addDuplicationActions registers.
    const char *action; // null: a submenu
    // Tells apart rows that send the same action, such as the five that send "applyCAGOperation:"
    // with 2 to 6. The tags don't follow the display order: intersect is shown at 2 with tag 5,
    // subtract at 3 with tag 4. Moving a row means changing its number, not its tag.
    long tag;
};

// Every entry of the layout view's context menu, parents before their
// children. The registry sorts each menu by group identifier, then number.
const ContextMenuRow ContextMenuRows[] = {
    {nullptr, "DDVCutItem", "DDVCutCopyPasteGroup", 0, "DDVCTMCut", "cut:", 0},
    {nullptr, "DDVCopyItem", "DDVCutCopyPasteGroup", 1, "DDVCTMCopy", "copy:", 0},
    {nullptr, "DDVPasteItem", "DDVCutCopyPasteGroup", 2, "DDVCTMPaste", "paste:", 0},
    {nullptr, "DDVCTMOpenFrame", "DDVCTMOpenCloseItemsGroup", 0, "DDVCTMOpenFrame",
     "openFrameRepresentations:", 0},
    {nullptr, "DDVCTMCloseFrame", "DDVCTMOpenCloseItemsGroup", 1, "DDVCTMCloseFrame",
     "closeFrameRepresentations:", 0},
    {nullptr, "DDVCTMEditFrameMask", "DDVCTMOpenCloseItemsGroup", 2, "DDVCTMEditFrameMask",
     "editFrameMask:", 0},
    {nullptr, "DDVCTMContextMenuGroupItems", "DDVCTMGroupingItemsGroup", 0, "DDVCTMGroup",
     "groupSelectedItems:", 0},
    {nullptr, "DDVCTMContextMenuUngroupItems", "DDVCTMGroupingItemsGroup", 1, "DDVCTMUngroup",
     "ungroupSelectedItems:", 0},
    {nullptr, "DDVCTMFrameOrderingMenu", "DDVCTMEditFrameOrderingGroup", 0, "DDVCTMFrameOrdering",
     nullptr, 0},
    {nullptr, "DDVZoomMenu", "DDVZoomMenuGroup", 0, "DDVCTMZoom", nullptr, 0},
    {nullptr, "DDVViewMenu", "DDVViewMenuGroup", 0, "DDVCTMView", nullptr, 0},
    {nullptr, "DDVCTMShapeMenu", "DDVCTMShapeMenuGroup", 0, "DDVCTMShape", nullptr, 0},
    {nullptr, "DDVCTMVectorPathMenu", "DDVCTMVectorPathMenuGroup", 0, "DDVCTMVectorPath", nullptr,
     0},
    {nullptr, "DDVCTMAdjustContentMenu", "DDVCTMAdjustContentFrameGroup", 0, "DDVCTMAdjustMenu",
     nullptr, 0},
    {nullptr, "DDVCTMConvertTextToVector", "DDVCTMConvertTextToVectorGroup", 0,
     "DDVCTMConvertTextToVector", "convertSelectedTextFramesToVector:", 0},
    {nullptr, "DDVCTMConvertTextToSingleVectorShapes", "DDVCTMConvertTextToVectorGroup", 1,
     "DDVCTMConvertTextToSingleVectorShapes",
     "convertSelectedTextFramesToGroupedSingleVectorShapes:", 0},
    {nullptr, "DDVCTMCreateAliasFromSelectedItems", "DDVCTMDuplicateSelectedItemsGroup", 0,
     "DDVCTMCreateAlias", "createAliasFromSelectedItems:", 0},
    {nullptr, "DDVCTMConvertAliasToCopy", "DDVCTMDuplicateSelectedItemsGroup", 1,
     "DDVCTMConvertAliasToCopy", "convertAliasToCopy:", 0},
    {nullptr, "DDVCTMDuplicateSelectedItems", "DDVCTMDuplicateSelectedItemsGroup", 2,
     "DDVCTMDuplicate", "duplicateSelectedItems:", 0},
    {nullptr, "DDVCTMDuplicateSelectedItemsWithOffset", "DDVCTMDuplicateSelectedItemsGroup", 3,
     "DDVCTMDuplicateWithOffset", "duplicateSelectedItemsWithOffset:", 0},
    {nullptr, "DDVCTMDuplicateSelectedItemsWithRowsAndColumns", "DDVCTMDuplicateSelectedItemsGroup",
     4, "DDVCTMDuplicateWithRowsAndColumns", "duplicateSelectedItemsWithRowsAndColumns:", 0},
    {nullptr, "DDVCTMLinkBackEdit", "DDVCTMLinkBackEditGroup", 0, "DDVCTMLinkBackEdit",
     "linkBackEditRequest:", 0},
    {nullptr, "DDVCTMImportAndPlace", "DDVCTMImportAndPlaceGroup", 0, "DDVCTMPasteInPlace",
     "importAndPlace:", 0},

    {"DDVCTMFrameOrderingMenu", "DDVCTMBringToFront", "DDVCTMEditFrameOrderingGroup", 0,
     "DDVCTMFOBringToFront", "orderSelectedItemsToFront:", 0},
    {"DDVCTMFrameOrderingMenu", "DDVCTMBringStepwiseToFront", "DDVCTMEditFrameOrderingGroup", 1,
     "DDVCTMFOBringSToFront", "orderSelectedItemsStepwiseToFront:", 0},
    {"DDVCTMFrameOrderingMenu", "DDVCTMSendStepwiseToBack", "DDVCTMEditFrameOrderingGroup", 2,
     "DDVCTMFOBringSToBack", "orderSelectedItemsStepwiseToBack:", 0},
    {"DDVCTMFrameOrderingMenu", "DDVCTMSendToBack", "DDVCTMEditFrameOrderingGroup", 3,
     "DDVCTMFOSendToBack", "orderSelectedItemsToBack:", 0},

    {"DDVZoomMenu", "DDVZoomIn", "DDVZoomMenuGroup", 0, "DDVCTMZoomIn", "zoomIn:", 0},
    {"DDVZoomMenu", "DDVZoomOut", "DDVZoomMenuGroup", 1, "DDVCTMZoomOut", "zoomOut:", 0},
    {"DDVZoomMenu", nullptr, "DDVZoomMenuGroup", 2, nullptr, nullptr, 0},
    {"DDVZoomMenu", "DDVZoomToSelection", "DDVZoomMenuGroup", 3, "DDVCTMZoomToSelection",
     "zoomToSelection:", 0},
    {"DDVZoomMenu", "DDVZoomSizeToFit", "DDVZoomMenuGroup", 4, "DDVCTMZoomSizeToFit",
     "zoomSizeToFit:", 0},
    {"DDVZoomMenu", "DDVZoomSizeToFitPageContainers", "DDVZoomMenuGroup", 5,
     "DDVCTMZoomSizeToFitPageContainers", "zoomToFitPageContainers:", 0},
    {"DDVZoomMenu", "DDVZoomSizeToFitSheet", "DDVZoomMenuGroup", 6, "DDVCTMZoomSizeToFitSheet",
     "zoomToFitSheet:", 0},
    {"DDVZoomMenu", "DDVZoomFullSize", "DDVZoomMenuGroup", 7, "DDVCTMZoomFullSize",
     "zoomFullSize:", 0},

    {"DDVViewMenu", "DDVViewShowGrid", "DDVViewMenuGroup", 0, "DDVCTMViewShowGrid",
     "toggleHelplineGridVisibility:", 0},
    {"DDVViewMenu", "DDVViewShowFrameGuides", "DDVViewMenuGroup", 1, "DDVCTMViewShowFrameGuides",
     "toggleFrameHelplineVisibility:", 0},
    {"DDVViewMenu", "DDVViewShowSmartGuides", "DDVViewMenuGroup", 1, "DDVCTMViewShowSmartGuides",
     "toggleSmartGuides:", 0},
    {"DDVViewMenu", "DDVViewShowPageGuides", "DDVViewMenuGroup", 2, "DDVCTMViewShowPageGuides",
     "toggleHelplineVisibility:", 0},

    {"DDVCTMShapeMenu", "DDVCTMEditShapeParameter", "DDVCTMEditShapeParameterGroup", 0,
     "DDVEditShapeParameter", "editShapeParameters:", 0},
    {"DDVCTMShapeMenu", "DDVCTMConvertToEditablePath", "DDVCTMEditShapeParameterGroup", 1,
     "DDVCTMConvertToEditablePath", "convertShapeToEditablePath:", 0},
    {"DDVCTMShapeMenu", "DDVCTMCAGCombineOperation", "DDVCTMShapeCAGGroup", 0,
     "DDVCTMCAGCombineOperation", "applyCAGOperation:", 2},
    {"DDVCTMShapeMenu", "DDVCTMCAGAddOperation", "DDVCTMShapeCAGGroup", 1, "DDVCTMCAGAddOperation",
     "applyCAGOperation:", 3},
    {"DDVCTMShapeMenu", "DDVCTMCAGIntersectOperation", "DDVCTMShapeCAGGroup", 2,
     "DDVCTMCAGIntersectOperation", "applyCAGOperation:", 5},
    {"DDVCTMShapeMenu", "DDVCTMCAGSubtractOperation", "DDVCTMShapeCAGGroup", 3,
     "DDVCTMCAGSubtractOperation", "applyCAGOperation:", 4},
    {"DDVCTMShapeMenu", "DDVCTMCAGXOROperation", "DDVCTMShapeCAGGroup", 4, "DDVCTMCAGXorOperation",
     "applyCAGOperation:", 6},
    {"DDVCTMShapeMenu", "DDVCTMCAGCombineOperationG", "DDVCTMShapeGroupingCAGGroup", 0,
     "DDVCTMCAGCombineOperationG", "groupFramesWithCAGOperation:", 2},
    {"DDVCTMShapeMenu", "DDVCTMCAGAddOperationG", "DDVCTMShapeGroupingCAGGroup", 1,
     "DDVCTMCAGAddOperationG", "groupFramesWithCAGOperation:", 3},
    {"DDVCTMShapeMenu", "DDVCTMCAGIntersectOperationG", "DDVCTMShapeGroupingCAGGroup", 2,
     "DDVCTMCAGIntersectOperationG", "groupFramesWithCAGOperation:", 5},
    {"DDVCTMShapeMenu", "DDVCTMCAGSubtractOperationG", "DDVCTMShapeGroupingCAGGroup", 3,
     "DDVCTMCAGSubtractOperationG", "groupFramesWithCAGOperation:", 4},
    {"DDVCTMShapeMenu", "DDVCTMCAGXOROperationG", "DDVCTMShapeGroupingCAGGroup", 4,
     "DDVCTMCAGXorOperationG", "groupFramesWithCAGOperation:", 6},

    {"DDVCTMVectorPathMenu", "DDVCTMConnectPath", "DDVCTMVectorPathOperationsGroup", 0,
     "DDVCTMConnectPath", "connectVectorPath:", 0},
    {"DDVCTMVectorPathMenu", "DDVCTMOpenPath", "DDVCTMVectorPathOperationsGroup", 0,
     "DDVCTMOpenPath", "openVectorPath:", 0},
    {"DDVCTMVectorPathMenu", "DDVCTMClosePath", "DDVCTMVectorPathOperationsGroup", 0,
     "DDVCTMClosePath", "closeVectorPath:", 0},
    {"DDVCTMVectorPathMenu", "DDVCTMReversePath", "DDVCTMVectorPathOperationsGroup", 1,
     "DDVCTMReversePath", "reverseVectorPath:", 0},

    {"DDVCTMAdjustContentMenu", "DDVCTMAjustFrameToContent", "DDVCTMAdjustContentFrameGroup", 0,
     "DDVCTMAdjustFrameToContentSize", "applyAdjustRule:", 1},
    {"DDVCTMAdjustContentMenu", "DDVCTMAjustFrameToOriginalContent",
     "DDVCTMAdjustContentFrameGroup", 1, "DDVCTMAdjustFrameToOriginalSize", "applyAdjustRule:", 3},
    {"DDVCTMAdjustContentMenu", nullptr, "DDVCTMAdjustContentFrameGroup", 2, nullptr, nullptr, 0},
    {"DDVCTMAdjustContentMenu", "DDVCTMAdjustContentToFrame", "DDVCTMAdjustContentFrameGroup", 3,
     "DDVCTMAdjustContentToFrameSize", "applyAdjustRule:", 2},
    {"DDVCTMAdjustContentMenu", "DDVCTMAdjustContentProportionalToFrame",
     "DDVCTMAdjustContentFrameGroup", 4, "DDVCTMAdjustContentProportionalToFrameSize",
     "applyAdjustRule:", 5},
    {"DDVCTMAdjustContentMenu", "DDVCTMAdjustContentSizeToFit", "DDVCTMAdjustContentFrameGroup", 5,
     "DDVCTMAdjustContentSizeToFit", "applyAdjustRule:", 7},
    {"DDVCTMAdjustContentMenu", "DDVCTMAdjustContentToOriginalSize",
     "DDVCTMAdjustContentFrameGroup", 6, "DDVCTMAdjustContentToOriginalSize",
     "applyAdjustRule:", 4},
};

// Titles and tooltips both pass through here, so the two are looked up under the same
// "ContextMenu" name.
QString contextMenuText(const QString &key)
{
    return ddvLocalizedString(key, QStringLiteral("ContextMenu"), QString());
}

} // namespace

// Works in one pass with no second look at earlier rows, so a child can be attached only when its
// parent's row has already gone by. A new submenu row therefore has to stand above its entries in
// the table.
void DDVDocView::registerContextMenuElements()
{
    const auto &manager = VRNGUIContextMenuManager::sharedGUIContextMenuManager();
    const QStringList editors = {QStringLiteral("DDVDocView")};
    // Submenu elements built so far, by identifier. The row "DDVZoomMenu" puts its element here,
    // and "DDVZoomIn" finds it further down by its parent string. Commands and separators are not
    // entered, so they can't serve as parents.
    QHash<QString, std::shared_ptr<VRNGUIContextMenuElement>> submenus;
    for (const ContextMenuRow &row : ContextMenuRows) {
        const QString group = QString::fromLatin1(row.group);
        std::shared_ptr<VRNGUIContextMenuElement> element;
        // Tested before the action, since a separator's action is null as well and it would
        // otherwise be entered as a submenu. Group and number are passed at creation; there is no
        // title or identifier to set.
        if (!row.identifier) {
            element = VRNGUIContextMenuElement::contextMenuSeparatorElementWithGroupIdentifier(
                group, row.number);
        } else {
            const QString identifier = QString::fromLatin1(row.identifier);
            const QString titleKey = QString::fromLatin1(row.titleKey);
            element = VRNGUIContextMenuElement::contextMenuElementWithIdentifier(identifier);
            element->setText(contextMenuText(titleKey));
            // The key is extended before the lookup: "DDVCTMCut" gives the title and
            // "DDVCTMCutToolTip" the tooltip. A new row thus needs two strings.
            element->setToolTip(contextMenuText(titleKey + QStringLiteral("ToolTip")));
            element->setGroupIdentifier(group);
            element->setDisplayGroupNumber(row.number);
            // A row without an action becomes a submenu and is remembered for its children. It is
            // still attached below like any other element, so a submenu could itself name a
            // parent, although those in the table are all top level.
            if (row.action)
                element->setAction(QString::fromLatin1(row.action));
            else
                submenus.insert(identifier, element);
            // Zero stands for "no tag", and the element then keeps whatever tag it was created
            // with. An action that tells its rows apart by tag should therefore use values other
            // than 0.
            if (row.tag)
                element->setTag(row.tag);
        }
        // Placed after the branch so that separators are tied to this view's class as well as
        // entries with a title.
        element->setEditorClasses(editors);
        if (row.parent) {
            // For an identifier that isn't in the hash, value() returns a null pointer and the row
            // is left out altogether; it doesn't move up to the top level. The parent string has
            // to match the submenu's identifier exactly.
            if (const auto parent = submenus.value(QString::fromLatin1(row.parent)))
                parent->addElement(element);
        } else {
            // Only top-level elements are given to the manager directly. The others are reached
            // through the submenu they were added to.
            manager->addElement(element);
        }
    }
}

// The view holds one menu at a time: the next call replaces the reference, and the earlier menu is
// then no longer kept by the view.
std::shared_ptr<Menu> DDVDocView::menuForEvent(const Event &event)
{
    // The registry leaves out entries that cannot be used now and submenus
    // left empty. The menu stays referenced while it shows: the pop-up
    // outlives this call.
    m_contextMenu = VRNSorvinaDocumentView::menuForEvent(event);
    return m_contextMenu;
}
