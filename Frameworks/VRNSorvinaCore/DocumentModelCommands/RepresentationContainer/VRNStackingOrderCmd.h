#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

#include "Runtime/IndexSet.h"

// The shape of the commands that move selected representations within the
// containers that hold them (index 0 is the back): per container, the moved
// representations in index order and their indexes before and after do. A
// run of representations moves as a block and keeps its inner order. Undo
// and redo swap between the two index sets. Every given representation is
// an item and hears of the change, moved or not.
class VRNStackingOrderCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNStackingOrderCmd, VRNModelCommand)

    VRNStackingOrderCmd() = default;

    bool prepareWithSubRepresentations(const QList<KPLRepresentationPtr> &representations,
                                       platform::Error *error);

    // The old and new indexes of the moved representations of a container.
    platform::IndexSet oldIndexesOfContainer(const KPLObject *container) const;
    platform::IndexSet newIndexesOfContainer(const KPLObject *container) const;

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

protected:
    // Whether a representation at the index of a container of count moves.
    virtual bool moves(qint64 index, qint64 count) const = 0;
    // Where the moved representations go, once they are out of a container
    // that then holds remaining representations.
    virtual platform::IndexSet newIndexes(const platform::IndexSet &oldIndexes,
                                          qint64 remaining) const = 0;

private:
    struct Group
    {
        KPLObjectPtr container;
        QList<KPLRepresentationPtr> representations;
        platform::IndexSet oldIndexes;
        platform::IndexSet newIndexes;
    };
    bool stand(const Group &group, const platform::IndexSet &indexes) const;
    bool move(bool forward);

    QList<Group> m_groups;
};
