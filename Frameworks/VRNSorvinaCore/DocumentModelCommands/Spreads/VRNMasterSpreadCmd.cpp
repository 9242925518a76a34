/*
 * Holds the steps that commands on master spreads share: finding the master page sequence,
 * verifying the target, refusing bad arguments, removing spreads and switching between recorded
 * states. A derived command sets m_documentModel before using them and fills m_structure around
 * its own change, since restoreMasters works from that record.
 */
#include "VRNMasterSpreadCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(VRNMasterSpreadCmd, [](platform::Class &) {})

QString VRNMasterSpreadCmd::nameForKey(const QString &key)
{
    return VRNCommandName(key, QStringLiteral("KPLSpreadCMDs"));
}

KPLPageLayoutManagerPtr VRNMasterSpreadCmd::masterPageManager() const
{
    return m_documentModel ? platform::cachedPointerCast<KPLPageLayoutManager>(
                                 m_documentModel->masterPageManager())
                           : nullptr;
}

bool VRNMasterSpreadCmd::verifyArguments(platform::Error *error)
{
    if (!VRNModelCommand::verifyArguments(error))
        return false;
    // The null test comes first, so the ownership check is never given a missing model.
    return m_documentModel &&
           verifyObjectsBelongToTarget({m_documentModel}, QStringLiteral("documentModel"), error);
}

KPLPageLayoutManagerPtr VRNMasterSpreadCmd::mastersOrRefuse(platform::Error *error) const
{
    if (KPLPageLayoutManagerPtr masters = masterPageManager())
        return masters;
    VRNRefuseCommandArgument(error, className(), QStringLiteral("documentModel"),
                             QStringLiteral("it has no master pages"));
    return nullptr;
}

bool VRNMasterSpreadCmd::refuseRemovingEverySpread(platform::Error *error) const
{
    return VRNRefuseCommandArgument(error, className(),
                                    QStringLiteral("pageContainerRepresentations"),
                                    QStringLiteral("a document keeps at least one master spread"));
}

bool VRNMasterSpreadCmd::removeSpreads(platform::Error *error)
{
    const KPLPageLayoutManagerPtr masters = mastersOrRefuse(error);
    if (!masters)
        return false;
    // Removal and reformatting share one transaction, so the two form a single page change. The
    // spreads to remove are the current items, which the caller has to set beforehand.
    masters->beginPageTransaction();
    masters->removePageContainerRepresentations(spreadItems());
    masters->reformatPageContainers();
    masters->endPageTransaction();
    return true;
}

bool VRNMasterSpreadCmd::restoreMasters(bool after, platform::Error *error)
{
    // False selects the state before the first do and serves undo; true selects the state after it
    // and serves redo. The same flag picks the step name for the error.
    if (m_structure.restore(after))
        return true;
    platform::setError(error,
                       stepFailedError(after ? QStringLiteral("redo") : QStringLiteral("undo")));
    return false;
}

void VRNMasterSpreadCmd::doNotify()
{
    // Without a master page sequence this announcement is skipped, but the base class still sends
    // its own.
    if (const KPLPageLayoutManagerPtr masters = masterPageManager())
        masters->change(selfCommand(), {QStringLiteral("pageContainerRepresentations")});
    VRNModelCommand::doNotify();
}
