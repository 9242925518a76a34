/*
 * Carries out the framework's steps at launch and quit, and records how far launch has come in a
 * status number. Launch prepares the document templates, makes the edit modes from their class
 * names, hands them to the shared manager and then loads the default styles. The steps report
 * failures through one error object or an exception, and both end in presentError, after which
 * launch goes on. Quit writes the user defaults before it saves the styles.
 */
#include "VRNSorvinaAppDelegate.h"

#include "EditModes/VRNSorvinaEditModeManager/VRNSorvinaEditModeManager.h"
#include "Managers/VRNDocumentTemplateManager/VRNDocumentTemplateManager.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"

#include "Documents/DocumentController.h"
#include "Foundation/UserDefaults.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

PLATFORM_DEFINE_CLASS(VRNSorvinaAppDelegate, [](platform::Class &c) { c.setVersion(1); })

VRNSorvinaAppDelegate::VRNSorvinaAppDelegate() = default;
VRNSorvinaAppDelegate::~VRNSorvinaAppDelegate() = default;

void VRNSorvinaAppDelegate::init()
{
    // The status becomes 1 only after the base class and the shared manager are ready, so 0 means
    // that init has not finished.
    m_status = 0;
    Object::init();
    // The application's edit-mode manager class is the shared manager's
    // before anything else of the process can ask for the shared manager.
    VRNSorvinaEditModeManager::sharedSorvinaEditModeManager();
    m_status = 1;
}

// The names are looked up in the runtime's class registry, so each must match a registered class
// exactly; a misspelt name shows up at launch, not when compiling.
QStringList VRNSorvinaAppDelegate::frameworkEditModeClassNames()
{
    return {QStringLiteral("VRNFrameCreationEditMode"),
            QStringLiteral("VRNPipingEditMode"),
            QStringLiteral("VRNHandEditMode"),
            QStringLiteral("VRNVectorPathCreationEditMode"),
            QStringLiteral("VRNContentPlacementEditMode"),
            QStringLiteral("VRNFrameMaskEditMode")};
}

QList<std::shared_ptr<VRNEditMode>>
VRNSorvinaAppDelegate::editModesOfClasses(const QStringList &classNames)
{
    // The first pass checks every name and makes nothing, so the exception can list all the bad
    // ones: with A and C unknown out of A, B, C, its reason ends in "A, C".
    QStringList missing;
    for (const QString &name : classNames) {
        const platform::Class *cls = platform::Class::named(name);
        if (!cls || !cls->isSubclassOf(VRNEditMode::staticClass()))
            missing.append(name);
    }
    if (!missing.isEmpty())
        throw platform::Exception(QStringLiteral("VRNEditModeClassMissing"),
                                  QStringLiteral("These edit mode classes cannot be made: %1")
                                      .arg(missing.join(QStringLiteral(", "))));
    QList<std::shared_ptr<VRNEditMode>> modes;
    for (const QString &name : classNames) {
        // The class is known to exist by now, but its new instance is checked too, so the returned
        // list holds no null mode.
        auto mode =
            std::dynamic_pointer_cast<VRNEditMode>(platform::Class::named(name)->createInstance());
        if (!mode)
            throw platform::Exception(
                QStringLiteral("VRNEditModeClassMissing"),
                QStringLiteral("The edit mode class %1 made no edit mode").arg(name));
        modes.append(mode);
    }
    return modes;
}

void VRNSorvinaAppDelegate::presentError(const platform::Error &error)
{
    // The log comes first, so the failure is recorded even when there is no document controller to
    // show it.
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
    // An empty URL counts as a failure only when an error came with it.
    if (templates->customTemplateDirectoryURL(&error).isEmpty() && !error.isNull())
        presentError(error);
    // The error object is shared by the steps. Without this reset, a failure of the folder step
    // would be presented a second time after the copy.
    error = {};
    templates->copyOldTemplates(&error);
    if (!error.isNull())
        presentError(error);

    // The edit modes are made by class name; one that cannot be made is a
    // failure of this step, presented with the classes it names.
    m_addedEditModes = 0;
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    try {
        // The whole list is made before the first mode is added. A missing class therefore adds
        // none of them and leaves the count at 0.
        for (const auto &mode : editModesOfClasses(frameworkEditModeClassNames())) {
            manager->addEditMode(mode);
            ++m_addedEditModes;
        }
    } catch (const platform::Exception &exception) {
        presentError(
            platform::Error::withDescription(platform::PlatformErrorDomain, 0, exception.reason()));
    }
    // This stands outside the try block, so it also runs when making the modes failed.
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
    // This goes through the virtual method, as loading does at launch, so a delegate that
    // overrides one should override the other to match.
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
