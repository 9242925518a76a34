/*
 * Keeps a node's ordered children in step with their parent links and tells key-value observers of
 * each change. The methods that change the list enclose the work in a matching pair of will and
 * did calls for "children": setChildren announces a whole new value, the others an insertion or a
 * removal with its indexes. The list itself is made only when children are first set or inserted,
 * and until then the node reads as having none. Arguments of the indexed methods are checked
 * before the first notification, so a failed check comes before any change.
 */
#include "QOREntityTree.h"

#include "Runtime/Exception.h"
#include "Runtime/IndexSet.h"

PLATFORM_DEFINE_CLASS(QOREntityTree, [](platform::Class &) {})

std::shared_ptr<QOREntityTree> QOREntityTree::selfNode()
{
    // The pointer handed to children as their parent. The cast needs no check, since the object is
    // already of this class.
    return std::static_pointer_cast<QOREntityTree>(self());
}

std::vector<QOREntityTreePtr> QOREntityTree::children() const
{
    // A copy, so a caller can go through it while the tree changes, and altering it does not alter
    // the node.
    return m_children ? *m_children : std::vector<QOREntityTreePtr>();
}

void QOREntityTree::setChildren(const std::vector<QOREntityTreePtr> &children)
{
    willChangeValueForKey("children");
    // A former child is released only if it still names this node as its parent, so one that has
    // since moved elsewhere keeps its new parent. This must come before the new links are set:
    // going from A, B to B, C, B is released and then linked again, where the other order would
    // leave it without a parent.
    if (m_children)
        for (const auto &old : *m_children)
            if (old && old->parent().get() == this)
                old->setParent(nullptr);
    m_children = children;
    for (const auto &child : children)
        if (child)
            child->setParent(selfNode());
    didChangeValueForKey("children");
}

qint64 QOREntityTree::countOfChildren() const
{
    return m_children ? qint64(m_children->size()) : 0;
}

QOREntityTreePtr QOREntityTree::objectInChildrenAtIndex(qint64 index) const
{
    // This also guards the access to a list not yet made: the count is then 0 and no index passes.
    PLATFORM_PARAMETER_ASSERT(index >= 0 && index < countOfChildren());
    return (*m_children)[size_t(index)];
}

void QOREntityTree::insertObjectInChildrenAtIndex(const QOREntityTreePtr &child, qint64 index)
{
    PLATFORM_PARAMETER_ASSERT(child != nullptr);
    // An index equal to the count is allowed and appends.
    PLATFORM_PARAMETER_ASSERT(index >= 0 && index <= countOfChildren());
    const platform::IndexSet indexes(index);
    // Announced before the list is touched, so that observers can still see the old state;
    // didChange must follow with the same kind, indexes and key.
    willChange(platform::KeyValueChangeKind::Insertion, indexes, "children");
    if (!m_children) {
        m_children.emplace();
        // Room for 100 children from the start spares the early insertions from moving the
        // storage.
        m_children->reserve(100);
    }
    m_children->insert(m_children->begin() + index, child);
    child->setParent(selfNode());
    didChange(platform::KeyValueChangeKind::Insertion, indexes, "children");
}

void QOREntityTree::removeObjectInChildrenAtIndex(qint64 index)
{
    PLATFORM_PARAMETER_ASSERT(index >= 0 && index < countOfChildren());
    const platform::IndexSet indexes(index);
    willChange(platform::KeyValueChangeKind::Removal, indexes, "children");
    (*m_children)[size_t(index)]->setParent(nullptr);
    // Erased after the parent link is cleared, because the list may hold the last pointer to the
    // child.
    m_children->erase(m_children->begin() + index);
    didChange(platform::KeyValueChangeKind::Removal, indexes, "children");
}

std::vector<QOREntityTreePtr>
QOREntityTree::childrenAtIndexes(const platform::IndexSet &indexes) const
{
    PLATFORM_PARAMETER_ASSERT(indexes.isEmpty() || indexes.lastIndex() < countOfChildren());
    std::vector<QOREntityTreePtr> result;
    for (qint64 index : indexes.indexes())
        result.push_back((*m_children)[size_t(index)]);
    return result;
}

void QOREntityTree::insertChildrenAtIndexes(const std::vector<QOREntityTreePtr> &children,
                                            const platform::IndexSet &indexes)
{
    PLATFORM_PARAMETER_ASSERT(qint64(children.size()) == indexes.count());
    // The indexes are places in the finished list, so the bound counts the new children too: with
    // two children and two to come, the last index may be 3.
    PLATFORM_PARAMETER_ASSERT(indexes.isEmpty() ||
                              indexes.lastIndex() < countOfChildren() + indexes.count());
    for (const auto &child : children)
        PLATFORM_PARAMETER_ASSERT(child != nullptr);
    // Nothing to insert means no notification, and the list is not made either.
    if (children.empty())
        return;
    willChange(platform::KeyValueChangeKind::Insertion, indexes, "children");
    if (!m_children) {
        m_children.emplace();
        m_children->reserve(100);
    }
    size_t i = 0;
    // Going upwards puts each child at its final place: X and Y at 1 and 3 into A, B give first A,
    // X, B and then A, X, B, Y.
    for (qint64 index : indexes.indexes()) {
        m_children->insert(m_children->begin() + index, children[i]);
        children[i++]->setParent(selfNode());
    }
    didChange(platform::KeyValueChangeKind::Insertion, indexes, "children");
}

void QOREntityTree::removeChildrenAtIndexes(const platform::IndexSet &indexes)
{
    PLATFORM_PARAMETER_ASSERT(indexes.isEmpty() || indexes.lastIndex() < countOfChildren());
    if (indexes.isEmpty())
        return;
    willChange(platform::KeyValueChangeKind::Removal, indexes, "children");
    const QList<qint64> list = indexes.indexes();
    // Going from the highest index down keeps the lower ones valid. Removing 0 and 2 from A, B, C
    // takes C, then A; the other way round, index 2 would lie past the end once A was gone.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        (*m_children)[size_t(*it)]->setParent(nullptr);
        m_children->erase(m_children->begin() + *it);
    }
    didChange(platform::KeyValueChangeKind::Removal, indexes, "children");
}

void QOREntityTree::addChild(const QOREntityTreePtr &child)
{
    insertObjectInChildrenAtIndex(child, countOfChildren());
}

bool QOREntityTree::isLeaf() const
{
    // True both for a list never made and for one that has been emptied.
    return countOfChildren() == 0;
}

void QOREntityTree::setTitle(const QString &title)
{
    // The key must stay the same as the one valueForKey answers to, or observers of the title
    // would miss the change.
    setValueNotifying(m_title, title, "title");
}

QVariant QOREntityTree::valueForKey(const QString &key) const
{
    if (key == "title")
        return m_title;
    if (key == "identifier")
        return m_identifier;
    // The flags answer to two spellings, with and without "is".
    if (key == "isLeaf" || key == "leaf")
        return isLeaf();
    if (key == "group" || key == "isGroup")
        return m_group;
    if (key == "representedObject")
        return m_representedObject;
    // Other keys, "children" among them, are left to the base class.
    return Super::valueForKey(key);
}
