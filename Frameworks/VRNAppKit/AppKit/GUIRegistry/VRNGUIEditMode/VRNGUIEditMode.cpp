/*
 * Turns tools into elements that a key press can set off, and carries out that key press on the
 * edit-mode stack. An element keeps only the identifier pair of its tool; the mode itself is
 * looked up in the shared edit-mode manager when the element acts. The element manager here is
 * also that edit-mode manager's tool box, so it receives tools to add and identifier pairs to
 * remove, and hands typed keys on to the GUI registry. The function at the end links these shared
 * objects and has to run before tools can reach the element list this way.
 */
#include "AppKit/GUIRegistry/VRNGUIEditMode/VRNGUIEditMode.h"
#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"

#include "AppKit/GUIRegistry/VRNGUIContextMenu/VRNGUIContextMenu.h"
#include "AppKit/GUIRegistry/VRNGUIMenuEntry/VRNGUIMenuEntry.h"
#include "AppKit/GUIRegistry/VRNGUIPreferencePanel/VRNGUIPreferencePanel.h"
#include "AppKit/GUIRegistry/VRNGUIPreferencePanel/VRNGUIPreferencePanelManager.h"
#include "AppKit/GUIRegistry/VRNGUIRegistry/VRNGUIRegistry.h"
#include "AppKit/GUIRegistry/VRNGUIToolbar/VRNGUIToolbar.h"
#include "Runtime/Exception.h"
#include "Runtime/SharedInstance.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNGUIEditModeElement, [](Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(VRNGUIEditModeManager, [](Class &c) { c.setVersion(1); })

std::shared_ptr<VRNGUIEditModeElement>
VRNGUIEditModeElement::GUIElementForTool(const VRNEditModePtr &tool)
{
    if (!tool || !tool->isTool())
        throw Exception(QStringLiteral("Cannot create GUI element"),
                        QStringLiteral("You can only create GUI element for tools. Specified edit "
                                       "mode is not a tool."));
    // The element holds no reference to the tool, so title, tool tip and key are a snapshot: a
    // later change to the tool does not reach an element already made.
    auto element = create<VRNGUIEditModeElement>();
    element->setText(tool->title());
    element->setToolTip(tool->toolTip());
    element->m_editModeIdentifier = tool->identifier();
    element->m_editModeSubIdentifier = tool->subIdentifier();
    // Without a key the element's key equivalent stays null, which the manager's key lookup skips;
    // the mask is set only along with a key.
    if (!tool->keyEquivalent().isEmpty()) {
        element->setKeyEquivalent(tool->keyEquivalent());
        element->setKeyEquivalentModifierMask(tool->keyEquivalentModifierMask());
    }
    return element;
}

QList<VRNGUIElementPtr> VRNGUIEditModeElement::arrayOfGUIElementsForTool(const VRNEditModePtr &tool)
{
    if (!tool || !tool->isTool())
        throw Exception(QStringLiteral("specified edit mode is not a tool"),
                        QStringLiteral("cannot create array of tools"));
    QList<VRNGUIElementPtr> elements;
    // A tool with children gets no element of its own, only its direct children do. Children that
    // are null or not tools are skipped here because GUIElementForTool would throw on them, so the
    // result can be an empty list.
    if (tool->hasChildren()) {
        for (const auto &child : tool->childrenArray())
            if (child && child->isTool())
                elements.append(GUIElementForTool(child));
    } else {
        elements.append(GUIElementForTool(tool));
    }
    return elements;
}

void VRNGUIEditModeElement::elementAction(Object *)
{
    auto manager = VRNEditModeManager::sharedEditModeManager();
    if (!manager)
        return;
    // Looked up at the moment of the key press; when the manager has no mode for the pair, the
    // action does nothing.
    const auto mode =
        manager->editModeWithIdentifier(m_editModeIdentifier, m_editModeSubIdentifier);
    if (!mode)
        return;
    // A tool already on the stack (picked before the one now on top): the
    // modes above it go, so that it is active again.
    if (manager->editModeStack().contains(mode)) {
        // With the stack A, B, C and A picked, C and then B are popped and A is active without
        // being pushed twice. A failed pop ends the loop, and a mode that is already on top pops
        // nothing.
        while (manager->activeEditMode() != mode && manager->popEditModeFromStack()) {
        }
        return;
    }
    // A tool picked while another picked tool is active takes its place
    // rather than stacking on it; modes pushed by other modes stay.
    if (mode->isTool() && !mode->isBaseTool()) {
        // With the stack S, A and B picked, where A is a plain tool, A is popped and B is pushed,
        // giving S, B. The active mode is read again after each pop, so several plain tools in a
        // row all go. The loop stops at a base tool, at a mode that is not a tool or carries
        // PushedByMode, and at the last entry, so the stack is never emptied here.
        for (auto active = manager->activeEditMode();
             active && active->isTool() && !active->isBaseTool() &&
             !active->checkEditModeFlag(VRNEditModeFlag::PushedByMode) &&
             manager->editModeStack().size() > 1;
             active = manager->activeEditMode())
            if (!manager->popEditModeFromStack())
                break;
    }
    manager->pushEditModeToStack(mode, nullptr);
}

QString VRNGUIEditModeElement::description() const
{
    return QStringLiteral("%1, Identifier: %2, SubIdentifier: %3")
        .arg(VRNGUIElement::description(), m_editModeIdentifier, m_editModeSubIdentifier);
}

const std::shared_ptr<VRNGUIEditModeManager> &VRNGUIEditModeManager::sharedGUIEditModeManager()
{
    return platform::sharedInstance<VRNGUIEditModeManager>();
}

void VRNGUIEditModeManager::removeElementsWithEditModeIdentifier(const QString &identifier,
                                                                 const QString &subIdentifier)
{
    // The loop runs over the manager's own list, which removeElement changes, so it has to return
    // right after the removal and cannot go on to further matches.
    for (const auto &element : elements()) {
        auto *tool = dynamic_cast<VRNGUIEditModeElement *>(element.get());
        if (!tool || tool->editModeIdentifier() != identifier)
            continue;
        const QString sub = tool->editModeSubIdentifier();
        const bool matches = (sub.isEmpty() && subIdentifier.isEmpty()) ||
                             (!sub.isEmpty() && !subIdentifier.isEmpty() && sub == subIdentifier);
        if (matches) {
            removeElement(element);
            return;
        }
    }
}

void VRNGUIEditModeManager::addElementsForTool(const VRNEditModePtr &tool)
{
    // Checked first because arrayOfGUIElementsForTool throws for a null mode or one that is not a
    // tool; here such a mode is ignored.
    if (tool && tool->isTool())
        addElementsFromArray(VRNGUIEditModeElement::arrayOfGUIElementsForTool(tool));
}

bool VRNGUIEditModeManager::doActionForGUIElementWithKeyEquivalent(const QString &key, quint64 mask)
{
    return VRNGUIRegistry::sharedGUIRegistry()->doActionForGUIElementWithKeyEquivalent(key, mask);
}

namespace VRNAppKit {

void registerStandardGUIEntryTypes()
{
    auto registry = VRNGUIRegistry::sharedGUIRegistry();
    auto toolbar = VRNGUIToolbarManager::sharedGUIToolbarManager();
    toolbar->setStandardIdentifiers({QStringLiteral("NSToolbarSeparatorItem"),
                                     QStringLiteral("NSToolbarSpaceItem"),
                                     QStringLiteral("NSToolbarFlexibleSpaceItem"),
                                     QStringLiteral("NSToolbarCustomizeToolbarItem")});
    registry->registerEntryTypeWithIdentifier(VRNDocumentToolbarItems, toolbar);
    registry->registerEntryTypeWithIdentifier(
        VRNDocumentContextMenuItems, VRNGUIContextMenuManager::sharedGUIContextMenuManager());
    registry->registerEntryTypeWithIdentifier(VRNDocumentMenuEntrys,
                                              VRNGUIMenuEntryManager::sharedGUIMenuEntryManager());
    registry->registerEntryTypeWithIdentifier(VRNSorvinaEditModes,
                                              VRNGUIEditModeManager::sharedGUIEditModeManager());
    registry->registerEntryTypeWithIdentifier(
        VRNSorvinaPreferencePanels,
        VRNGUIPreferencePanelManager::sharedGUIPreferencePanelManager());
    // The same shared instance is registered for VRNSorvinaEditModes above, so elements made for
    // tools added through the tool box land in the manager the registry was given.
    VRNEditModeManager::setToolBox(VRNGUIEditModeManager::sharedGUIEditModeManager());
}

} // namespace VRNAppKit
