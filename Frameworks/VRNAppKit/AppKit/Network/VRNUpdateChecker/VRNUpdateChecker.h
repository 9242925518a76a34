#pragma once

#include "Runtime/Object.h"

#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

namespace platform {
class Button;
class TextField;
class Window;
} // namespace platform
class QORWebView;

extern const QString VRNUpdateCheckerLastCheckDate; // "VRNUpdateChecker:LastCheckDate"
extern const QString
    VRNUpdateCheckerCheckForBetaUpdatesTooKey; // "VRNUpdateCheckerCheckForBetaUpdatesToo"
extern const QString
    VRNUpdateCheckerCheckForUpgradesTooKey; // "VRNUpdateCheckerCheckForUpgradesTooKey"
extern const QString VRNUpdateCheckerLastCheckDateDidChangeNotification;

// Form parts and reply keys (each value is its own name).
extern const QString VRNUpdateCheckerVersionPlistKey;
extern const QString VRNUpdateCheckerRevisionPlistKey;
extern const QString VRNUpdateCheckerLocalPlistKey;
extern const QString VRNUpdateCheckerMyLanguageKey;
extern const QString VRNUpdateCheckerVersionDescriptionURLPlistKey;
extern const QString VRNUpdateCheckerVersionDownloadURLPlistKey;
extern const QString VRNUpdateCheckerBetaStatusPlistKey;
extern const QString VRNUpdateCheckerBetaRevisionPlistKey;
extern const QString VRNUpdateCheckerBetaVersionPlistKey;
extern const QString VRNUpdateCheckerVersionBetaDescriptionURLPlistKey;
extern const QString VRNUpdateCheckerBetaVersionDownloadURLPlistKey;
extern const QString VRNUpdateCheckerUpgradeStatusPlistKey;
extern const QString VRNUpdateCheckerUpgradeRevisionPlistKey;
extern const QString VRNUpdateCheckerUpgradeVersionPlistKey;
extern const QString VRNUpdateCheckerVersionUpgradeDescriptionURLPlistKey;
extern const QString VRNUpdateCheckerUpgradeVersionDownloadURLPlistKey;

// Asks the maker's update service whether a newer release, beta or upgrade
// exists, and offers it in a window that shows its description page and can
// open its download address.
//
// A check posts a form to the service on a thread of its own, with a time
// limit; the reply (a property list) is evaluated there and the result is
// shown on the interface thread: one window per offer (upgrade, then beta,
// then release), or, when asked to notify, an "up to date" or an error
// alert. Only a check that got a usable reply records the check date.
class VRNUpdateChecker : public platform::Object
{
    PLATFORM_OBJECT(VRNUpdateChecker, platform::Object)

    enum Offer : int { ReleaseOffer = 1, BetaOffer = 2, UpgradeOffer = 4 };

    static std::shared_ptr<VRNUpdateChecker> sharedUpdateChecker();

    // Starts a check and returns at once. One check runs at a time: while one
    // runs (its windows included), another is not started and false is
    // returned.
    bool checkForUpdatesAndNotify(bool notify);
    bool isChecking() const { return m_checking.load(); }
    void overwriteDownloadURL(const QUrl &url) { m_overwrittenDownloadURL = url; }
    QUrl overwrittenDownloadURL() const { return m_overwrittenDownloadURL; }
    // Seconds since 2001-01-01 of the last check with a usable reply; 0 when none.
    double timeIntervalForLastCheck() const;

    // The offer bits a reply makes for this application's build number.
    static int offerForReply(const QVariantMap &reply, qint64 applicationBuild, bool betas,
                             bool upgrades);

    // The service address (from the information property list unless set)
    // and this application's version and build (likewise).
    QUrl endpointURL() const;
    void setEndpointURL(const QUrl &url) { m_endpoint = url; }
    void setApplicationVersion(const QString &build, const QString &revision);
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // The interface-thread part of a check: shows the offers or the alert.
    void notifyAboutUpdateToNewVersion(const QVariantMap &result);
    // The offer window's buttons: tag 1 downloads, others close.
    void newVersionAvailableCloseAction(platform::Object *sender);

    // Opens addresses (the desktop's browser unless replaced).
    std::function<void(const QUrl &)> urlOpener;
    // Called on the interface thread after each check's result was shown.
    std::function<void(const QVariantMap &result)> checkFinished;
    // Set while an offer window runs, for watching it.
    std::shared_ptr<platform::Window> offerWindow() const { return m_window; }
    std::shared_ptr<platform::Button> downloadButton() const { return m_downloadButton; }
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancelButton; }
    QString offeredTitle() const;
    // The offered download address; only https addresses (and http on this
    // machine) are taken from a reply, anything else leaves it empty and the
    // download button disabled.
    QUrl downloadURL() const { return m_downloadURL; }

private:
    void loadWindow();
    void runCheck(bool notify);

    QUrl m_endpoint;
    QString m_build;
    QString m_revision;
    int m_timeoutMs = 30000;
    QUrl m_overwrittenDownloadURL;
    QUrl m_downloadURL;
    std::shared_ptr<platform::Window> m_window;
    std::shared_ptr<QORWebView> m_webView;
    std::shared_ptr<platform::TextField> m_titleField;
    std::shared_ptr<platform::Button> m_downloadButton;
    std::shared_ptr<platform::Button> m_cancelButton;
    std::atomic<bool> m_checking{false};
};
