/*
 * Carries out the application-wide menu actions: it shows windows and panels, switches the
 * defaults of new documents, opens help and web pages, and adds editor and inspector windows.
 * Actions arrive by name, and validateMenuItem goes by the same names to decide whether an item is
 * enabled and which title and check mark it has. The toggles and their validation share one
 * dictionary in the user defaults, so a switch shows its new state at the next validation. Choices
 * made in the welcome window are mostly sent on as further actions instead of being carried out in
 * place.
 */
#include "AppDelegate/AppDelegate.h"

#include "About/AboutPanelController.h"
#include "About/LicenseWindowController.h"
#include "PlugInList/PlugInListController.h"
#include "SorvinaApplication/SorvinaApplication.h"
#include "Welcome/SorvinaWelcomeWindowController.h"

#include "DocumentSystem/MyDocument/MyDocument.h"

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNDocumentGridEditor/VRNDocumentGridEditor.h"
#include "Dialogs/VRNDocumentPropertiesPanel/VRNDocumentPropertiesPanelController.h"
#include "Dialogs/VRNHelplineDialogs/VRNHelplineDialogs.h"
#include "Dialogs/VRNNewDocumentAssistant/VRNNewDocumentAssistant.h"
#include "DocumentDomains/VRNDefaultDocumentDomain/VRNDefaultDocumentDomain.h"

#include "AppKit/GUIRegistry/VRNPreferences/VRNPreferencesWindowController.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolBoxPanel.h"
#include "AppKit/GenericEditorSystem/VRNEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "AppKit/Inspectors/VRNInspectorPanel.h"
#include "AppKit/Inspectors/VRNInspectorPanelController.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/Network/VRNUpdateChecker/VRNUpdateChecker.h"
#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "AppKitExtensions/ErrorExtensions.h"
#include "VRNSorvinaCore.h"

#include "Documents/DocumentController.h"
#include "Foundation/Bundle.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QDir>
#include <QFileInfo>

using namespace platform;

// --- windows of the application

void AppDelegate::showAboutPanel(Object *)
{
    AboutPanelController::sharedInstance()->showPanel();
}

void AppDelegate::showCreditsWindow(Object *)
{
    const auto controller = LicenseWindowController::sharedLicenseWindowController();
    // The first call of window() loads the window, so it is centred before it is first seen. Later
    // calls centre it again, wherever the user had moved it.
    controller->window()->center();
    controller->showWindow(nullptr);
}

void AppDelegate::checkForUpdates(Object *)
{
    VRNUpdateChecker::sharedUpdateChecker()->checkForUpdatesAndNotify(true);
}

void AppDelegate::showPlugInList(Object *)
{
    PlugInListController::sharedPlugInListController()->showWindow(nullptr);
}

void AppDelegate::toggleDocumentPropertiesPanel(Object *sender)
{
    VRNDocumentPropertiesPanelController::sharedController()->toggleDocumentPropertiesPanel(sender);
}

void AppDelegate::showPreferences(Object *)
{
    VRNPreferencesWindowController::sharedPreferencesWindowController()->showWindow(nullptr);
}

void AppDelegate::showNewDocumentFromTemplate(Object *)
{
    VRNNewDocumentAssistant::sharedAssistant()->runModal();
}

void AppDelegate::showWelcomeWindow(Object *sender)
{
    // The sender is handed on as the sender of what the result asks for.
    std::weak_ptr<Object> weakSender = sender ? sender->shared_from_this() : ObjectPtr();
    // The handlers are handed to a shared controller, so they hold weak references: they keep
    // neither the delegate nor the sender alive, and each must be locked before use.
    std::weak_ptr<AppDelegate> weakSelf =
        std::dynamic_pointer_cast<AppDelegate>(shared_from_this());
    // Marks this showing as not yet dismissed before either handler can run. The dismissal handler
    // and the default case below both lead to welcomeWindowDismissed.
    m_welcomeDismissed = false;
    const auto welcome = SorvinaWelcomeWindowController::sharedController();
    welcome->setDismissalHandler([weakSelf] {
        if (const auto self = weakSelf.lock())
            self->welcomeWindowDismissed();
    });
    welcome->beginWithCompletionHandler([weakSender, weakSelf](long result, const QUrl &url) {
        const ObjectPtr strongSender = weakSender.lock();
        // Null when there was no sender, or when it has gone since the window was shown.
        // strongSender keeps it alive until this handler ends, so the raw pointer must not be kept
        // any longer.
        Object *senderObject = strongSender.get();
        const auto documents = DocumentController::sharedDocumentController();
        const auto app = Application::sharedApplication();
        switch (result) {
        case SorvinaWelcomeWindowController::OpenSelectionResult:
            // An invalid address opens nothing and shows no message. The true asks for the
            // document to be displayed, which leaves the callback with errors to report and
            // nothing else.
            if (url.isValid())
                documents->openDocumentWithContentsOfURL(
                    url, true, [documents](const DocumentPtr &, bool, const Error &error) {
                        if (!error.isNull())
                            documents->presentError(error);
                    });
            break;
        case SorvinaWelcomeWindowController::OpenOtherResult:
            documents->openDocument(senderObject);
            break;
        case SorvinaWelcomeWindowController::NewDocumentResult:
            // Without a target the action goes along the responder chain to whichever object
            // answers it, just as if the menu item had been chosen.
            app->sendAction(QStringLiteral("newDocument:"), nullptr, senderObject);
            break;
        case SorvinaWelcomeWindowController::NewFromTemplateResult:
            app->sendAction(QStringLiteral("showNewDocumentFromTemplate:"), nullptr, senderObject);
            break;
        case SorvinaWelcomeWindowController::HelpResult:
            app->sendAction(QStringLiteral("showHelp:"), nullptr, senderObject);
            break;
        case SorvinaWelcomeWindowController::SupportResult:
            app->sendAction(QStringLiteral("visitSorvinaSupportOnline:"), nullptr, senderObject);
            break;
        default:
            // Cancel: the user closed the window, or a document window
            // took over.
            if (const auto self = weakSelf.lock())
                self->welcomeWindowDismissed();
            break;
        }
    });
}

// --- new-document defaults

const QList<AppDelegate::DocumentDefaultToggle> &AppDelegate::documentDefaultToggles()
{
    // Pairs each toggle action with its key in the defaults dictionary. validateMenuItem reads the
    // check mark through this table, while the toggle methods below name their keys themselves, so
    // a key must be changed in both places or the item would show the state of another value. The
    // titles come from a table of their own, behind documentDefaultToggleTitle, which goes by the
    // same action names.
    static const QList<DocumentDefaultToggle> toggles = {
        {"toggleHelplineGridVisibility:", "HelplineGridVisible"},
        {"toggleHelplineGridSnapping:", "SnapToHelplineGrid"},
        {"toggleFrameHelplineVisibility:", "FrameHelplineVisible"},
        {"toggleSmartGuides:", "SmartGuides"},
        {"toggleHelplineVisibility:", "KPLDefaultDocHelplineVis"},
        {"toggleHelplineSnapping:", "KPLDefaultDocHelplineSnap"},
        {"toggleOverprintVisibility:", "KPLDefaultDocOverprintVis"},
        {"toggleHelplineProtecting:", "KPLDefaultProtectHelplines"},
    };
    return toggles;
}

QVariant AppDelegate::documentDefaultValueForKey(const QString &key) const
{
    // A key that is not in the dictionary gives an invalid variant, which toBool reads as false.
    return UserDefaults::standardUserDefaults()->dictionaryForKey(VRNSVDocumentDefaults).value(key);
}

void AppDelegate::setDocumentDefaultValue(const QVariant &value, const QString &key)
{
    // The whole dictionary is written back: the user's own copy then holds
    // every new-document default, the changed one included.
    const auto defaults = UserDefaults::standardUserDefaults();
    // A copy of the stored dictionary: the change takes effect with setObject below and not
    // before.
    QVariantMap documentDefaults = defaults->dictionaryForKey(VRNSVDocumentDefaults);
    documentDefaults.insert(key, value);
    defaults->setObject(documentDefaults, VRNSVDocumentDefaults);
}

void AppDelegate::toggleDocumentDefault(const QString &key)
{
    // Writes the number 1 or 0, not a boolean. A key that is missing counts as off, so its first
    // toggle stores 1 and the next one 0.
    setDocumentDefaultValue(qlonglong(documentDefaultValueForKey(key).toBool() ? 0 : 1), key);
}

void AppDelegate::toggleHelplineGridVisibility(Object *)
{
    // Like the toggles after it, this changes the stored default and nothing else; the check mark
    // follows when validateMenuItem next reads the dictionary.
    toggleDocumentDefault(QStringLiteral("HelplineGridVisible"));
}
void AppDelegate::toggleHelplineGridSnapping(Object *)
{
    toggleDocumentDefault(QStringLiteral("SnapToHelplineGrid"));
}
void AppDelegate::toggleFrameHelplineVisibility(Object *)
{
    toggleDocumentDefault(QStringLiteral("FrameHelplineVisible"));
}
void AppDelegate::toggleSmartGuides(Object *)
{
    toggleDocumentDefault(QStringLiteral("SmartGuides"));
}
void AppDelegate::toggleHelplineVisibility(Object *)
{
    toggleDocumentDefault(QStringLiteral("KPLDefaultDocHelplineVis"));
}
void AppDelegate::toggleHelplineSnapping(Object *)
{
    toggleDocumentDefault(QStringLiteral("KPLDefaultDocHelplineSnap"));
}
void AppDelegate::toggleOverprintVisibility(Object *)
{
    toggleDocumentDefault(QStringLiteral("KPLDefaultDocOverprintVis"));
}
void AppDelegate::toggleHelplineProtecting(Object *)
{
    toggleDocumentDefault(QStringLiteral("KPLDefaultProtectHelplines"));
}

// --- grid and guides of new documents

void AppDelegate::showDocumentSetup(Object *)
{
    // A new dialog is made for each call. This variable holds it while runModal blocks, and
    // nothing here keeps it for the next time.
    const auto dialog = create<VRNAbstractDialogWindowController>();
    dialog->setAccessoryViewController(
        VRNDefaultDocumentDomain::documentSetupViewControllerForDefaults());
    dialog->runModal();
}

void AppDelegate::showDocumentGridEditor(Object *)
{
    // Null takes the place of a document's view model, because the settings meant here are those
    // of new documents and not of an open one. The guide dialog below is called in the same way.
    VRNDocumentGridEditor::runModalWithDocumentViewModel(nullptr);
}

void AppDelegate::showHelplineParameterDialog(Object *)
{
    VRNHelplineDialogs::runModalWithDocumentViewModel(nullptr);
}

// --- help and the web

namespace {

// The help pages ship in the program's resources, in the folder that the
// information key "CFBundleHelpBookName" names.
bool helpPageExists(const QString &page)
{
    const auto bundle = Bundle::mainBundle();
    const QString book =
        bundle
            ? bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleHelpBookName")).toString()
            : QString();
    // With a help book named "Book", the page index.html is looked for as Book/index.html below
    // the resource path. The test for an empty name must come first: a null bundle gives an empty
    // name, so the test also keeps the null bundle from being used for its resource path.
    return !book.isEmpty() &&
           QFileInfo(QDir(QDir(bundle->resourcePath()).filePath(book)).filePath(page)).isFile();
}

} // namespace

void AppDelegate::showHelp(Object *)
{
    // validateMenuItem checks for this same page name and disables the item when the page is not
    // in the resources, so the name must be changed in both places. The same holds for the
    // keyboard page below.
    vrnappkit::openHelpAnchor(QString(), QStringLiteral("index.html"), QString());
}

void AppDelegate::showHelpKeyboardShortcuts(Object *)
{
    vrnappkit::openHelpAnchor(QString(), QStringLiteral("appendix_keyboard.htm"), QString());
}

void AppDelegate::visitURLForKey(const QString &key)
{
    // A key without a translation comes back as itself, which is how the test below can tell that
    // there is no address for it.
    const QString text = localizedString(key);
    // Strict mode makes a malformed address invalid instead of mending it, so it is turned away
    // below.
    const QUrl url(text, QUrl::StrictMode);
    // Only web pages are opened; a key without its address opens nothing.
    if (text == key || !url.isValid() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return;
    // The opener reports whether it could open the page, and only a failure goes on to the log and
    // the message. Addresses turned away above return without either.
    if (urlOpener(url))
        return;
    // The user asked for the page: a machine that cannot show it says so.
    log(QStringLiteral("No application to open web pages (%1).").arg(url.toString()));
    SorvinaApplication::presentError(
        Error(VRNAppKit::VRNAppKitErrorDomain, 0,
              {{LocalizedDescriptionKey, QStringLiteral("The web page could not be opened.")},
               {LocalizedRecoverySuggestionKey,
                QStringLiteral("There is no application on this computer to open web pages. "
                               "Install a web browser, or set one as the desktop's application "
                               "for web pages, and try again.")}}));
}

void AppDelegate::visitSorvinaOnline(Object *)
{
    visitURLForKey(QStringLiteral("VisitSorvinaOnlineURL"));
}
void AppDelegate::visitSorvinaFAQOnline(Object *)
{
    visitURLForKey(QStringLiteral("VisitSorvinaFAQOnlineURL"));
}
void AppDelegate::visitSorvinaForumOnline(Object *)
{
    visitURLForKey(QStringLiteral("VisitSorvinaForumOnlineURL"));
}
void AppDelegate::visitSorvinaSupportOnline(Object *)
{
    visitURLForKey(QStringLiteral("VisitSorvinaSupportOnlineURL"));
}
void AppDelegate::visitSorvinaWhatsNewOnline(Object *)
{
    visitURLForKey(QStringLiteral("VisitSorvinaWhatsNewOnlineURL"));
}

// --- panels and editor windows

void AppDelegate::addDocumentWindow(Object *sender)
{
    // The editor's identifier travels in the menu item's represented object, so a sender of
    // another kind, or none, is a mistake in the calling code and throws. A missing document or an
    // empty identifier can happen in normal use and simply returns.
    auto *item = dynamic_cast<MenuItem *>(sender);
    if (!item) {
        log(QStringLiteral("Cound not change slot view."));
        throw Exception(QStringLiteral("Cound not change slot view"),
                        QStringLiteral("Sender is not a menu item and for that has no class name "
                                       "as represented object."));
    }
    // Null when no document is current, and also when the current one is not a MyDocument.
    const auto document = std::dynamic_pointer_cast<MyDocument>(
        DocumentController::sharedDocumentController()->currentDocument());
    const QString identifier = item->representedObject().toString();
    if (!document || identifier.isEmpty())
        return;
    // The document may have no controller to give for the identifier; then no window is shown.
    if (const auto controller =
            document->addWindowControllerWithEditorViewControllerIdentifier(identifier))
        controller->showWindow(sender);
}

namespace {

// The first visible inspector panel's window, or null.
std::shared_ptr<VRNInspectorPanel> firstVisibleInspectorPanel()
{
    // isWindowLoaded is asked first because window() would load a window that is not there yet,
    // and a mere search for a visible panel would then build windows nobody asked for.
    for (const auto &panel : VRNInspectorRegistry::sharedRegistry()->inspectorPanelControllers())
        if (panel->isWindowLoaded() && panel->window()->isVisible())
            if (auto window = std::dynamic_pointer_cast<VRNInspectorPanel>(panel->window()))
                return window;
    return nullptr;
}

// The inspectors shown, the first of them with the keyboard.
void showInspectorPanelsWithKeyboard()
{
    const auto &registry = VRNInspectorRegistry::sharedRegistry();
    Error error;
    // With a panel already visible the second test is skipped, and the method goes straight on to
    // the keyboard. Otherwise showAllInspectorPanels does the showing, and error is read only
    // after it has failed.
    if (!registry->hasVisibleInspectorPanels() && !registry->showAllInspectorPanels(&error)) {
        SorvinaApplication::presentError(error);
        return;
    }
    if (const auto panel = firstVisibleInspectorPanel())
        panel->takeKeyboard();
}

} // namespace

void AppDelegate::toggleInspectorPanels(Object *)
{
    const auto &registry = VRNInspectorRegistry::sharedRegistry();
    // Goes by whether at least one panel is visible: with two panels of which one is shown, the
    // action hides that one and does not bring up the other.
    if (!registry->hasVisibleInspectorPanels()) {
        showInspectorPanelsWithKeyboard();
        return;
    }
    // A panel that had the keyboard gives it back to the inspected window.
    const auto panel = firstVisibleInspectorPanel();
    // Must be asked before the panels are hidden, since a hidden window is no longer the key
    // window. The pointer also keeps the panel alive for the call that follows the hiding.
    const bool hadKeyboard = panel && panel->isKeyWindow();
    registry->hideAllInspectorPanels();
    if (hadKeyboard)
        panel->cancelOperation(nullptr);
}

void AppDelegate::focusInspectorPanel(Object *)
{
    // Unlike toggleInspectorPanels this does not hide anything: with panels already visible it
    // just moves the keyboard to the first of them.
    showInspectorPanelsWithKeyboard();
}

void AppDelegate::addInspectorWindow(Object *)
{
    const auto &registry = VRNInspectorRegistry::sharedRegistry();
    Error error;
    const auto panel = registry->createInspectorPanelController(&error);
    if (!panel) {
        SorvinaApplication::presentError(error);
        return;
    }
    // Registered before it is shown, so that the searches and the hiding that go through the
    // registry reach the new panel too.
    registry->addInspectorPanelController(panel);
    panel->showWindow(nullptr);
}

void AppDelegate::toggleToolboxPanel(Object *sender)
{
    VRNToolBoxPanel::toggleToolboxPanel(sender);
}

// --- validation

bool AppDelegate::validateMenuItem(const MenuItem &constItem)
{
    // Validation also updates the item's title and check mark, which the const parameter would not
    // allow. The items passed in must therefore not be const objects themselves.
    auto &item = const_cast<MenuItem &>(constItem);
    const QString action = item.action();
    // While a modal window is up, each item validated here is disabled. This comes before
    // everything else, so titles and check marks stay as they were until it closes.
    if (Application::sharedApplication()->modalWindow())
        return false;
    // Gives an empty key for an action that is not one of the toggles, and that alone decides
    // whether the next branch is taken. For "toggleSmartGuides:" it gives "SmartGuides".
    const QString toggleKey = [&] {
        for (const auto &toggle : documentDefaultToggles())
            if (action == QLatin1String(toggle.action))
                return QString::fromLatin1(toggle.key);
        return QString();
    }();
    if (!toggleKey.isEmpty()) {
        const bool on = UserDefaults::standardUserDefaults()
                            ->dictionaryForKey(VRNSVDocumentDefaults)
                            .value(toggleKey)
                            .toBool();
        // A document window may have named the item after what it would
        // do ("Hide Page Guides"); here it is a switch again.
        if (const QString title = documentDefaultToggleTitle(action); !title.isEmpty())
            item.setTitle(title);
        item.setState(on ? ControlStateValue::On : ControlStateValue::Off);
        return true;
    }
    if (action == QLatin1String("showHelp:"))
        return helpPageExists(QStringLiteral("index.html"));
    if (action == QLatin1String("showHelpKeyboardShortcuts:"))
        return helpPageExists(QStringLiteral("appendix_keyboard.htm"));
    if (action == QLatin1String("addDocumentWindow:")) {
        // Repeats the conditions under which addDocumentWindow returns without doing anything, so
        // the item is disabled when choosing it would have no effect.
        const auto document = std::dynamic_pointer_cast<MyDocument>(
            DocumentController::sharedDocumentController()->currentDocument());
        const QString identifier = item.representedObject().toString();
        if (!document || identifier.isEmpty())
            return false;
        // The editor's class is asked whether it suits the current document, so no editor has to
        // be made for the check. An identifier without a registered class, or a class without this
        // class side, disables the item.
        const Class *cls = VRNEditorViewControllerRegistry::sharedEditorViewControllerRegistry()
                               ->classWithIdentifier(identifier);
        const auto *side = cls ? cls->classSide<VRNEditorViewControllerClassSide>() : nullptr;
        return side && side->validateForRepresentedObject(QVariant::fromValue(ObjectPtr(document)));
    }
    if (action == QLatin1String("toggleInspectorPanels:")) {
        // The title names what the next choice will do, so it has to be set again at each
        // validation, as the panels may have been shown or hidden in other ways.
        item.setTitle(
            localizedString(VRNInspectorRegistry::sharedRegistry()->hasVisibleInspectorPanels()
                                ? QStringLiteral("AppHideInspectorsString")
                                : QStringLiteral("AppShowInspectorsString")));
        return true;
    }
    // Left to the controller that also carries out the action, as it knows the state of its panel.
    if (action == QLatin1String("toggleDocumentPropertiesPanel:"))
        return VRNDocumentPropertiesPanelController::sharedController()->validateMenuItem(item);
    if (action == QLatin1String("toggleToolboxPanel:")) {
        const auto panel = VRNToolBoxPanel::sharedToolBoxPanel();
        // As with the inspectors, isWindowLoaded comes first so that validating a menu does not
        // load the tool box window.
        const bool visible = panel->isWindowLoaded() && panel->window()->isVisible();
        item.setTitle(localizedString(visible ? QStringLiteral("AppHideToolboxPanelString")
                                              : QStringLiteral("AppShowToolboxPanelString")));
        return true;
    }
    // An action not named above is enabled as long as no modal window is up.
    return true;
}

bool AppDelegate::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    // A menu item gets the full validation with title and check mark. Other controls have nothing
    // to update here and depend on the modal window alone, whatever their action.
    if (const auto *menuItem = dynamic_cast<const MenuItem *>(&item))
        return validateMenuItem(*menuItem);
    return !Application::sharedApplication()->modalWindow();
}
