/*
 * Sets up the layout view's edit modes in the shared manager and decides which modes the view
 * accepts. One table holds class names and roles: the names are used to make the modes, and the
 * roles to mark them before they are added. A separate list of identifiers is filled in the same
 * step, and validateEditMode answers from it, so it refuses every mode until initializeEditModes
 * has run.
 */
#include "DDVDocView.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "Application/VRNSorvinaAppDelegate/VRNSorvinaAppDelegate.h"

using namespace platform;

QStringList DDVDocViewSupportedIdentifiers;

namespace {

enum class Role { BaseTool, Tool, EditMode };

struct ModeEntry
{
    const char *className;
    Role role;
};

// In the order the tool box lists them. Every class here must exist: one
// that cannot be made fails the plug-in's loading, naming it.
const ModeEntry LayoutViewModes[] = {
    {"DDVSelectTool", Role::BaseTool},
    {"DDVVectorPathEditTool", Role::BaseTool},
    {"DDVRotationTool", Role::Tool},
    {"DDVLineCreationTool", Role::BaseTool},
    {"DDVVectorCreationTool", Role::BaseTool},
    {"DDVTextCreationTool", Role::BaseTool},
    {"DDVImageCreationTool", Role::BaseTool},
    {"DDVHandTool", Role::Tool},
    {"DDVMagnifierTool", Role::Tool},
    {"DDVEmptyShapeCreationTool", Role::BaseTool},
    {"VRNScaleTool", Role::Tool},
    {"VRNShearTool", Role::Tool},
    {"DDVTextEditMode", Role::EditMode},
    {"DDVHorHelplineCreationEditMode", Role::EditMode},
    {"DDVVerHelplineCreationEditMode", Role::EditMode},
};

} // namespace

QStringList DDVDocView::editModeClassNames()
{
    QStringList names;
    for (const ModeEntry &entry : LayoutViewModes)
        names.append(QString::fromLatin1(entry.className));
    return names;
}

void DDVDocView::initializeEditModes()
{
    // Document windows opened at launch find the view's toolbar items.
    registerGUIElements();
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto modes = VRNSorvinaAppDelegate::editModesOfClasses(editModeClassNames());
    // The index pairs a mode with its row in the table, so the modes must come back in the order
    // of the names with none left out. A gap would give every later mode the wrong role.
    for (qsizetype i = 0; i < modes.size(); ++i) {
        const Role role = LayoutViewModes[i].role;
        // Entries with Role::EditMode, such as text editing, get neither mark.
        if (role == Role::BaseTool)
            modes[i]->setIsBaseTool(true);
        else if (role == Role::Tool)
            modes[i]->setIsTool(true);
        manager->addEditMode(modes[i]);
    }
    // Kept by hand and not derived from the table, since identifiers differ from class names:
    // VRNScaleTool stands beside DDVScaleToolIdentifier. A new tool needs an entry in both places.
    // The guide modes that the rulers push are not listed.
    DDVDocViewSupportedIdentifiers = {
        QStringLiteral("DDVSelectToolIdentifier"),
        QStringLiteral("DDVVectorPathEditToolIdentifier"),
        QStringLiteral("DDVRotationToolIdentifier"),
        QStringLiteral("DDVLineCreationToolGroupIdentifier"),
        QStringLiteral("DDVVectorCreationToolIdentifier"),
        QStringLiteral("DDVTextCreationToolIdentifier"),
        QStringLiteral("DDVImageCreationToolIdentifier"),
        QStringLiteral("DDVHandToolIdentifier"),
        QStringLiteral("DDVMagnifierToolIdentifier"),
        QStringLiteral("DDVSingleLineCreationToolIdentifier"),
        QStringLiteral("DDVEmptyShapeCreationToolIdentifier"),
        QStringLiteral("DDVScaleToolIdentifier"),
        QStringLiteral("DDVShearToolIdentifier"),
    };
    // The lookup has to follow the loop, because the select tool is known to the manager only once
    // it has been added.
    if (const auto select =
            manager->editModeWithIdentifier(QStringLiteral("DDVSelectToolIdentifier")))
        manager->registerDefaultTool(select);
    manager->processChanges();
}

bool DDVDocView::validateEditMode(VRNEditMode &mode)
{
    return DDVDocViewSupportedIdentifiers.contains(mode.identifier());
}
