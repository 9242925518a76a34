/*
 * Takes a set of master spreads out of a document's master page sequence and can bring the same
 * ones back. Preparation checks the spreads and stores them as items; doCommand checks their
 * number again, sorts them into sequence order and records the sequence on both sides of the
 * removal. Undo and redo then only switch between those two records.
 */
#include "VRNDeleteMasterSpreadCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "Runtime/Exception.h"
#include "Runtime/Range.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(VRNDeleteMasterSpreadCmd, [](platform::Class &) {})

bool VRNDeleteMasterSpreadCmd::prepareWithDocumentModel(
    const std::shared_ptr<KPLDoc> &documentModel,
    const QList<KPLPageContainerRepresentationPtr> &spreads, platform::Error *error)
{
    PLATFORM_ASSERT(documentModel,
                    QStringLiteral("Invalid parameter not satisfying: documentModel != nil"));
    m_documentModel = documentModel;
    // Reads m_documentModel, which therefore has to be assigned first.
    const KPLPageLayoutManagerPtr masters = mastersOrRefuse(error);
    if (!masters)
        return false;
    QList<platform::ObjectPtr> objects;
    for (const KPLPageContainerRepresentationPtr &spread : spreads) {
        if (!spread ||
            masters->indexOfPageContainerRepresentation(spread.get()) == platform::Range::NotFound)
            return VRNRefuseCommandArgument(
                error, className(), QStringLiteral("pageContainerRepresentations"),
                QStringLiteral("a spread is not one of the document's master spreads"));
        // Repeated spreads are dropped so that the size test below counts distinct ones. With two
        // masters A and B, the list A, A counts as one and passes, while A, B counts as two and is
        // refused.
        if (!objects.contains(spread))
            objects.append(spread);
    }
    if (objects.isEmpty())
        return VRNRefuseCommandArgument(error, className(),
                                        QStringLiteral("pageContainerRepresentations"),
                                        QStringLiteral("no spread was given"));
    setItems(objects);
    if (objects.size() >= masters->countPageContainerRepresentations())
        return refuseRemovingEverySpread(error);
    return true;
}

bool VRNDeleteMasterSpreadCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    const KPLPageLayoutManagerPtr masters = mastersOrRefuse(error);
    if (!masters)
        return false;
    doNotify();
    QList<KPLPageContainerRepresentationPtr> spreads = spreadItems();
    // Tested again because the sequence may have shrunk since the command was prepared.
    if (spreads.size() >= masters->countPageContainerRepresentations())
        return refuseRemovingEverySpread(error);
    std::sort(spreads.begin(), spreads.end(), [&](const auto &a, const auto &b) {
        return masters->indexOfPageContainerRepresentation(a.get()) <
               masters->indexOfPageContainerRepresentation(b.get());
    });
    // The indexes are looked up while the spreads are still in the sequence.
    m_indexes = platform::IndexSet();
    for (const KPLPageContainerRepresentationPtr &spread : spreads)
        m_indexes.add(masters->indexOfPageContainerRepresentation(spread.get()));
    // removeSpreads works on the items, so it receives the spreads in sequence order.
    setItems({spreads.cbegin(), spreads.cend()});
    m_structure = VRNPageStructureRecord(masters);
    // Must come before the removal, and keepAfter after it: undo returns to the first state, redo
    // to the second.
    m_structure.keepBefore();
    if (!removeSpreads(error))
        return false;
    m_structure.keepAfter();
    return true;
}

bool VRNDeleteMasterSpreadCmd::undo(platform::Error *error)
{
    return restoreMasters(false, error);
}

bool VRNDeleteMasterSpreadCmd::redo(platform::Error *error)
{
    return restoreMasters(true, error);
}
