#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModelCommands/Pages/VRNPageStructureRecord.h"

// The shape of the commands on a document's master spreads: every change
// runs inside a page transaction of the master page sequence and is
// announced to it under "pageContainerRepresentations". A document keeps at
// least one master spread. The master page sequence is kept as it stood
// before and after the first do: undo and redo bring back those very
// spreads in their places.
class VRNMasterSpreadCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNMasterSpreadCmd, VRNModelCommand)

    VRNMasterSpreadCmd() = default;

    std::shared_ptr<KPLDoc> documentModel() const { return m_documentModel; }
    KPLPageLayoutManagerPtr masterPageManager() const;

    bool verifyArguments(platform::Error *error) override;
    void doNotify() override;

protected:
    static QString nameForKey(const QString &key);
    QList<KPLPageContainerRepresentationPtr> spreadItems() const
    {
        return itemsOfClass<KPLPageContainerRepresentation>();
    }
    // The master page sequence, or null with the error naming the document
    // model when it has none.
    KPLPageLayoutManagerPtr mastersOrRefuse(platform::Error *error) const;
    // Removing the spreads would leave no master spread: refused.
    bool refuseRemovingEverySpread(platform::Error *error) const;
    // Removes the item spreads in one transaction and re-pairs the sequence.
    bool removeSpreads(platform::Error *error);
    // The master page sequence as it stood before (or after) the first do;
    // false with the step's error when it cannot be brought back.
    bool restoreMasters(bool after, platform::Error *error);

    VRNPageStructureRecord m_structure;

    std::shared_ptr<KPLDoc> m_documentModel;
};
