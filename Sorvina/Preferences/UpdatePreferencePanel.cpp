/*
 * Shows the update preferences as three check boxes, a button and a date line. The check boxes
 * write straight to the user defaults, and viewWillAppear copies the defaults back into them, so
 * the defaults hold the lasting state. The date takes another path: the update checker's
 * notification reaches the observer set up in init, which calls updateLastCheckDate to convert the
 * time and showLastCheckDate to display it. That notification can arrive before loadView has made
 * the controls.
 */
#include "Preferences/UpdatePreferencePanel.h"

#include "Preferences/GeneralPreferencePanel.h"
#include "Shell/SorvinaFlippedView.h"
#include "SorvinaApplication/SorvinaApplication.h"

#include "AppKit/Network/VRNUpdateChecker/VRNUpdateChecker.h"
#include "Foundation/UserDefaults.h"

#include <QLocale>
#include <QTimeZone>

using namespace platform;

PLATFORM_DEFINE_CLASS(UpdatePreferencePanel, [](Class &cls) {
    cls.addAction(QStringLiteral("checkForUpdateNow:"), &UpdatePreferencePanel::checkForUpdateNow);
    cls.addAction(QStringLiteral("adjustUpdateCheckboxes:"),
                  &UpdatePreferencePanel::adjustUpdateCheckboxes);
    cls.addAction(QStringLiteral("toggleOption:"), &UpdatePreferencePanel::toggleOption);
})

UpdatePreferencePanel::~UpdatePreferencePanel()
{
    // The token is empty when init never ran. The observer's block holds the panel only weakly and
    // would stay registered after the panel is gone.
    if (m_observer)
        NotificationCenter::defaultCenter()->removeObserver(m_observer);
}

void UpdatePreferencePanel::init()
{
    VRNPreferencesViewController::init();
    // shared_from_this needs an owning shared_ptr, so this is done in init and not in the
    // constructor. A strong capture would let the block keep the panel alive, and the destructor
    // that removes the observer would not run.
    std::weak_ptr<UpdatePreferencePanel> weakSelf =
        std::static_pointer_cast<UpdatePreferencePanel>(shared_from_this());
    m_observer = NotificationCenter::defaultCenter()->addObserver(
        VRNUpdateCheckerLastCheckDateDidChangeNotification, nullptr, [weakSelf](const auto &) {
            if (const auto self = weakSelf.lock())
                self->updateLastCheckDate();
        });
}

QIcon UpdatePreferencePanel::toolbarItemImage() const
{
    return GeneralPreferencePanel::toolbarImageNamed(QStringLiteral("ToolbarUpdate"));
}

QString UpdatePreferencePanel::toolbarItemLabel() const
{
    return GeneralPreferencePanel::localizedString(QStringLiteral("UpdatePrefPanelName"));
}

QString UpdatePreferencePanel::toolTip() const
{
    return GeneralPreferencePanel::localizedString(QStringLiteral("UpdatePrefToolTip"));
}

void UpdatePreferencePanel::loadView()
{
    auto text = &GeneralPreferencePanel::localizedString;
    auto view = create<SorvinaFlippedView>(Rect(0, 0, 480, 200));
    const ObjectPtr self = shared_from_this();
    m_checkForUpdates = SorvinaFlippedView::button(
        Rect(24, 20, 420, 24), text(QStringLiteral("CheckForUpdatesAutomatically")),
        ButtonType::Switch, self, QStringLiteral("adjustUpdateCheckboxes:"));
    m_checkForBetas =
        SorvinaFlippedView::button(Rect(48, 50, 396, 24), text(QStringLiteral("CheckForBetas")),
                                   ButtonType::Switch, self, QStringLiteral("toggleOption:"));
    m_checkForUpgrades =
        SorvinaFlippedView::button(Rect(48, 78, 396, 24), text(QStringLiteral("CheckForUpgrades")),
                                   ButtonType::Switch, self, QStringLiteral("toggleOption:"));
    m_checkNow = SorvinaFlippedView::button(
        Rect(24, 120, 140, 30), text(QStringLiteral("CheckNow")), ButtonType::MomentaryPushIn, self,
        QStringLiteral("checkForUpdateNow:"));
    view->addSubview(m_checkForUpdates);
    view->addSubview(m_checkForBetas);
    view->addSubview(m_checkForUpgrades);
    view->addSubview(m_checkNow);
    view->addSubview(
        SorvinaFlippedView::label(Rect(24, 162, 90, 20), text(QStringLiteral("LastCheck"))));
    m_lastSearchDate = SorvinaFlippedView::label(Rect(114, 162, 340, 20), QString());
    view->addSubview(m_lastSearchDate);
    setView(view);
    viewWillAppear();
}

void UpdatePreferencePanel::viewWillAppear()
{
    // Testing the first check box is enough, because loadView makes all the controls together;
    // before that there is nothing to fill.
    if (!m_checkForUpdates)
        return;
    const auto defaults = UserDefaults::standardUserDefaults();
    m_checkForUpdates->setState(defaults->boolForKey(SorvinaCheckForUpdatesAutomaticallyKey));
    m_checkForBetas->setState(defaults->boolForKey(VRNUpdateCheckerCheckForBetaUpdatesTooKey));
    m_checkForUpgrades->setState(defaults->boolForKey(VRNUpdateCheckerCheckForUpgradesTooKey));
    updateLastCheckDate();
    // The two options keep their stored values while automatic checks are off; they are just
    // disabled.
    const bool automatic = m_checkForUpdates->state() == 1;
    m_checkForBetas->setEnabled(automatic);
    m_checkForUpgrades->setEnabled(automatic);
}

void UpdatePreferencePanel::checkForUpdateNow(Object *)
{
    VRNUpdateChecker::sharedUpdateChecker()->checkForUpdatesAndNotify(true);
}

// Saves the choice and applies the same enabling rule as viewWillAppear, so the two must change
// together.
void UpdatePreferencePanel::adjustUpdateCheckboxes(Object *)
{
    const bool automatic = m_checkForUpdates->state() == 1;
    UserDefaults::standardUserDefaults()->setBool(automatic,
                                                  SorvinaCheckForUpdatesAutomaticallyKey);
    m_checkForBetas->setEnabled(automatic);
    m_checkForUpgrades->setEnabled(automatic);
}

void UpdatePreferencePanel::toggleOption(Object *sender)
{
    const auto defaults = UserDefaults::standardUserDefaults();
    // One action serves both boxes, so the sender decides which key is written; another sender
    // changes nothing.
    if (sender == m_checkForBetas.get())
        defaults->setBool(m_checkForBetas->state() == 1, VRNUpdateCheckerCheckForBetaUpdatesTooKey);
    else if (sender == m_checkForUpgrades.get())
        defaults->setBool(m_checkForUpgrades->state() == 1, VRNUpdateCheckerCheckForUpgradesTooKey);
}

void UpdatePreferencePanel::updateLastCheckDate()
{
    const double interval = VRNUpdateChecker::sharedUpdateChecker()->timeIntervalForLastCheck();
    // The checker counts seconds from the first instant of 2001 (UTC).
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    // An interval of 0 or less counts as no check and gives an invalid date. Otherwise seconds
    // become whole milliseconds: 86400.5 gives 86400500, which is half a second past midnight UTC
    // on 2 January 2001.
    m_lastCheckDate = interval > 0 ? reference.addMSecs(qint64(interval * 1000)) : QDateTime();
    showLastCheckDate();
}

void UpdatePreferencePanel::showLastCheckDate()
{
    // Without a label the date is still kept in m_lastCheckDate, and viewWillAppear refreshes the
    // line once loadView has run.
    if (!m_lastSearchDate)
        return;
    m_lastSearchDate->setStringValue(
        m_lastCheckDate.isValid()
            ? QLocale().toString(m_lastCheckDate.toLocalTime(), QLocale::LongFormat)
            : GeneralPreferencePanel::localizedString(QStringLiteral("NeverChecked")));
}
