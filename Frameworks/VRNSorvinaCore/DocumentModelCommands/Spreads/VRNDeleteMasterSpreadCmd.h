#pragma once

#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"
#include "VRNMasterSpreadCmd.h"

// Deletes master spreads, keeping those very spreads, and puts them back at
// their former indexes on undo. Deleting every master spread is refused.
class VRNDeleteMasterSpreadCmd : public VRNMasterSpreadCmd
{
    PLATFORM_OBJECT(VRNDeleteMasterSpreadCmd, VRNMasterSpreadCmd)

    VRNDeleteMasterSpreadCmd() = default;

    static QString defaultName()
    {
        static const VRNStaticCommandName name(QStringLiteral("DeleteMasterSpreads"),
                                               QStringLiteral("KPLSpreadCMDs"));
        return name.text();
    }
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "pageContainerRepresentations" for no
    // spread, a spread that is not one of the document's master spreads, or
    // all of them.
    bool prepareWithDocumentModel(const std::shared_ptr<KPLDoc> &documentModel,
                                  const QList<KPLPageContainerRepresentationPtr> &spreads,
                                  platform::Error *error);

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

private:
    platform::IndexSet m_indexes; // the spreads' indexes at the do
};
