#include "DDVDocView.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"

using namespace platform;

QStringList DDVDocViewSupportedIdentifiers;

namespace {

enum class Role { BaseTool, Tool, EditMode };

struct ModeEntry
{
    const char *className;
    Role role;
};

// In the order the tool box lists them.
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

void DDVDocView::initializeEditModes()
{
    // Document windows opened at launch find the view's toolbar items.
    registerGUIElements();
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    for (const ModeEntry &entry : LayoutViewModes) {
        const Class *cls = Class::named(QString::fromLatin1(entry.className));
        const auto mode =
            std::dynamic_pointer_cast<VRNEditMode>(cls ? cls->createInstance() : nullptr);
        if (!mode)
            continue; // that tool is not part of this build
        if (entry.role == Role::BaseTool)
            mode->setIsBaseTool(true);
        else if (entry.role == Role::Tool)
            mode->setIsTool(true);
        manager->addEditMode(mode);
    }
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
    if (const auto select =
            manager->editModeWithIdentifier(QStringLiteral("DDVSelectToolIdentifier")))
        manager->registerDefaultTool(select);
    manager->processChanges();
}

bool DDVDocView::validateEditMode(VRNEditMode &mode)
{
    return DDVDocViewSupportedIdentifiers.contains(mode.identifier());
}
