#pragma once

#include "VRNPageCmd.h"

#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

// Gives pages a master spread (none removes it) and refreshes the master
// elements of their spreads; undo gives each page the master it had, or
// none, and brings back the very master elements the spreads held, redo
// those the first do made.
class VRNSetMasterPageContainerCmd : public VRNPageCmd
{
    PLATFORM_OBJECT(VRNSetMasterPageContainerCmd, VRNPageCmd)

    VRNSetMasterPageContainerCmd() = default;

    static QString defaultName()
    {
        static const VRNStaticCommandName name(QStringLiteral("ChangeMasterPage"),
                                               QStringLiteral("KPLPageCMDs"));
        return name.text();
    }
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming the argument for a page of another manager,
    // a master spread of another document, a spread that is not one of the
    // master spreads, or pages of the master spreads (which have no master).
    bool prepareWithPageLayoutManager(const KPLPageLayoutManagerPtr &manager,
                                      const QList<KPLPageRepresentationPtr> &pages,
                                      const KPLPageContainerPtr &masterPageContainer,
                                      platform::Error *error);

    bool verifyArguments(platform::Error *error) override;
    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

private:
    // Gives each page its master of the list (the one master for all when
    // it has one entry) and restores the spreads' state around the do.
    bool restore(bool after, platform::Error *error);

    QList<KPLPageContainerPtr> m_oldMasterPageContainers; // one per page (may be null)
    KPLPageContainerPtr m_newMasterPageContainer;
};
