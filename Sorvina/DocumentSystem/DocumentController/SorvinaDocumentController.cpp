/*
 * Defines the document controller's class, gives access to its single shared instance and builds
 * the default toolbar list. The list starts with the base class's answer for the document and ends
 * with the fixed identifiers.
 */
#include "SorvinaDocumentController.h"

#include "Interface/Toolbar.h"
#include "Runtime/SharedInstance.h"

PLATFORM_DEFINE_CLASS(SorvinaDocumentController, [](platform::Class &c) { c.setVersion(1); })

SorvinaDocumentController::SorvinaDocumentController() = default;
SorvinaDocumentController::~SorvinaDocumentController() = default;

std::shared_ptr<SorvinaDocumentController> SorvinaDocumentController::makeShared()
{
    return platform::sharedInstance<SorvinaDocumentController>();
}

QStringList SorvinaDocumentController::fixedToolbarItemIdentifiers()
{
    // The order is part of the result, and the plain space occurs twice, so the list must not be
    // reduced to unique names.
    return {QStringLiteral("DDVViewShowGridTool"),
            QStringLiteral("DDVViewShowFrameGuidesTool"),
            QStringLiteral("DDVViewShowPageGuidesTool"),
            platform::ToolbarSpaceItemIdentifier,
            QStringLiteral("DDVCTMContextMenuGroupItems"),
            QStringLiteral("DDVCTMContextMenuUngroupItems"),
            platform::ToolbarSpaceItemIdentifier,
            QStringLiteral("DDVCTMBringToFront"),
            QStringLiteral("DDVCTMBringStepwiseToFront"),
            QStringLiteral("DDVCTMSendStepwiseToBack"),
            QStringLiteral("DDVCTMSendToBack"),
            platform::ToolbarFlexibleSpaceItemIdentifier,
            QStringLiteral("VRNGUIElementToggleInspectorVisibility")};
}

QStringList SorvinaDocumentController::defaultToolbarItemIdentifiersForDocument(
    VRNDocument &document, const platform::ObjectPtr &toolbar)
{
    QStringList items =
        VRNSorvinaDocumentController::defaultToolbarItemIdentifiersForDocument(document, toolbar);
    // The space only parts two groups. Two items from the base class give 2 + 1 + 13 = 16 entries;
    // none give just the 13 fixed ones, without a leading gap.
    if (!items.isEmpty())
        items.append(platform::ToolbarSpaceItemIdentifier);
    return items + fixedToolbarItemIdentifiers();
}
