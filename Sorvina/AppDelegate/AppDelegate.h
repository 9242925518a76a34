#pragma once

#include "AppKit/GUIRegistry/VRNGUIMenuEntry/VRNGUIMenuEntry.h"
#include "Application/VRNSorvinaAppDelegate/VRNSorvinaAppDelegate.h"
#include "Foundation/NotificationCenter.h"
#include "Interface/Application.h"
#include "Interface/Menu.h"
#include "Runtime/Error.h"

#include <QUrl>

#include <functional>
#include <memory>

// The application's delegate: it fills the GUI registry, creates the
// process-wide services in a fixed order at launch, shows the tool box and
// the inspectors, and decides between the welcome window and an untitled
// document when no document is open. It is the last responder for the menu
// commands that need no document (about box, preferences, plug-in list,
// the new-document defaults, web links, panels), validates them, rebuilds
// the submenus that add editors before they open, and puts the import and
// export entries of frameworks and plug-ins into the File menu.
//
// Made once by main; the menu-entry manager holds it for the process.
class AppDelegate : public VRNSorvinaAppDelegate,
                    public platform::MenuDelegate,
                    public platform::UserInterfaceValidations,
                    public VRNGUIMenuEntryManagerDelegateProtocol
{
    PLATFORM_OBJECT(AppDelegate, VRNSorvinaAppDelegate)

    AppDelegate();
    ~AppDelegate() override;
    // Fills the GUI registry and takes the menu-entry delegation.
    void init() override;

    // Once per process: an error tracker on the main thread.
    static void initialize();
    void initGUIRegistry();

    // Tags of the main menu the delegate relies on.
    static constexpr long WindowMenuTag = 40;
    static constexpr long AddDocumentWindowMenuTag = 41;
    static constexpr long AddHorizontalViewMenuTag = 42;
    static constexpr long AddVerticalViewMenuTag = 43;
    static constexpr long ImportExportAnchorTag = 4001;
    // The program's main menu: File, Edit, View, Window and Help, with this
    // delegate as the menu delegate of the editor submenus. Its File menu
    // becomes fileMenu().
    std::shared_ptr<platform::Menu> makeMainMenu();

    // platform::ApplicationDelegate
    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    platform::TerminateReply applicationShouldTerminate() override;
    void applicationWillTerminate() override;
    // Asked when no window is left in use (no document window, dialog or
    // panel, no document on its way). The program ends only when the user
    // closed the welcome window with no document open; otherwise the
    // welcome window (or an untitled document) comes back.
    bool applicationShouldTerminateAfterLastWindowClosed() override;

    // The user closed the welcome window without choosing (its close button
    // or Cancel): with no document open or on its way, the program ends once
    // no other window is in use.
    void welcomeWindowDismissed();
    // The session ends without the user (SIGTERM at logout or shutdown,
    // SIGHUP): the edited documents keep their changes as autosaved copies,
    // which the next launch offers back, and the program quits without
    // asking.
    void terminateKeepingUnsavedChanges(int signal);
    // Whether the unsaved documents are being reviewed for quitting.
    bool isReviewingForQuit() const { return m_reviewingForQuit; }

    bool applicationShouldOpenUntitledFile();
    bool applicationOpenUntitledFile();
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    bool shouldAutomaticallyShowWelcomeWindow() const;
    void openUntitledDocument();

    // Whether this launch shows the tool box and the inspectors: a default
    // launch (no files given) or one that does not keep windows at quit.
    void setDefaultLaunch(bool defaultLaunch) { m_defaultLaunch = defaultLaunch; }
    bool isDefaultLaunch() const { return m_defaultLaunch; }

    // Registers the public images of the frameworks by name; only the first
    // call does anything. Answers how many images were added.
    int loadPublicImagesOfFrameworks();

    std::shared_ptr<platform::Menu> fileMenu() const { return m_fileMenu; }
    void setFileMenu(const std::shared_ptr<platform::Menu> &menu) { m_fileMenu = menu; }
    platform::MenuItemPtr importMenuItem() const { return m_importMenuItem; }
    platform::MenuItemPtr exportMenuItem() const { return m_exportMenuItem; }

    // --- actions (see the class comment). The template chooser and the
    // document setup come with the document system and its domains.
    void showAboutPanel(platform::Object *sender);
    void showCreditsWindow(platform::Object *sender);
    void checkForUpdates(platform::Object *sender);
    void showPlugInList(platform::Object *sender);
    void showPreferences(platform::Object *sender);
    // Shows or hides the document properties panel.
    void toggleDocumentPropertiesPanel(platform::Object *sender);
    void showWelcomeWindow(platform::Object *sender);
    // The template chooser; its result is not used.
    void showNewDocumentFromTemplate(platform::Object *sender);
    void toggleHelplineGridVisibility(platform::Object *sender);
    void toggleHelplineGridSnapping(platform::Object *sender);
    void toggleFrameHelplineVisibility(platform::Object *sender);
    void toggleSmartGuides(platform::Object *sender);
    void toggleHelplineVisibility(platform::Object *sender);
    void toggleHelplineSnapping(platform::Object *sender);
    void toggleOverprintVisibility(platform::Object *sender);
    void toggleHelplineProtecting(platform::Object *sender);
    void showHelp(platform::Object *sender);
    void showHelpKeyboardShortcuts(platform::Object *sender);
    // The grid and guide dialogs for the new-document defaults (a document
    // window's own view answers them for its document).
    // Without a document: the setup of new documents, run modally.
    void showDocumentSetup(platform::Object *sender);
    void showDocumentGridEditor(platform::Object *sender);
    void showHelplineParameterDialog(platform::Object *sender);
    void visitSorvinaOnline(platform::Object *sender) override;
    void visitSorvinaFAQOnline(platform::Object *sender) override;
    void visitSorvinaForumOnline(platform::Object *sender) override;
    void visitSorvinaSupportOnline(platform::Object *sender) override;
    void visitSorvinaWhatsNewOnline(platform::Object *sender) override;
    void addDocumentWindow(platform::Object *sender);
    void toggleInspectorPanels(platform::Object *sender);
    // The inspectors shown (when hidden), the first with the keyboard.
    void focusInspectorPanel(platform::Object *sender);
    void addInspectorWindow(platform::Object *sender);
    void toggleToolboxPanel(platform::Object *sender);

    // The document-default toggles: their action, the key they flip in the
    // new-document defaults ("VRNSVDocumentDefaults").
    struct DocumentDefaultToggle
    {
        const char *action;
        const char *key;
    };
    static const QList<DocumentDefaultToggle> &documentDefaultToggles();
    // A toggle's menu title while it stands for the new-document defaults.
    static QString documentDefaultToggleTitle(const QString &action);
    QVariant documentDefaultValueForKey(const QString &key) const;
    void setDocumentDefaultValue(const QVariant &value, const QString &key);

    bool validateMenuItem(const platform::MenuItem &item);
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;

    // platform::MenuDelegate: fills the editor submenus.
    void menuNeedsUpdate(platform::Menu &menu) override;

    // VRNGUIMenuEntryManagerDelegateProtocol
    void menuEntrymanagerDidAddMenuEntryElement(VRNGUIMenuEntryManager &manager,
                                                const VRNGUIElementPtr &entry,
                                                const QString &identifier) override;
    void menuEntrymanagerDidRemoveMenuEntryElement(VRNGUIMenuEntryManager &manager,
                                                   const VRNGUIElementPtr &entry,
                                                   const QString &identifier) override;

    // How web pages open (the desktop's browser); tests replace it.
    std::function<bool(const QUrl &)> urlOpener;

    // The launch steps that failed this launch, by name (each failure was
    // presented and the next step ran).
    QStringList failedLaunchSteps() const { return m_failedLaunchSteps; }

    // Selects the document domain: the partner plug-in's preferred one, else
    // the one stored from the last run when it is registered, else the
    // server's default domain.
    void selectDocumentDomain();

private:
    // Runs one launch step; an exception is presented as an error and the
    // next step runs.
    void runLaunchStep(const QString &name, const std::function<void()> &step);
    void toggleDocumentDefault(const QString &key);
    void visitURLForKey(const QString &key);
    QString localizedString(const QString &key) const;
    platform::MenuItemPtr insertFileSubmenuItem(const QString &titleKey, int index);

    std::shared_ptr<platform::Menu> m_fileMenu;
    platform::MenuItemPtr m_importMenuItem;
    platform::MenuItemPtr m_exportMenuItem;
    platform::NotificationCenter::ObserverToken m_restorationObserver;
    platform::NotificationCenter::ObserverToken m_documentDomainSelectionChangeObserver;
    platform::NotificationCenter::ObserverToken m_keyWindowObserver;
    bool m_defaultLaunch = true;
    bool m_reviewingForQuit = false;
    bool m_terminated = false;
    bool m_welcomeDismissed = false;
    QStringList m_failedLaunchSteps;
};
