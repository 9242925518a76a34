#include "ShellWindowTestSupport.h"
#include "TestSupport.h"

#include "AppDelegate/AppDelegate.h"
#include "SorvinaApplication/SorvinaApplication.h"

#include "AppKit/GUIRegistry/VRNToolBox/VRNToolBoxPanel.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "DocumentDomains/VRNDefaultDocumentDomain/VRNDefaultDocumentDomain.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"

#include "Foundation/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

// A second domain, as a plug-in adds one.
class SelectionTestDomain : public VRNDefaultDocumentDomain
{
    PLATFORM_OBJECT(SelectionTestDomain, VRNDefaultDocumentDomain)
public:
    QString docDomainIdentifier() const override
    {
        return QStringLiteral("org.vrn.SelectionTests");
    }
};

} // namespace

PLATFORM_DEFINE_CLASS(SelectionTestDomain, [](platform::Class &) {})

// Launch selects the domain the user defaults keep from the last run when it
// is registered, else the default domain; from the end of launch on, every
// selection is kept for the next run.
TEST(DocumentDomainSelection, LaunchSelectsTheStoredDomainAndEverySelectionIsKept)
{
    SHELL_ON_X_SERVER();
    const auto delegate = shelltest::delegate();
    VRNDocumentDomainServer &server = VRNDocumentDomainServer::sharedDocumentDomainServer();
    const auto other = platform::create<SelectionTestDomain>();
    server.registerDomain(other);
    const auto defaults = platform::UserDefaults::standardUserDefaults();

    defaults->setString(other->docDomainIdentifier(), SorvinaSelectedDocDomainIdentifierKey);
    delegate->selectDocumentDomain();
    EXPECT_EQ(server.selectedDomain(), other);
    // A domain whose plug-in is gone: the default domain.
    defaults->setString(QStringLiteral("org.vrn.MissingPlugIn"),
                        SorvinaSelectedDocDomainIdentifierKey);
    delegate->selectDocumentDomain();
    EXPECT_EQ(server.selectedDomainIdentifier(), VRNDefaultDocumentDomain::identifier());

    defaults->setBool(false, SorvinaCheckForUpdatesAutomaticallyKey);
    defaults->setBool(true, "NSQuitAlwaysKeepsWindows");
    delegate->setDefaultLaunch(false);
    delegate->applicationDidFinishLaunching();
    server.setSelectedDomain(other);
    EXPECT_EQ(defaults->stringForKey(SorvinaSelectedDocDomainIdentifierKey),
              other->docDomainIdentifier());
    server.setSelectedDomain(server.defaultDomain());
    EXPECT_EQ(defaults->stringForKey(SorvinaSelectedDocDomainIdentifierKey),
              VRNDefaultDocumentDomain::identifier());

    delegate->setDefaultLaunch(true);
    defaults->removeObjectForKey("NSQuitAlwaysKeepsWindows");
    server.unregisterDomain(other);
}
