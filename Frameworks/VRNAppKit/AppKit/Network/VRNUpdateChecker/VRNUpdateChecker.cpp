/*
 * Posts this application's version to an update service, compares the revisions in the reply with
 * the local build number and offers what is newer in a modal window. checkForUpdatesAndNotify()
 * claims m_checking and starts a thread for runCheck(), which posts, reads the reply and picks the
 * offers. It then hands a result map to the interface thread and blocks while
 * notifyAboutUpdateToNewVersion() shows it. That map is the reply plus the offer bits, an error
 * mark, or empty when nothing is newer. Endpoint, version and timeout are read on the check's
 * thread, so set them before starting a check.
 */
#include "VRNUpdateChecker.h"

#include "AppKit/Network/VRNFormPost.h"
#include "VRNAppKit.h"

#include "AppKit/QORWebView/QORWebView.h"

#include "Foundation/Bundle.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/PropertyList.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Control.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/Log.h"
#include "Runtime/SharedInstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <QTimeZone>

#include <mutex>

// The constant's name becomes its value, and these values are the form part names and reply keys.
// Renaming a constant therefore changes what is sent to and expected from the service.
#define VRN_KEY(name) const QString name = QStringLiteral(#name);

// Keys of stored user defaults, written out because the values need not equal the constant names.
// A changed value would lose the settings already saved under it.
const QString VRNUpdateCheckerLastCheckDate = QStringLiteral("VRNUpdateChecker:LastCheckDate");
const QString VRNUpdateCheckerCheckForBetaUpdatesTooKey =
    QStringLiteral("VRNUpdateCheckerCheckForBetaUpdatesToo");
const QString VRNUpdateCheckerCheckForUpgradesTooKey =
    QStringLiteral("VRNUpdateCheckerCheckForUpgradesTooKey");
VRN_KEY(VRNUpdateCheckerLastCheckDateDidChangeNotification)
VRN_KEY(VRNUpdateCheckerVersionPlistKey)
VRN_KEY(VRNUpdateCheckerRevisionPlistKey)
VRN_KEY(VRNUpdateCheckerLocalPlistKey)
VRN_KEY(VRNUpdateCheckerMyLanguageKey)
VRN_KEY(VRNUpdateCheckerVersionDescriptionURLPlistKey)
VRN_KEY(VRNUpdateCheckerVersionDownloadURLPlistKey)
VRN_KEY(VRNUpdateCheckerBetaStatusPlistKey)
VRN_KEY(VRNUpdateCheckerBetaRevisionPlistKey)
VRN_KEY(VRNUpdateCheckerBetaVersionPlistKey)
VRN_KEY(VRNUpdateCheckerVersionBetaDescriptionURLPlistKey)
VRN_KEY(VRNUpdateCheckerBetaVersionDownloadURLPlistKey)
VRN_KEY(VRNUpdateCheckerUpgradeStatusPlistKey)
VRN_KEY(VRNUpdateCheckerUpgradeRevisionPlistKey)
VRN_KEY(VRNUpdateCheckerUpgradeVersionPlistKey)
VRN_KEY(VRNUpdateCheckerVersionUpgradeDescriptionURLPlistKey)
VRN_KEY(VRNUpdateCheckerUpgradeVersionDownloadURLPlistKey)

PLATFORM_DEFINE_CLASS(VRNUpdateChecker, [](platform::Class &cls) {
    // The string must match the one loadWindow() gives to setAction(), or the buttons no longer
    // reach the method and the modal run is not ended by them.
    cls.addAction(QStringLiteral("newVersionAvailableCloseAction:"),
                  &VRNUpdateChecker::newVersionAvailableCloseAction);
})

namespace {

// Used both to build the body and to announce it in postBlocking(); the two must agree for the
// server to split the parts.
const QString kBoundary = QStringLiteral("0xKhwrt36hfgu");
// Entries that runCheck() adds to the result map for notifyAboutUpdateToNewVersion(); they share
// the map with the reply's own keys, so they must differ from those.
const QString kOfferKey = QStringLiteral("VRNUpdateOffer");
const QString kErrorKey = QStringLiteral("isError");

QString text(const QString &key)
{
    const auto bundle = VRNAppKit::bundle();
    // A single space is passed as the fallback, so a text missing from the table can be told apart
    // and is returned as an empty string. Without a bundle the result is empty too.
    const QString value = bundle ? bundle->localizedStringForKey(key, QStringLiteral(" "),
                                                                 QStringLiteral("VRNUpdateChecker"))
                                 : QString();
    return value == QLatin1String(" ") ? QString() : value;
}

double secondsSinceReferenceDate()
{
    // Fixed in UTC so that the stored number does not depend on the local time zone. Dividing by
    // 1000.0 keeps the fraction: 1500 ms gives 1.5.
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference.msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0;
}

QString infoValue(const QString &key)
{
    const auto bundle = platform::Bundle::mainBundle();
    return bundle ? bundle->objectForInfoDictionaryKey(key).toString() : QString();
}

QString applicationDisplayName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Sorvina") : name;
}

} // namespace

std::shared_ptr<VRNUpdateChecker> VRNUpdateChecker::sharedUpdateChecker()
{
    // The default is registered once, before the instance is handed out, so that
    // timeIntervalForLastCheck() reads 0 when no check was recorded.
    static std::once_flag defaults;
    std::call_once(defaults, [] {
        platform::UserDefaults::standardUserDefaults()->registerDefaults(
            {{VRNUpdateCheckerLastCheckDate, 0.0}});
    });
    // Its window goes as Qt shuts down.
    return platform::sharedInstance<VRNUpdateChecker>();
}

QUrl VRNUpdateChecker::endpointURL() const
{
    // An address given to setEndpointURL() wins over the one in the property list; setting an
    // empty URL brings the latter back.
    if (!m_endpoint.isEmpty())
        return m_endpoint;
    return VRNFormPost::endpointFromInfoPlist(QStringLiteral("VRNUpdateCheckerCGIURL"));
}

void VRNUpdateChecker::setApplicationVersion(const QString &build, const QString &revision)
{
    m_build = build;
    m_revision = revision;
}

double VRNUpdateChecker::timeIntervalForLastCheck() const
{
    return platform::UserDefaults::standardUserDefaults()->doubleForKey(
        VRNUpdateCheckerLastCheckDate);
}

int VRNUpdateChecker::offerForReply(const QVariantMap &reply, qint64 build, bool betas,
                                    bool upgrades)
{
    // Missing keys read as false or 0, so for a build of 0 or more an absent entry makes no offer.
    // Equal revisions make none either. With build 500, release 510 and an active beta 520, the
    // result is 1 without betas and 3 (1 | 2) with them. The release needs no status flag or user
    // setting.
    int offer = 0;
    if (reply.value(VRNUpdateCheckerUpgradeStatusPlistKey).toBool() && upgrades &&
        reply.value(VRNUpdateCheckerUpgradeRevisionPlistKey).toLongLong() > build)
        offer = UpgradeOffer;
    if (reply.value(VRNUpdateCheckerBetaStatusPlistKey).toBool() && betas &&
        reply.value(VRNUpdateCheckerBetaRevisionPlistKey).toLongLong() > build)
        offer |= BetaOffer;
    if (reply.value(VRNUpdateCheckerRevisionPlistKey).toLongLong() > build)
        offer |= ReleaseOffer;
    return offer;
}

bool VRNUpdateChecker::checkForUpdatesAndNotify(bool notify)
{
    // exchange() tests and claims the flag in one step, so two callers at the same moment cannot
    // both start a check. The flag is released at the end of runCheck()'s interface-thread part.
    if (m_checking.exchange(true)) {
        platform::log(QStringLiteral("VRNUpdateChecker: a check is already running"));
        return false;
    }
    // The thread's function holds a shared pointer, which keeps the checker alive until the check
    // has ended even if every other owner lets go.
    auto self = std::static_pointer_cast<VRNUpdateChecker>(shared_from_this());
    QThread *thread = QThread::create([self, notify] { self->runCheck(notify); });
    // The thread object has no parent and deletes itself after finishing.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return true;
}

void VRNUpdateChecker::runCheck(bool notify)
{
    // Values from setApplicationVersion() take precedence, one by one: an empty build or revision
    // falls back to the property list separately.
    const QString build =
        m_build.isEmpty() ? infoValue(QStringLiteral("CFBundleVersion")) : m_build;
    const QString revision =
        m_revision.isEmpty() ? infoValue(QStringLiteral("CFBundleRevision")) : m_revision;
    const QByteArray body = VRNFormPost::multipartBody(
        kBoundary, {{VRNUpdateCheckerVersionPlistKey, build},
                    {VRNUpdateCheckerRevisionPlistKey, revision},
                    {VRNUpdateCheckerLocalPlistKey, QLocale().name()},
                    {VRNUpdateCheckerMyLanguageKey, text(QStringLiteral("MyLanguage"))}});
    // Blocks this thread, not the interface, until the reply or the time limit.
    const VRNFormPost::Reply reply = VRNFormPost::postBlocking(
        endpointURL(), QStringLiteral("VRNUpdateChecker"), kBoundary, body, m_timeoutMs);
    // A reply counts only when the server answered with success and a
    // property list of values; anything else is a failed check.
    QVariantMap values;
    if (reply.succeeded())
        values = platform::PropertyList::read(reply.bytes).toMap();

    // Three settled cases follow: a failed check, shown as an error only with notify; an offer,
    // shown in either case; and nothing newer, shown as "up to date" only with notify, for which
    // result stays empty. An empty property list, or one that is not a map, also counts as failed.
    QVariantMap result;
    bool show = true;
    bool recordCheck = false;
    if (values.isEmpty()) {
        if (notify)
            result.insert(kErrorKey, true);
        else
            show = false;
    } else {
        recordCheck = true;
        auto defaults = platform::UserDefaults::standardUserDefaults();
        // A build that is not a whole number converts to 0, so any positive release revision then
        // counts as newer.
        const int offer =
            offerForReply(values, build.toLongLong(),
                          defaults->boolForKey(VRNUpdateCheckerCheckForBetaUpdatesTooKey),
                          defaults->boolForKey(VRNUpdateCheckerCheckForUpgradesTooKey));
        if (offer != 0) {
            result = values;
            result.insert(kOfferKey, offer);
        } else if (!notify) {
            show = false;
        }
    }
    // The rest runs on the interface thread; this thread waits for it.
    auto self = std::static_pointer_cast<VRNUpdateChecker>(shared_from_this());
    // The blocking connection holds this thread until the windows are closed, which keeps
    // m_checking set for that whole time. It would deadlock if runCheck() were called on the
    // interface thread itself.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, result, show, recordCheck] {
            // The date is stored before any window opens, so it does not wait for the user's
            // answer. Observers are told after the new value is in place.
            if (recordCheck) {
                platform::UserDefaults::standardUserDefaults()->setDouble(
                    secondsSinceReferenceDate(), VRNUpdateCheckerLastCheckDate);
                platform::NotificationCenter::defaultCenter()->post(
                    VRNUpdateCheckerLastCheckDateDidChangeNotification, nullptr);
            }
            if (show)
                self->notifyAboutUpdateToNewVersion(result);
            // Released before checkFinished is called, so that the callback can start another
            // check.
            self->m_checking = false;
            // A silent outcome is reported as shown = false, which tells it apart from the empty
            // map of an "up to date" alert.
            if (self->checkFinished)
                self->checkFinished(show ? result : QVariantMap{{QStringLiteral("shown"), false}});
        },
        Qt::BlockingQueuedConnection);
}

void VRNUpdateChecker::loadWindow()
{
    // Built on the first offer and reused for later ones; titles, addresses and the button state
    // are filled in per offer.
    if (m_window)
        return;
    // The rows are laid out by hand inside the height of 420: buttons from 14 to 42, web view from
    // 56 to 372, title from 380 to 402. Changing one means moving its neighbours.
    m_window = platform::create<platform::Window>(platform::Rect(0, 0, 560, 420), 1u);
    auto content = m_window->contentView();
    m_titleField = platform::create<platform::TextField>(platform::Rect(20, 380, 520, 22));
    m_titleField->setEditable(false);
    content->addSubview(m_titleField);
    m_webView = platform::create<QORWebView>(platform::Rect(20, 56, 520, 316));
    content->addSubview(m_webView);
    m_cancelButton =
        platform::create<platform::Button>(platform::Rect(320, 14, 100, 28), QString());
    // The tag becomes the modal answer: 0 closes, 1 opens the download address.
    m_cancelButton->cell()->setTag(0);
    m_downloadButton =
        platform::create<platform::Button>(platform::Rect(430, 14, 110, 28), QString());
    m_downloadButton->cell()->setTag(1);
    m_downloadButton->setKeyEquivalentReturn(true);
    for (const auto &button : {m_cancelButton, m_downloadButton}) {
        button->setAction(QStringLiteral("newVersionAvailableCloseAction:"));
        button->setTarget(shared_from_this());
        content->addSubview(button);
    }
}

QString VRNUpdateChecker::offeredTitle() const
{
    return m_titleField ? m_titleField->stringValue() : QString();
}

void VRNUpdateChecker::notifyAboutUpdateToNewVersion(const QVariantMap &result)
{
    const QString appName = applicationDisplayName();
    int offer = result.value(kOfferKey).toInt();
    m_downloadURL = QUrl();
    struct Keys
    {
        int bit;
        QString version, revision, description, download, title;
    };
    // The order of the table is the order of the windows. An offer of 5 (upgrade and release)
    // shows the upgrade, leaves 1, then shows the release and leaves 0.
    const Keys all[] = {
        {UpgradeOffer, VRNUpdateCheckerUpgradeVersionPlistKey,
         VRNUpdateCheckerUpgradeRevisionPlistKey,
         VRNUpdateCheckerVersionUpgradeDescriptionURLPlistKey,
         VRNUpdateCheckerUpgradeVersionDownloadURLPlistKey,
         QStringLiteral("VRNUpdateChecker_UpgradeTitle")},
        {BetaOffer, VRNUpdateCheckerBetaVersionPlistKey, VRNUpdateCheckerBetaRevisionPlistKey,
         VRNUpdateCheckerVersionBetaDescriptionURLPlistKey,
         VRNUpdateCheckerBetaVersionDownloadURLPlistKey,
         QStringLiteral("VRNUpdateChecker_BetaTitle")},
        {ReleaseOffer, VRNUpdateCheckerVersionPlistKey, VRNUpdateCheckerRevisionPlistKey,
         VRNUpdateCheckerVersionDescriptionURLPlistKey, VRNUpdateCheckerVersionDownloadURLPlistKey,
         QStringLiteral("VRNUpdateChecker_UpdateTitle")},
    };
    // Remembered now because the loop clears the bits as it goes, and the alert below must appear
    // only when there was no offer.
    const bool hadOffer = offer > 0;
    for (const Keys &k : all) {
        if (!(offer & k.bit))
            continue;
        offer &= ~k.bit;
        loadWindow();
        m_window->setTitle(text(k.title));
        m_downloadURL = QUrl(result.value(k.download).toString());
        // The override replaces the address of whichever offer is shown and passes through the
        // same test as one from the reply.
        if (!m_overwrittenDownloadURL.isEmpty())
            m_downloadURL = m_overwrittenDownloadURL;
        // The reply is outside input: it may name only secure web addresses,
        // never a local file, a program or another scheme for the desktop
        // to open.
        if (!m_downloadURL.isEmpty() && !VRNFormPost::isAllowedEndpoint(m_downloadURL)) {
            platform::log(QStringLiteral("VRNUpdateChecker: refused the download address %1")
                              .arg(m_downloadURL.toString()));
            m_downloadURL = QUrl();
        }
        const QUrl page(result.value(k.description).toString());
        // Only secure web pages are shown; anything else leaves the view empty.
        if (VRNFormPost::isAllowedEndpoint(page))
            m_webView->loadURL(page);
        // The three values go into a single arg() call, so a "%1" inside a value from the reply is
        // not itself replaced.
        m_titleField->setStringValue(text(QStringLiteral("NEW_VERSION_TEXT"))
                                         .arg(appName, result.value(k.version).toString(),
                                              result.value(k.revision).toString()));
        m_cancelButton->setTitle(text(QStringLiteral("VRNUpdateChecker_CancelButtonText")));
        m_downloadButton->setTitle(text(QStringLiteral("VRNUpdateChecker_DownloadButtonText")));
        // An empty QUrl is not valid, so a missing or refused address disables the button.
        m_downloadButton->setEnabled(m_downloadURL.isValid());
        m_window->center();
        // Returns when newVersionAvailableCloseAction() stops the modal run; the next offer, if
        // there is one, follows after that.
        const long answer = platform::Application::sharedApplication()->runModalForWindow(m_window);
        if (answer == 1 && VRNFormPost::isAllowedEndpoint(m_downloadURL)) {
            if (urlOpener)
                urlOpener(m_downloadURL);
            else
                QDesktopServices::openUrl(m_downloadURL);
        }
    }
    if (hadOffer)
        return;
    platform::Alert alert;
    alert.setAlertStyle(platform::AlertStyle::Informational);
    if (result.value(kErrorKey).toBool()) {
        alert.setMessageText(text(QStringLiteral("UPDATE_ERROR_TITLE")));
        alert.setInformativeText(text(QStringLiteral("UPDATE_ERROR_TEXT")).arg(appName));
    } else {
        alert.setMessageText(text(QStringLiteral("UP_TO_DATE_TITLE")));
        alert.setInformativeText(text(QStringLiteral("UP_TO_DATE_TEXT")).arg(appName));
    }
    alert.runModal();
}

void VRNUpdateChecker::newVersionAvailableCloseAction(platform::Object *sender)
{
    // A sender that is null or not a control counts as tag 0, which closes without downloading.
    long tag = 0;
    if (auto *control = dynamic_cast<platform::Control *>(sender))
        tag = control->tag();
    if (m_window)
        m_window->orderOut(nullptr);
    platform::Application::sharedApplication()->stopModalWithCode(tag);
}
