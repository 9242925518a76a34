#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"

// The shape of the commands on a document's master spreads: every change
// runs inside a page transaction of the master page sequence and is
// announced to it under "pageContainerRepresentations". A document keeps at
// least one master spread.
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
    // Removes, or inserts at the indexes, the item spreads in one
    // transaction and re-pairs the sequence.
    bool removeSpreads(platform::Error *error);
    bool insertSpreads(const platform::IndexSet &indexes, platform::Error *error);

    std::shared_ptr<KPLDoc> m_documentModel;
};
