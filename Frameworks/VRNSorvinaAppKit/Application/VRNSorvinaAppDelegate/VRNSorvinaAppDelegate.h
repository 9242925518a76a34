#pragma once

#include "Interface/Application.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QStringList>

#include <memory>

class VRNEditMode;

// The base of the program's application delegate: the framework's share of
// launch and quit. At launch (applicationWillFinishLaunching, which the
// program's delegate calls once it has made the shared edit-mode manager)
// it makes the custom templates folder, carries old templates over once,
// adds the framework's edit modes to the shared edit-mode manager and loads
// the default styles; each failure is presented and the next step still
// runs. At quit it writes the user defaults and saves the default styles.
//
// status: 0 while being made, 1 made, 2 launching, 3 launched.
// Main thread; made once by the program.
class VRNSorvinaAppDelegate : public platform::Object, public platform::ApplicationDelegate
{
    PLATFORM_OBJECT(VRNSorvinaAppDelegate, platform::Object)

    VRNSorvinaAppDelegate();
    ~VRNSorvinaAppDelegate() override;
    void init() override;

    unsigned long status() const { return m_status; }
    void setStatus(unsigned long status) { m_status = status; }

    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    platform::TerminateReply applicationShouldTerminate() override
    {
        return platform::TerminateReply::Now;
    }
    void applicationWillTerminate() override;

    // The default styles of new documents, in the user's support folder.
    virtual bool loadDefaultStyles(platform::Error *error);
    virtual bool saveDefaultStyles(platform::Error *error);

    // The class names of the framework's edit modes, in the order they are
    // added. Only classes this program has are listed.
    static QStringList frameworkEditModeClassNames();
    // One new edit mode of each named class, in order. A name that no
    // registered edit-mode class has is a programming error: it throws
    // platform::Exception ("VRNEditModeClassMissing") naming every such class,
    // before any mode is made.
    static QList<std::shared_ptr<VRNEditMode>> editModesOfClasses(const QStringList &classNames);
    // How many edit modes the last launch added.
    int addedEditModeCount() const { return m_addedEditModes; }

    // Web links; the program's delegate opens its pages.
    virtual void visitSorvinaOnline(platform::Object *) {}
    virtual void visitSorvinaFAQOnline(platform::Object *) {}
    virtual void visitSorvinaForumOnline(platform::Object *) {}
    virtual void visitSorvinaSupportOnline(platform::Object *) {}
    virtual void visitSorvinaWhatsNewOnline(platform::Object *) {}

protected:
    // Shows a failure of launch or quit to the user (through the document
    // controller); the program may show it otherwise.
    virtual void presentError(const platform::Error &error);

private:
    unsigned long m_status = 0;
    int m_addedEditModes = 0;
};
