#include "AppDelegate/AppDelegate.h"

#include "AppKit/QORAppKitExtensions/WorkspaceExtensions.h"

#include "About/AboutPanelController.h"
#include "About/LicenseWindowController.h"
#include "PlugInList/PlugInListController.h"
#include "Preferences/GeneralPreferencePanel.h"
#include "Preferences/MeasurementPreferencePanel.h"
#include "Preferences/UpdatePreferencePanel.h"
#include "SorvinaApplication/SorvinaApplication.h"
#include "Welcome/SorvinaWelcomeWindowController.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Fonts/VRNFontManager.h"
#include "AppKit/GUIRegistry/VRNGUIContextMenu/VRNGUIContextMenu.h"
#include "AppKit/GUIRegistry/VRNGUIEditMode/VRNGUIEditMode.h"
#include "AppKit/GUIRegistry/VRNGUIPreferencePanel/VRNGUIPreferencePanel.h"
#include "AppKit/GUIRegistry/VRNGUIPreferencePanel/VRNGUIPreferencePanelManager.h"
#include "AppKit/GUIRegistry/VRNGUIRegistry/VRNGUIRegistry.h"
#include "AppKit/GUIRegistry/VRNGUIToolbar/VRNGUIToolbar.h"
#include "AppKit/GUIRegistry/VRNPreferences/VRNPreferencesWindowController.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolBoxPanel.h"
#include "AppKit/GenericEditorSystem/VRNEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "AppKit/Inspectors/VRNInspectorPanelController.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/Network/VRNCrashReporter/VRNCrashReporter.h"
#include "AppKit/Network/VRNUpdateChecker/VRNUpdateChecker.h"
#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "Dialogs/VRNDocumentPropertiesPanel/VRNDocumentPropertiesPanelController.h"
#include "Dialogs/VRNImageResolutionAlert/VRNImageResolutionAlert.h"
#include "DocumentModel/VRNStyleArrayController/VRNDuplicateStyleAlert.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "EditModes/VRNSorvinaEditModeManager/VRNSorvinaEditModeManager.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInList.h"
#include "VRNAppKit.h"
#include "VRNSorvinaAppKit.h"
#include "VRNSorvinaCore.h"
#include "Views/TextAttachmentEditors/VRNTextAttachmentEditorRegistry.h"
#include "Views/VRNStyleProviders/VRNDefaultShadowStyleProvider.h"
#include "Views/VRNStyleProviders/VRNStockStrokeStyles.h"

#include "Documents/DocumentController.h"
#include "Documents/KeptChanges.h"
#include "Documents/WindowController.h"
#include "Foundation/Bundle.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/ColorPanel.h"
#include "Interface/KeptWindows.h"
#include "Interface/Toolbar.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QThread>

#include <csignal>
#include <exception>
#include <mutex>

using namespace platform;

namespace {

// Seconds after an edit at which a document writes its autosaved copy; a
// crash loses at most the edits of that interval. Unset keeps the default.
const QString AutosavingDelayKey = QStringLiteral("SorvinaAutosavingDelay");

// Shows the welcome window once the event at hand has been handled, unless a
// document has opened or begun to open by then (New or Open chosen right
// after the last document closed, a file handed over at launch): the window
// would come up over that document, take the key and main roles from it and
// leave its menu items disabled.
void showWelcomeWindowSoon(const std::weak_ptr<AppDelegate> &weakSelf, bool selfIsSender)
{
    OperationQueue::mainQueue().addOperation([weakSelf, selfIsSender] {
        const auto self = weakSelf.lock();
        const auto documents = DocumentController::sharedDocumentController();
        if (!self || !documents->documents().empty() || documents->openingDocumentCount() > 0)
            return;
        self->showWelcomeWindow(selfIsSender ? self.get() : nullptr);
    });
}

} // namespace

PLATFORM_DEFINE_CLASS(AppDelegate, [](Class &cls) {
    cls.addAction(QStringLiteral("showAboutPanel:"), &AppDelegate::showAboutPanel);
    cls.addAction(QStringLiteral("showCreditsWindow:"), &AppDelegate::showCreditsWindow);
    cls.addAction(QStringLiteral("checkForUpdates:"), &AppDelegate::checkForUpdates);
    cls.addAction(QStringLiteral("showPlugInList:"), &AppDelegate::showPlugInList);
    cls.addAction(QStringLiteral("showPreferences:"), &AppDelegate::showPreferences);
    cls.addAction(QStringLiteral("toggleDocumentPropertiesPanel:"),
                  &AppDelegate::toggleDocumentPropertiesPanel);
    cls.addAction(QStringLiteral("showWelcomeWindow:"), &AppDelegate::showWelcomeWindow);
    cls.addAction(QStringLiteral("showNewDocumentFromTemplate:"),
                  &AppDelegate::showNewDocumentFromTemplate);
    cls.addAction(QStringLiteral("toggleHelplineGridVisibility:"),
                  &AppDelegate::toggleHelplineGridVisibility);
    cls.addAction(QStringLiteral("toggleHelplineGridSnapping:"),
                  &AppDelegate::toggleHelplineGridSnapping);
    cls.addAction(QStringLiteral("toggleFrameHelplineVisibility:"),
                  &AppDelegate::toggleFrameHelplineVisibility);
    cls.addAction(QStringLiteral("toggleSmartGuides:"), &AppDelegate::toggleSmartGuides);
    cls.addAction(QStringLiteral("toggleHelplineVisibility:"),
                  &AppDelegate::toggleHelplineVisibility);
    cls.addAction(QStringLiteral("toggleHelplineSnapping:"), &AppDelegate::toggleHelplineSnapping);
    cls.addAction(QStringLiteral("toggleOverprintVisibility:"),
                  &AppDelegate::toggleOverprintVisibility);
    cls.addAction(QStringLiteral("toggleHelplineProtecting:"),
                  &AppDelegate::toggleHelplineProtecting);
    cls.addAction(QStringLiteral("showHelp:"), &AppDelegate::showHelp);
    cls.addAction(QStringLiteral("showDocumentSetup:"), &AppDelegate::showDocumentSetup);
    cls.addAction(QStringLiteral("showDocumentGridEditor:"), &AppDelegate::showDocumentGridEditor);
    cls.addAction(QStringLiteral("showHelplineParameterDialog:"),
                  &AppDelegate::showHelplineParameterDialog);
    cls.addAction(QStringLiteral("showHelpKeyboardShortcuts:"),
                  &AppDelegate::showHelpKeyboardShortcuts);
    cls.addAction(QStringLiteral("visitSorvinaOnline:"), &AppDelegate::visitSorvinaOnline);
    cls.addAction(QStringLiteral("visitSorvinaFAQOnline:"), &AppDelegate::visitSorvinaFAQOnline);
    cls.addAction(QStringLiteral("visitSorvinaForumOnline:"),
                  &AppDelegate::visitSorvinaForumOnline);
    cls.addAction(QStringLiteral("visitSorvinaSupportOnline:"),
                  &AppDelegate::visitSorvinaSupportOnline);
    cls.addAction(QStringLiteral("visitSorvinaWhatsNewOnline:"),
                  &AppDelegate::visitSorvinaWhatsNewOnline);
    cls.addAction(QStringLiteral("addDocumentWindow:"), &AppDelegate::addDocumentWindow);
    cls.addAction(QStringLiteral("toggleInspectorPanels:"), &AppDelegate::toggleInspectorPanels);
    cls.addAction(QStringLiteral("focusInspectorPanel:"), &AppDelegate::focusInspectorPanel);
    cls.addAction(QStringLiteral("addInspectorWindow:"), &AppDelegate::addInspectorWindow);
    cls.addAction(QStringLiteral("toggleToolboxPanel:"), &AppDelegate::toggleToolboxPanel);
})

AppDelegate::AppDelegate() : urlOpener([](const QUrl &url) { return qor::openURL(url); }) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] { VRNErrorTracker::addTrackerToThread(QThread::currentThread()); });
}

void AppDelegate::init()
{
    initialize();
    VRNSorvinaAppDelegate::init();
    initGUIRegistry();
    VRNGUIMenuEntryManager::sharedGUIMenuEntryManager()->setDelegate(
        std::dynamic_pointer_cast<AppDelegate>(shared_from_this()));
}

void AppDelegate::initGUIRegistry()
{
    VRNGUIToolbarManager::sharedGUIToolbarManager()->setStandardIdentifiers(
        {ToolbarSeparatorItemIdentifier, ToolbarSpaceItemIdentifier,
         ToolbarFlexibleSpaceItemIdentifier, ToolbarCustomizeToolbarItemIdentifier});
    const auto &registry = VRNGUIRegistry::sharedGUIRegistry();
    registry->registerEntryTypeWithIdentifier(VRNDocumentToolbarItems,
                                              VRNGUIToolbarManager::sharedGUIToolbarManager());
    registry->registerEntryTypeWithIdentifier(
        VRNDocumentContextMenuItems, VRNGUIContextMenuManager::sharedGUIContextMenuManager());
    registry->registerEntryTypeWithIdentifier(VRNDocumentMenuEntrys,
                                              VRNGUIMenuEntryManager::sharedGUIMenuEntryManager());
    registry->registerEntryTypeWithIdentifier(VRNSorvinaEditModes,
                                              VRNGUIEditModeManager::sharedGUIEditModeManager());
    // The tool box answers the tools' key equivalents typed in a document.
    VRNEditModeManager::setToolBox(VRNGUIEditModeManager::sharedGUIEditModeManager());
    registry->registerEntryTypeWithIdentifier(
        VRNSorvinaPreferencePanels,
        VRNGUIPreferencePanelManager::sharedGUIPreferencePanelManager());

    const auto &panels = VRNGUIPreferencePanelManager::sharedGUIPreferencePanelManager();
    panels->addElement(VRNGUIPreferencePanelElement::preferenceElementWithViewController(
        create<GeneralPreferencePanel>()));
    panels->addElement(VRNGUIPreferencePanelElement::preferenceElementWithViewController(
        create<UpdatePreferencePanel>()));
    panels->addElement(VRNGUIPreferencePanelElement::preferenceElementWithViewController(
        create<MeasurementPreferencePanel>()));
}

// --- launch

void AppDelegate::runLaunchStep(const QString &name, const std::function<void()> &step)
{
    try {
        step();
    } catch (const std::exception &exception) {
        m_failedLaunchSteps.append(name);
        Error error(PlatformErrorDomain, 0,
                    {{LocalizedDescriptionKey,
                      QStringLiteral("Sorvina could not finish starting: %1 failed.").arg(name)},
                     {LocalizedRecoverySuggestionKey, QString::fromUtf8(exception.what())}});
        log(QStringLiteral("Launch step \"%1\" failed: %2")
                .arg(name, QString::fromUtf8(exception.what())));
        SorvinaApplication::presentError(error);
    }
}

void AppDelegate::applicationWillFinishLaunching()
{
    // The interface's answers to the document model: the user's unit choices,
    // the question about a duplicate style and the low-resolution warning.
    VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter();
    KPLDuplicateStyleResolver::install(std::make_shared<VRNDuplicateStyleAlert>());
    KPLImageResolutionWarning::install(std::make_shared<VRNImageResolutionAlert>());
    // The first caller decides the class of the shared edit-mode manager:
    // the application's, which follows the model of the current document.
    runLaunchStep(QStringLiteral("the edit-mode manager"),
                  [] { VRNSorvinaEditModeManager::sharedSorvinaEditModeManager(); });
    runLaunchStep(QStringLiteral("the frameworks' images"),
                  [this] { loadPublicImagesOfFrameworks(); });
    // Template folders, the framework's edit modes, the default styles: it
    // presents its own failures and runs every step.
    runLaunchStep(QStringLiteral("the application framework"),
                  [this] { VRNSorvinaAppDelegate::applicationWillFinishLaunching(); });
    // The plain stroke and shadow come first in the style menus, before the
    // plug-ins' styles.
    runLaunchStep(QStringLiteral("the default stroke and shadow styles"), [] {
        VRNStockStrokeStyles::sharedProvider();
        VRNDefaultShadowStyleProvider::sharedProvider();
    });
    runLaunchStep(QStringLiteral("the text-field editors"), [] {
        VRNTextAttachmentEditorRegistry::sharedRegistry().registerGeneratorEditors();
    });
    runLaunchStep(QStringLiteral("the crash reporter"), [] {
        QString reason;
        if (!VRNCrashReporter::sharedCrashReporter()->enableCrashReporter(&reason))
            log(QStringLiteral("Crash reports are off: %1").arg(reason));
    });
    runLaunchStep(QStringLiteral("the plug-ins"), [] {
        const auto plugIns = VRNPlugInList::sharedPlugInList();
        QStringList loaded;
        for (const QString &name :
             plugIns->classNameArraySortedBy(VRNPlugInInfo::defaultInfoKey(), 0))
            if (plugIns->getInfoByClassName(name)->instantiated())
                loaded.append(name);
        log(QStringLiteral("Loaded plug-ins: %1").arg(loaded.join(QStringLiteral(", "))));
    });
    runLaunchStep(QStringLiteral("the font manager"), [] { VRNFontManager::sharedFontManager(); });
    runLaunchStep(QStringLiteral("the colour panel"),
                  [] { ColorPanel::sharedColorPanel()->setShowsAlpha(true); });
    runLaunchStep(QStringLiteral("the document domain"), [this] { selectDocumentDomain(); });
    std::weak_ptr<AppDelegate> weakSelf =
        std::dynamic_pointer_cast<AppDelegate>(shared_from_this());
    m_restorationObserver = NotificationCenter::defaultCenter()->addObserver(
        ApplicationDidFinishRestoringWindowsNotification, nullptr, [weakSelf](const auto &) {
            const auto self = weakSelf.lock();
            if (!self || !DocumentController::sharedDocumentController()->documents().empty() ||
                !self->shouldAutomaticallyShowWelcomeWindow())
                return;
            showWelcomeWindowSoon(weakSelf, false);
        });
    runLaunchStep(QStringLiteral("the inspector panels"),
                  [] { VRNInspectorRegistry::sharedRegistry()->setupInspectorPanels(); });
    // The panels left open at the last quit come back where they were: the
    // tool box, the inspectors (with their selected tab), the preferences
    // and the document's info.
    runLaunchStep(QStringLiteral("the restoration of the panels"), [] {
        VRNToolBoxPanel::registerRestorationClass();
        VRNInspectorRegistry::registerRestorationClass();
        VRNPreferencesWindowController::registerRestorationClass();
        VRNDocumentPropertiesPanelController::registerRestorationClass();
    });
    runLaunchStep(QStringLiteral("autosave"), [] {
        const QVariant delay =
            UserDefaults::standardUserDefaults()->objectForKey(AutosavingDelayKey);
        if (delay.isValid() && delay.toDouble() > 0)
            Document::setAutosavingDelay(delay.toDouble());
    });
    // What an earlier run left unsaved when it ended without closing its
    // documents (a crash, a kill) is offered before the windows of that run
    // come back, so a restored window shows the restored state.
    runLaunchStep(QStringLiteral("the autosaved documents"), [] {
        for (const DocumentPtr &document :
             DocumentController::sharedDocumentController()->restoreAutosavedDocuments()) {
            document->makeWindowControllers();
            document->showWindows();
        }
    });
    // A document window in use again: a welcome window closed earlier no
    // longer ends the program when that document's window closes.
    m_keyWindowObserver = NotificationCenter::defaultCenter()->addObserver(
        WindowDidBecomeKeyNotification, nullptr, [weakSelf](const NotificationPtr &notification) {
            const auto self = weakSelf.lock();
            const auto window = std::dynamic_pointer_cast<Window>(notification->object());
            const auto controller =
                window ? std::dynamic_pointer_cast<WindowController>(window->windowController())
                       : nullptr;
            if (self && controller && controller->document())
                self->m_welcomeDismissed = false;
        });
}

void AppDelegate::terminateKeepingUnsavedChanges(int signal)
{
    log(QStringLiteral("Sorvina was asked to end (%1): unsaved changes are kept for the next "
                       "launch")
            .arg(QString::fromLatin1(signal == SIGHUP ? "SIGHUP" : "SIGTERM")));
    for (const DocumentPtr &document :
         DocumentController::sharedDocumentController()->documents()) {
        if (!document->isDocumentEdited())
            continue;
        // A pending edit (a field being typed in) belongs to the changes.
        document->commitEditing();
        Error error;
        if (!keepChangesAtRequestToEnd(*document, &error))
            log(QStringLiteral("The changes to %1 could not be kept: %2")
                    .arg(document->displayName(), error.localizedDescription()));
    }
    // The documents stay open as the program ends, so their autosaved
    // copies stay behind: nobody is asked, nothing is reviewed.
    m_reviewingForQuit = false;
    Application::sharedApplication()->replyToApplicationShouldTerminate(true);
}

void AppDelegate::selectDocumentDomain()
{
    VRNDocumentDomainServer &server = VRNDocumentDomainServer::sharedDocumentDomainServer();
    VRNDocumentDomainPtr domain;
    if (const auto partner = VRNSorvinaAppKit::OEMPlugIn())
        domain = server.domainWithIdentifier(partner->preferredDocumentDomainID());
    if (!domain) {
        const QString stored = UserDefaults::standardUserDefaults()->stringForKey(
            SorvinaSelectedDocDomainIdentifierKey);
        domain = server.domainWithIdentifier(stored);
        if (!domain && !stored.isEmpty())
            log(QStringLiteral("Document domain %1 is not available; using the default domain")
                    .arg(stored));
    }
    if (!domain)
        domain = server.defaultDomain();
    if (domain)
        server.setSelectedDomain(domain);
}

void AppDelegate::applicationDidFinishLaunching()
{
    VRNSorvinaAppDelegate::applicationDidFinishLaunching();
    const bool keepsWindows = platform::quitKeepsWindows();
    if (m_defaultLaunch || !keepsWindows) {
        runLaunchStep(QStringLiteral("the tool box"),
                      [] { VRNToolBoxPanel::showToolboxPanel(nullptr); });
        Error error;
        if (!VRNInspectorRegistry::sharedRegistry()->showAllInspectorPanels(&error)) {
            // Without inspectors the program cannot be worked.
            SorvinaApplication::presentError(error);
            Application::sharedApplication()->terminate(nullptr);
            return;
        }
    }
    if (UserDefaults::standardUserDefaults()->boolForKey(SorvinaCheckForUpdatesAutomaticallyKey))
        runLaunchStep(QStringLiteral("the update check"), [] {
            VRNUpdateChecker::sharedUpdateChecker()->checkForUpdatesAndNotify(false);
        });
    // From now on the selected domain is remembered for the next launch.
    if (!m_documentDomainSelectionChangeObserver)
        m_documentDomainSelectionChangeObserver = NotificationCenter::defaultCenter()->addObserver(
            VRNDocumentDomainServerSelectionDidChangeNotification, nullptr, [](const auto &) {
                const QString identifier = VRNDocumentDomainServer::sharedDocumentDomainServer()
                                               .selectedDomainIdentifier();
                if (!identifier.isEmpty())
                    UserDefaults::standardUserDefaults()->setString(
                        identifier, SorvinaSelectedDocDomainIdentifierKey);
            });
    // With nothing opened or restored the program offers the welcome window
    // or an untitled document, after the launch has finished.
    std::weak_ptr<AppDelegate> weakSelf =
        std::dynamic_pointer_cast<AppDelegate>(shared_from_this());
    if (m_defaultLaunch) {
        OperationQueue::mainQueue().addOperation([weakSelf] {
            if (const auto self = weakSelf.lock();
                self && self->applicationShouldOpenUntitledFile())
                self->applicationOpenUntitledFile();
        });
    }
    // A report of a crash of the last run is offered once the launch has
    // shown what it shows (the welcome window comes a turn after the
    // untitled-file request), so that the offer stands in front of it.
    OperationQueue::mainQueue().addOperation([weakSelf] {
        OperationQueue::mainQueue().addOperation([weakSelf] {
            if (const auto self = weakSelf.lock())
                self->runLaunchStep(QStringLiteral("the crash report offer"), [] {
                    VRNCrashReporter::sharedCrashReporter()->checkForCrash();
                });
        });
    });
}

TerminateReply AppDelegate::applicationShouldTerminate()
{
    // Unsaved documents are reviewed first, as closing their windows does:
    // Save, Cancel or Don't Save for each; a Cancel keeps the program
    // running.
    const auto documents = DocumentController::sharedDocumentController();
    if (m_reviewingForQuit)
        return TerminateReply::Cancel;
    if (!documents->hasEditedDocuments())
        return TerminateReply::Now;
    m_reviewingForQuit = true;
    std::weak_ptr<AppDelegate> weakSelf =
        std::dynamic_pointer_cast<AppDelegate>(shared_from_this());
    OperationQueue::mainQueue().addOperation([weakSelf, documents] {
        documents->closeAllDocuments([weakSelf](bool allClosed) {
            const auto self = weakSelf.lock();
            if (!self)
                return;
            self->m_reviewingForQuit = false;
            Application::sharedApplication()->replyToApplicationShouldTerminate(allClosed);
        });
    });
    return TerminateReply::Later;
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed()
{
    const auto documents = DocumentController::sharedDocumentController();
    if (m_terminated || m_reviewingForQuit || !documents->documents().empty() ||
        documents->openingDocumentCount() > 0)
        return false;
    if (m_welcomeDismissed) {
        m_welcomeDismissed = false;
        return true;
    }
    // The last document closed, or what the welcome window started (a
    // panel, an assistant, help) ended with nothing open: offer the start
    // again.
    openUntitledDocument();
    return false;
}

void AppDelegate::welcomeWindowDismissed()
{
    const auto documents = DocumentController::sharedDocumentController();
    m_welcomeDismissed = documents->documents().empty() && documents->openingDocumentCount() == 0;
}

void AppDelegate::applicationWillTerminate()
{
    // The windows that close from now on close because the program ends.
    m_terminated = true;
    const auto &center = NotificationCenter::defaultCenter();
    if (m_documentDomainSelectionChangeObserver)
        center->removeObserver(m_documentDomainSelectionChangeObserver);
    if (m_restorationObserver)
        center->removeObserver(m_restorationObserver);
    if (m_keyWindowObserver)
        center->removeObserver(m_keyWindowObserver);
    m_documentDomainSelectionChangeObserver.reset();
    m_restorationObserver.reset();
    m_keyWindowObserver.reset();
    // The user defaults, then the default styles.
    VRNSorvinaAppDelegate::applicationWillTerminate();
}

bool AppDelegate::applicationShouldOpenUntitledFile()
{
    return DocumentController::sharedDocumentController()->documents().empty();
}

bool AppDelegate::applicationOpenUntitledFile()
{
    openUntitledDocument();
    return true;
}

bool AppDelegate::applicationShouldHandleReopen(bool)
{
    return DocumentController::sharedDocumentController()->documents().empty();
}

bool AppDelegate::shouldAutomaticallyShowWelcomeWindow() const
{
    return UserDefaults::standardUserDefaults()->boolForKey(SorvinaShowWelcomeWindowKey);
}

void AppDelegate::openUntitledDocument()
{
    if (shouldAutomaticallyShowWelcomeWindow()) {
        showWelcomeWindowSoon(std::dynamic_pointer_cast<AppDelegate>(shared_from_this()), true);
        return;
    }
    Error error;
    if (!DocumentController::sharedDocumentController()->openUntitledDocumentAndDisplay(true,
                                                                                        &error))
        SorvinaApplication::presentError(error);
}

int AppDelegate::loadPublicImagesOfFrameworks()
{
    static bool loaded = false;
    if (loaded)
        return 0;
    loaded = true;
    int added = 0;
    // A framework whose bundle is not found is skipped without a message;
    // the first image registered under a name wins.
    if (Bundle::bundleWithIdentifier(VRNSorvinaCore::bundleIdentifier()))
        added += VRNSorvinaCore::registerPublicImages();
    if (const BundlePtr bundle = Bundle::bundleWithIdentifier(VRNAppKit::bundleIdentifier()))
        added += VRNAppKit::registerNamedImagesFromBundle(bundle);
    added += VRNSorvinaAppKit::registerPublicImages();
    return added;
}

QString AppDelegate::localizedString(const QString &key) const
{
    return Bundle::mainBundle()->localizedStringForKey(key, key, QStringLiteral("AppController"));
}
