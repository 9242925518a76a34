/*
 * Moves selected representations within their containers and can take the move back. Preparing
 * sorts them into one group per container and notes their indexes; doing checks that they still
 * stand there, asks the subclass for the new indexes and calls move(). Undo and redo call move()
 * as well, in one direction or the other. The old indexes date from preparing and the new ones
 * from doing, so both need containers that stand as the command last left them.
 */
#include "VRNStackingOrderCmd.h"

#include "VRNRepresentationContainer.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "DocumentModel/KPLContentFlowRegistry/KPLContentFlowRegistry.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"

#include <QHash>

#include <algorithm>
#include <vector>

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
        // A representation given twice is taken once: its index could be in the set only once, and
        // stand() would then find the two sizes unequal.
        if (!group->representations.contains(representation))
            group->representations.append(representation);
    }
    for (Group &group : m_groups) {
        const VRNRepresentationContainer container(group.container);
        // The order of the list has to match the ascending order of the index set, since stand()
        // and insertAtIndexes() pair the two by position. C at 2 and A at 0, given in that order,
        // become A, C with the indexes 0 and 2.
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
    // An index beyond the end of a container that has shrunk makes at() return null, which differs
    // from the representation and so counts as not standing.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (container.at(list.at(i)) != group.representations.at(i))
            return false;
    return true;
}

namespace {

// The order of the text-wrap registries of the spreads that hold
// containers. Restacking takes frames out of their containers and puts them
// back on the same spread: the registries should come out as they were,
// not with the restacked frames registered anew at their ends.
class RegistryOrders
{
public:
    void record(const KPLObject &container)
    {
        const auto spread = KPLPageContainer::pageContainerOfObject(container);
        const auto registry = spread ? spread->contentFlowRegistry() : nullptr;
        if (!registry)
            return;
        for (const KPLFrameRegistryPtr &frames :
             {registry->framesToFlowAround(), registry->framesWithFlowableContent()}) {
            // Several containers can lie on one spread; its registries are then recorded only
            // once.
            if (!frames || std::any_of(m_orders.begin(), m_orders.end(),
                                       [&](const Order &o) { return o.registry == frames; }))
                continue;
            m_orders.push_back({frames, frames->objects()});
        }
    }

    // Frames that came in meanwhile follow the recorded ones in their order.
    void restore() const
    {
        for (const Order &order : m_orders) {
            const KPLObjectList now = order.registry->objects();
            if (now == order.frames)
                continue;
            // Recorded frames rank by their old place, newcomers behind them all. With A B C
            // recorded and B C A D now, A, B and C get 0, 1 and 2, and D gets 3 + 3 = 6, which
            // sorts to A B C D. The rank of a frame that has left the registry is simply not used.
            QHash<const KPLObject *, qint64> rank;
            for (qint64 i = 0; i < order.frames.size(); ++i)
                rank.insert(order.frames.at(i).get(), i);
            for (qint64 i = 0; i < now.size(); ++i)
                if (!rank.contains(now.at(i).get()))
                    rank.insert(now.at(i).get(), order.frames.size() + i);
            order.registry->sortUsingComparator(
                [&](KPLObject *a, KPLObject *b) { return rank.value(a) < rank.value(b); });
        }
    }

private:
    struct Order
    {
        KPLFrameRegistryPtr registry;
        KPLObjectList frames;
    };
    std::vector<Order> m_orders;
};

} // namespace

bool VRNStackingOrderCmd::move(bool forward)
{
    // All groups are checked before the first is touched, so a false return here leaves no
    // container half moved.
    for (const Group &group : m_groups)
        if (!stand(group, forward ? group.oldIndexes : group.newIndexes))
            return false;
    // The orders have to be read before the first removal, which may already change a registry.
    RegistryOrders registries;
    for (const Group &group : m_groups)
        registries.record(*group.container);
    for (const Group &group : m_groups) {
        // Representations already where they go (bringing the front one to
        // the front) are left in place: taking them out and putting them
        // back would change nothing but announce two changes of the
        // container.
        if (group.oldIndexes == group.newIndexes)
            continue;
        const VRNRepresentationContainer container(group.container);
        // The indexes to insert at count in the finished order, so the removal comes first.
        // Sending C in A B C D one step back takes it out at 2, leaving A B D, and puts it in at
        // 1: A C B D. Undo takes it out at 1 and puts it in at 2.
        container.removeAtIndexes(forward ? group.oldIndexes : group.newIndexes);
        container.insertAtIndexes(group.representations,
                                  forward ? group.newIndexes : group.oldIndexes);
    }
    registries.restore();
    return true;
}

bool VRNStackingOrderCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    // Checked before doNotify(), so a refused command announces nothing. move() makes the same
    // check again but has no error to fill in.
    for (const Group &group : m_groups)
        if (!stand(group, group.oldIndexes))
            return VRNRefuseCommandArgument(error, className(), QStringLiteral("representations"),
                                            QStringLiteral("they are no longer where they were"));
    doNotify();
    for (Group &group : m_groups) {
        // What is left once the group is out: 5 representations of which 2 move leave 3, so a
        // block at the front would get 3 and 4. The result is kept in the group for undo and redo,
        // which do not work it out again.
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
