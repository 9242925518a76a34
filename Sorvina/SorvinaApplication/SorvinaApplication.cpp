/*
 * Holds the application-wide services: default preferences, notification centres, an undo manager
 * of its own, and event dispatch. init works in a fixed order: it registers the defaults, calls
 * the base class, creates the notification objects and then installs the hooks through which other
 * modules present errors and find command targets. The undo and redo actions and their validation
 * share one undo manager, the one the constructor gives to the command manager base. Events pass
 * through sendEvent, which redirects wheel events and leaves the rest to the base class.
 */
#include "SorvinaApplication/SorvinaApplication.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "Commands/ApplicationCommands.h"
#include "Documents/DocumentController.h"
#include "Foundation/Bundle.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/NotificationQueue.h"
#include "Foundation/PropertyList.h"
#include "Foundation/Threading.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/UserDefaultsController.h"
#include "Interface/Alert.h"
#include "Interface/Menu.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"
#include "LiveLink/LiveLink.h"
#include "QORAppKit.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "VRNAppKit.h"
#include "VRNSorvinaAppKit.h"
#include "VRNSorvinaCore.h"

#include <exception>
#include <mutex>

using namespace platform;

// Values are stored under these names, so changing one loses what users have saved.
// SorvinaDefaultDocumentDomainIdentifier is not a key but the value that defaultValues registers
// for the selected domain.
const QString SorvinaShowWelcomeWindowKey = QStringLiteral("SorvinaShowWelcomeWindow");
const QString SorvinaCheckForUpdatesAutomaticallyKey =
    QStringLiteral("SorvinaCheckForUpdatesAutomatically");
const QString SorvinaSelectedDocDomainIdentifierKey =
    QStringLiteral("SorvinaSelectedDocDomainIdentifier");
const QString SorvinaMaximumDocumentArchiveSizeKey =
    QStringLiteral("SorvinaMaximumDocumentArchiveSize");
const QString SorvinaDefaultDocumentDomainIdentifier =
    QStringLiteral("vrn.org/Sorvina/DefaultDocumentDomain");

PLATFORM_DEFINE_CLASS(SorvinaApplication, [](Class &cls) {
    // validateUserInterfaceItem compares against these same strings, so a renamed action must be
    // changed in both places.
    cls.addAction(QStringLiteral("undo:"), &SorvinaApplication::undoAction);
    cls.addAction(QStringLiteral("redo:"), &SorvinaApplication::redoAction);
    cls.addAction(QStringLiteral("linkBackEditRequest:"), &SorvinaApplication::linkBackEditRequest);
})

SorvinaApplication::SorvinaApplication()
    : VRNStandardCommandManager(std::make_shared<UndoManager>())
{
}

SorvinaApplication::~SorvinaApplication() = default;

void SorvinaApplication::init()
{
    // The defaults come before the base class's init, so that code started there already reads
    // registered values.
    initialize();
    Application::init();
    setupModelNotificationSupport();
    setErrorPresenter(&SorvinaApplication::presentError);
    // A partner application that cannot edit a live-linked item says why.
    LiveLink::setErrorPresenter(&SorvinaApplication::presentError);
    // Commands aimed at no document come here.
    VRNAppKit::CommandEntryHooks hooks;
    hooks.application = [] {
        return Application::instance() ? Application::sharedApplication() : ObjectPtr();
    };
    hooks.currentDocument = [] {
        return ObjectPtr(DocumentController::sharedDocumentController()->currentDocument());
    };
    hooks.presentError = &SorvinaApplication::presentError;
    VRNAppKit::setCommandEntryHooks(std::move(hooks));
}

void SorvinaApplication::initialize()
{
    // The flag is shared by the whole process, so further calls do nothing. Should setupDefaults
    // throw, the flag stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, &SorvinaApplication::setupDefaults);
}

// --- defaults

SorvinaDefaultsSource SorvinaApplication::mergeDefaults(const QList<SorvinaDefaultsSource> &sources)
{
    SorvinaDefaultsSource merged;
    merged.resetableKeys.reserve(100);
    for (const SorvinaDefaultsSource &source : sources) {
        // insert replaces an existing value, so for a key in several sources the last one wins: 1
        // from the first and 2 from the third gives 2. The resettable keys are a plain union.
        for (auto it = source.values.cbegin(); it != source.values.cend(); ++it)
            merged.values.insert(it.key(), it.value());
        merged.resetableKeys.unite(source.resetableKeys);
    }
    return merged;
}

QList<SorvinaDefaultsSource> SorvinaApplication::defaultsSources()
{
    // The order matters to mergeDefaults: the application's own values come first, so a module
    // further down overrides them where keys coincide.
    return {
        {defaultValues(), resetableUserDefaultsKeys()},
        {QORAppKit::defaultValues(), QORAppKit::resetableUserDefaultsKeys()},
        {VRNAppKit::defaultValues(), VRNAppKit::resetableUserDefaultsKeys()},
        {VRNSorvinaCore::defaultValues(), VRNSorvinaCore::resetableUserDefaultsKeys()},
        {VRNSorvinaAppKit::defaultValues(), VRNSorvinaAppKit::resetableUserDefaultsKeys()},
    };
}

void SorvinaApplication::setupDefaults()
{
    const SorvinaDefaultsSource merged = mergeDefaults(defaultsSources());
    const auto defaults = UserDefaults::standardUserDefaults();
    defaults->registerDefaults(merged.values);

    // A reset restores exactly the resettable keys, to their registered values.
    QVariantMap initial;
    // A resettable key that no source gives a value gets an invalid QVariant here.
    for (const QString &key : merged.resetableKeys)
        initial.insert(key, merged.values.value(key));
    UserDefaultsController::sharedUserDefaultsController()->setInitialValues(initial);

    // New-document defaults without the archived print settings are replaced
    // by the registered ones. The persistent domain is asked, not the merged
    // view, which would always answer the registered dictionary.
    const QVariantMap own = defaults->persistentDomain().value(VRNSVDocumentDefaults).toMap();
    if (!own.contains(KPLDefaultPrintInfo)) {
        const QVariantMap registered = merged.values.value(VRNSVDocumentDefaults).toMap();
        // With nothing stored, the whole registered dictionary is saved. Otherwise only the print
        // settings are added: stored A=1 and registered A=2 plus print settings give A=1 plus
        // print settings. If the registered dictionary lacks them, the stored one stays as it is.
        if (own.isEmpty()) {
            if (!registered.isEmpty())
                defaults->setObject(registered, VRNSVDocumentDefaults);
        } else if (registered.contains(KPLDefaultPrintInfo)) {
            // Only the missing entry is added: the user's other choices stay.
            QVariantMap fixed = own;
            fixed.insert(KPLDefaultPrintInfo, registered.value(KPLDefaultPrintInfo));
            defaults->setObject(fixed, VRNSVDocumentDefaults);
        }
    }
}

QVariantMap SorvinaApplication::defaultValues()
{
    const QString path = Bundle::mainBundle()->pathForResource(QStringLiteral("UserDefaults"),
                                                               QStringLiteral("plist"));
    // A missing file fails this assertion, whereas an unreadable one is only logged below, and the
    // method goes on to add the domain entry.
    PLATFORM_ASSERT(!path.isEmpty(), QStringLiteral("SorvinaApplication.cpp: the application "
                                                    "cannot find its user defaults"));
    Error error;
    QVariantMap values = PropertyList::readFile(path, nullptr, &error).toMap();
    if (!error.isNull())
        log(QStringLiteral("SorvinaApplication: unreadable user defaults: %1")
                .arg(error.localizedDescription()));
    values.insert(SorvinaSelectedDocDomainIdentifierKey, SorvinaDefaultDocumentDomainIdentifier);
    return values;
}

QSet<QString> SorvinaApplication::resetableUserDefaultsKeys()
{
    return {SorvinaShowWelcomeWindowKey, SorvinaCheckForUpdatesAutomaticallyKey,
            SorvinaSelectedDocDomainIdentifierKey, SorvinaMaximumDocumentArchiveSizeKey};
}

// --- notification centres

void SorvinaApplication::setupModelNotificationSupport()
{
    performOnMainThread(
        [this] {
            // Each object is made only if absent, so a repeated call keeps the existing centres
            // and their observers. The queue is built on the lazy centre, which therefore has to
            // come first.
            if (!m_notificationCenter)
                m_notificationCenter = std::make_shared<NotificationCenter>();
            if (!m_lazyNotificationCenter)
                m_lazyNotificationCenter = std::make_shared<NotificationCenter>();
            if (!m_lazyNotificationQueue)
                m_lazyNotificationQueue =
                    std::make_unique<NotificationQueue>(m_lazyNotificationCenter);
        },
        true);
}

std::shared_ptr<NotificationCenter> SorvinaApplication::notificationCenter() const
{
    return m_notificationCenter;
}

std::shared_ptr<NotificationCenter> SorvinaApplication::lazyNotificationCenter() const
{
    return m_lazyNotificationCenter;
}

NotificationQueue &SorvinaApplication::lazyNotificationQueue() const
{
    // setupModelNotificationSupport must have run before this, since the queue is made there.
    return *m_lazyNotificationQueue;
}

UndoManagerPtr SorvinaApplication::undoManager() const
{
    // The qualified name calls the base version; without it the method would call itself.
    return VRNStandardCommandManager::undoManager();
}

void SorvinaApplication::presentError(const Error &error)
{
    // The presenters installed in init all end here, so errors from commands and live links reach
    // the user through the document controller.
    DocumentController::sharedDocumentController()->presentError(error);
}

// --- actions

void SorvinaApplication::undoAction(Object *)
{
    const auto manager = undoManager();
    if (manager->canUndo())
        manager->undo();
    else
        beep();
}

void SorvinaApplication::redoAction(Object *)
{
    const auto manager = undoManager();
    if (manager->canRedo())
        manager->redo();
    else
        beep();
}

void SorvinaApplication::linkBackEditRequest(Object *) {}

bool SorvinaApplication::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    const QString action = item.action();
    auto *menuItem = dynamic_cast<const MenuItem *>(&item);
    if (action == QLatin1String("linkBackEditRequest:")) {
        // Validation also renames the item. It arrives const, hence the cast, and only menu items
        // are retitled; other kinds just get the answer. This action is refused in every case.
        if (menuItem)
            const_cast<MenuItem *>(menuItem)->setTitle(LiveLink::editNothingMenuTitle());
        return false;
    }
    const auto manager = undoManager();
    if (action == QLatin1String("undo:")) {
        if (menuItem)
            const_cast<MenuItem *>(menuItem)->setTitle(manager->undoMenuItemTitle());
        return manager->canUndo();
    }
    if (action == QLatin1String("redo:")) {
        if (menuItem)
            const_cast<MenuItem *>(menuItem)->setTitle(manager->redoMenuItemTitle());
        return manager->canRedo();
    }
    return Application::validateUserInterfaceItem(item);
}

// --- events

ScrollView *SorvinaApplication::scrollViewForWheel(Window &window, const Event &event) const
{
    const ViewPtr content = window.contentView();
    if (!content)
        return nullptr;
    const ViewPtr root = content->superview() ? content->superview() : content;
    const ViewPtr hit = root->hitTest(event.locationInWindow());
    if (!hit)
        return nullptr;
    ScrollView *candidate = hit->enclosingScrollView();
    if (!candidate || (event.modifierFlags() & CommandKeyMask))
        return candidate;
    // Outwards past the scroll views that cannot scroll in the wheel's
    // direction; when none can, the innermost one stays.
    ScrollView *walk = candidate;
    // With a vertical delta, an inner scroll view that has only a horizontal scroller is passed
    // over for an outer one with a vertical scroller. The horizontal search then goes on from
    // there, not from the innermost view.
    if (event.deltaY() != 0)
        while (walk && !walk->hasVerticalScroller())
            walk = walk->enclosingScrollView();
    if (walk && event.deltaX() != 0)
        while (walk && !walk->hasHorizontalScroller())
            walk = walk->enclosingScrollView();
    return walk ? walk : candidate;
}

void SorvinaApplication::sendEvent(Window &window, const Event &event)
{
    try {
        switch (event.type()) {
        case EventType::KeyDown:
            // A Command shortcut ends the edit mode override before the key is dispatched below.
            if (event.modifierFlags() & CommandKeyMask)
                VRNEditModeManager::sharedEditModeManager()->endEditModeOverride();
            break;
        case EventType::ScrollWheel:
            if (ScrollView *scrollView = scrollViewForWheel(window, event)) {
                scrollView->scrollWheel(event);
                // The scroll view has had the event; passing it on as well would handle it twice.
                return;
            }
            break;
        default:
            break;
        }
        Application::sendEvent(window, event);
    } catch (const std::exception &exception) {
        // An exception from a handler ends only this event: it is logged and not passed on to the
        // caller. Types not derived from std::exception are not caught.
        log(QStringLiteral("SorvinaApplication Exception: -sendEvent: %1")
                .arg(QString::fromUtf8(exception.what())));
    }
}
