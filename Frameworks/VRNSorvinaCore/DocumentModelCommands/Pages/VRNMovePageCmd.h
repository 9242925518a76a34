#pragma once

#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"
#include "VRNPageCmd.h"

// Moves pages, as a block in their order, in front of the page that stood at
// a destination index (a global page index counted before the move; the
// page count moves them to the end). Undo brings back the spreads as they
// were, each with the pages, guides and items it held; redo the spreads the
// move made.
class VRNMovePageCmd : public VRNPageCmd
{
    PLATFORM_OBJECT(VRNMovePageCmd, VRNPageCmd)

    VRNMovePageCmd() = default;

    static QString defaultName()
    {
        static const VRNStaticCommandName name(QStringLiteral("MovePages"),
                                               QStringLiteral("KPLPageCMDs"));
        return name.text();
    }
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming the argument for a page of another manager
    // or a destination beyond the pages.
    bool prepareWithPageLayoutManager(const KPLPageLayoutManagerPtr &manager,
                                      const QList<KPLPageRepresentationPtr> &pages,
                                      qint64 destinationIndex, platform::Error *error);

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

private:
    platform::IndexSet m_oldIndexes;
    qint64 m_destinationIndex = -1;
};
