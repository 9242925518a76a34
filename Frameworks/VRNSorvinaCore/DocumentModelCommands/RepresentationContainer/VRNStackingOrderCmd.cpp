#include "VRNStackingOrderCmd.h"

#include "VRNRepresentationContainer.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(VRNStackingOrderCmd, [](platform::Class &) {})

bool VRNStackingOrderCmd::prepareWithSubRepresentations(
    const QList<KPLRepresentationPtr> &representations, platform::Error *)
{
    QList<platform::ObjectPtr> objects;
    m_groups.clear();
    for (const KPLRepresentationPtr &representation : representations) {
        objects.append(representation);
        if (!representation)
            continue;
        const KPLObjectPtr owner =
            VRNRepresentationContainer::enclosingContainerOf(*representation);
        const VRNRepresentationContainer container(owner);
        if (container.isNull())
            continue;
        if (!moves(container.indexOf(representation.get()), container.count()))
            continue;
        auto group = std::find_if(m_groups.begin(), m_groups.end(),
                                  [&](const Group &g) { return g.container == owner; });
        if (group == m_groups.end()) {
            m_groups.append({owner, {}, {}, {}});
            group = m_groups.end() - 1;
        }
        if (!group->representations.contains(representation))
            group->representations.append(representation);
    }
    for (Group &group : m_groups) {
        const VRNRepresentationContainer container(group.container);
        std::sort(group.representations.begin(), group.representations.end(),
                  [&](const KPLRepresentationPtr &a, const KPLRepresentationPtr &b) {
                      return container.indexOf(a.get()) < container.indexOf(b.get());
                  });
        for (const KPLRepresentationPtr &representation : group.representations)
            group.oldIndexes.add(container.indexOf(representation.get()));
    }
    setItems(objects);
    return true;
}

platform::IndexSet VRNStackingOrderCmd::oldIndexesOfContainer(const KPLObject *container) const
{
    for (const Group &group : m_groups)
        if (group.container.get() == container)
            return group.oldIndexes;
    return {};
}

platform::IndexSet VRNStackingOrderCmd::newIndexesOfContainer(const KPLObject *container) const
{
    for (const Group &group : m_groups)
        if (group.container.get() == container)
            return group.newIndexes;
    return {};
}

bool VRNStackingOrderCmd::stand(const Group &group, const platform::IndexSet &indexes) const
{
    const VRNRepresentationContainer container(group.container);
    const QList<qint64> list = indexes.indexes();
    if (list.size() != group.representations.size())
        return false;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (container.at(list.at(i)) != group.representations.at(i))
            return false;
    return true;
}

bool VRNStackingOrderCmd::move(bool forward)
{
    for (const Group &group : m_groups)
        if (!stand(group, forward ? group.oldIndexes : group.newIndexes))
            return false;
    for (const Group &group : m_groups) {
        // Representations already where they go (bringing the front one to
        // the front) are left in place: taking them out and putting them
        // back would change nothing but announce two changes of the
        // container.
        if (group.oldIndexes == group.newIndexes)
            continue;
        const VRNRepresentationContainer container(group.container);
        container.removeAtIndexes(forward ? group.oldIndexes : group.newIndexes);
        container.insertAtIndexes(group.representations,
                                  forward ? group.newIndexes : group.oldIndexes);
    }
    return true;
}

bool VRNStackingOrderCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    for (const Group &group : m_groups)
        if (!stand(group, group.oldIndexes))
            return VRNRefuseCommandArgument(error, className(), QStringLiteral("representations"),
                                            QStringLiteral("they are no longer where they were"));
    doNotify();
    for (Group &group : m_groups) {
        const qint64 remaining =
            VRNRepresentationContainer(group.container).count() - group.oldIndexes.count();
        group.newIndexes = newIndexes(group.oldIndexes, remaining);
    }
    return move(true);
}

bool VRNStackingOrderCmd::undo(platform::Error *)
{
    return move(false);
}

bool VRNStackingOrderCmd::redo(platform::Error *)
{
    doNotify();
    return move(true);
}

void VRNStackingOrderCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({KPLSubRepresentationsKey});
    VRNModelCommand::doNotify();
}
