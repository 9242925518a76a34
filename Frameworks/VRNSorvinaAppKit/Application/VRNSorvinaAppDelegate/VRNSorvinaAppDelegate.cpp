#include "VRNSorvinaAppDelegate.h"

#include "EditModes/VRNSorvinaEditModeManager/VRNSorvinaEditModeManager.h"
#include "Managers/VRNDocumentTemplateManager/VRNDocumentTemplateManager.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"

#include "Documents/DocumentController.h"
#include "Foundation/UserDefaults.h"
#include "Runtime/Log.h"

PLATFORM_DEFINE_CLASS(VRNSorvinaAppDelegate, [](platform::Class &c) { c.setVersion(1); })

VRNSorvinaAppDelegate::VRNSorvinaAppDelegate() = default;
VRNSorvinaAppDelegate::~VRNSorvinaAppDelegate() = default;

void VRNSorvinaAppDelegate::init()
{
    m_status = 0;
    Object::init();
    m_status = 1;
}

QStringList VRNSorvinaAppDelegate::frameworkEditModeClassNames()
{
    return {QStringLiteral("VRNFrameCreationEditMode"),
            QStringLiteral("VRNPipingEditMode"),
            QStringLiteral("VRNHandEditMode"),
            QStringLiteral("VRNContentPlacementEditMode"),
            QStringLiteral("VRNVectorPathCreationEditMode"),
            QStringLiteral("VRNFrameMaskEditMode")};
}

void VRNSorvinaAppDelegate::presentError(const platform::Error &error)
{
    platform::log(QStringLiteral("%1").arg(error.localizedDescription()));
    if (const auto controller = platform::DocumentController::sharedDocumentController())
        controller->presentError(error);
}

void VRNSorvinaAppDelegate::applicationWillFinishLaunching()
{
    // Asked first, the application's manager class becomes the shared one.
    VRNSorvinaEditModeManager::sharedSorvinaEditModeManager();
    m_status = 2;
    // The pages pane shows documents until a plug-in names another editor.
    VRNSvDocumentEditorViewController::registerAsDefaultEditor();
    const auto templates = VRNDocumentTemplateManager::sharedInstance();
    platform::Error error;
    if (templates->customTemplateDirectoryURL(&error).isEmpty() && !error.isNull())
        presentError(error);
    error = {};
    templates->copyOldTemplates(&error);
    if (!error.isNull())
        presentError(error);

    // The edit modes are looked up by class: each lives with the tools of its
    // kind and joins when that code is part of the program.
    m_addedEditModes = 0;
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    for (const QString &name : frameworkEditModeClassNames()) {
        const platform::Class *cls = platform::Class::named(name);
        const auto mode =
            std::dynamic_pointer_cast<VRNEditMode>(cls ? cls->createInstance() : nullptr);
        if (!mode)
            continue;
        manager->addEditMode(mode);
        ++m_addedEditModes;
    }
    manager->processChanges();

    error = {};
    if (!loadDefaultStyles(&error))
        presentError(error);
}

void VRNSorvinaAppDelegate::applicationDidFinishLaunching()
{
    m_status = 3;
}

void VRNSorvinaAppDelegate::applicationWillTerminate()
{
    platform::UserDefaults::standardUserDefaults()->synchronize();
    platform::Error error;
    if (!saveDefaultStyles(&error))
        presentError(error);
}

bool VRNSorvinaAppDelegate::loadDefaultStyles(platform::Error *error)
{
    return KPLDoc::loadDefaultStyles(error);
}

bool VRNSorvinaAppDelegate::saveDefaultStyles(platform::Error *error)
{
    return KPLDoc::saveDefaultStyles(error);
}
