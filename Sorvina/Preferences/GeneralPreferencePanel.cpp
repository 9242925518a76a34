/*
 * Builds a preference pane with two check boxes and a reset button and ties them to the user
 * defaults. loadView() makes the controls, viewWillAppear() copies the stored settings into the
 * boxes, and the toggle actions write a box's state back at once, so there is no separate save
 * step. The pane keeps no copy of the settings apart from the boxes themselves.
 */
#include "Preferences/GeneralPreferencePanel.h"

#include "Shell/SorvinaFlippedView.h"
#include "SorvinaApplication/SorvinaApplication.h"

#include "AppKitExtensions/AlertSuppression.h"
#include "Foundation/Bundle.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/KeptWindows.h"

using namespace platform;

// The action names must equal the strings passed to the buttons in loadView().
PLATFORM_DEFINE_CLASS(GeneralPreferencePanel, [](Class &cls) {
    cls.addAction(QStringLiteral("resetAlertsAndWarnings:"),
                  &GeneralPreferencePanel::resetAlertsAndWarnings);
    cls.addAction(QStringLiteral("toggleShowWelcomeWindow:"),
                  &GeneralPreferencePanel::toggleShowWelcomeWindow);
    cls.addAction(QStringLiteral("toggleKeepWindows:"), &GeneralPreferencePanel::toggleKeepWindows);
})

QString GeneralPreferencePanel::localizedString(const QString &key)
{
    // The key is also passed as the fallback text.
    return Bundle::mainBundle()->localizedStringForKey(key, key,
                                                       QStringLiteral("GeneralPreferences"));
}

QIcon GeneralPreferencePanel::toolbarImageNamed(const QString &name)
{
    const QString path = Bundle::mainBundle()->pathForResource(name, QStringLiteral("svg"));
    // A missing resource gives a null icon, which callers can test with isNull().
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QIcon GeneralPreferencePanel::toolbarItemImage() const
{
    return toolbarImageNamed(QStringLiteral("ToolbarGeneral"));
}

QString GeneralPreferencePanel::toolbarItemLabel() const
{
    return localizedString(QStringLiteral("GeneralPrefPanelName"));
}

QString GeneralPreferencePanel::toolTip() const
{
    return localizedString(QStringLiteral("GeneralPrefToolTip"));
}

// Creates the controls at fixed places in a 480 by 180 view. The toggle actions use the members
// set here without a null check, so they need this to have run.
void GeneralPreferencePanel::loadView()
{
    auto view = create<SorvinaFlippedView>(Rect(0, 0, 480, 180));
    const ObjectPtr self = shared_from_this();
    m_showWelcome = SorvinaFlippedView::button(
        Rect(24, 24, 440, 24), localizedString(QStringLiteral("ShowWelcomeWindow")),
        ButtonType::Switch, self, QStringLiteral("toggleShowWelcomeWindow:"));
    view->addSubview(m_showWelcome);
    // This desktop has no setting of its own for it: the program asks.
    m_keepWindows = SorvinaFlippedView::button(
        Rect(24, 52, 440, 24), localizedString(QStringLiteral("KeepWindows")), ButtonType::Switch,
        self, QStringLiteral("toggleKeepWindows:"));
    view->addSubview(m_keepWindows);
    m_reset = SorvinaFlippedView::button(
        Rect(24, 100, 220, 30), localizedString(QStringLiteral("ResetAlertsAndWarnings")),
        ButtonType::MomentaryPushIn, self, QStringLiteral("resetAlertsAndWarnings:"));
    view->addSubview(m_reset);
    view->addSubview(SorvinaFlippedView::label(
        Rect(24, 136, 440, 20), localizedString(QStringLiteral("ResetAlertsAndWarningsText"))));
    setView(view);
    // Fills in the new boxes straight away, so they show the stored settings even if no further
    // call to viewWillAppear() follows.
    viewWillAppear();
}

// Can be called before loadView() and again later: boxes that do not exist yet are skipped, and
// existing ones take up settings changed elsewhere in the meantime.
void GeneralPreferencePanel::viewWillAppear()
{
    if (m_showWelcome)
        m_showWelcome->setState(
            UserDefaults::standardUserDefaults()->boolForKey(SorvinaShowWelcomeWindowKey) ? 1 : 0);
    if (m_keepWindows)
        m_keepWindows->setState(quitKeepsWindows() ? 1 : 0);
}

void GeneralPreferencePanel::toggleKeepWindows(Object *)
{
    // Only a state of 1 is stored as true; any other state is stored as false.
    UserDefaults::standardUserDefaults()->setBool(m_keepWindows->state() == 1,
                                                  QStringLiteral("NSQuitAlwaysKeepsWindows"));
}

void GeneralPreferencePanel::toggleShowWelcomeWindow(Object *)
{
    UserDefaults::standardUserDefaults()->setBool(m_showWelcome->state() == 1,
                                                  SorvinaShowWelcomeWindowKey);
}

void GeneralPreferencePanel::resetAlertsAndWarnings(Object *)
{
    VRNAppKit::resetAlertsAndWarnings(*UserDefaults::standardUserDefaults());
}
