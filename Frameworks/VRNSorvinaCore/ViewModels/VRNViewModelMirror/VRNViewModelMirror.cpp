/*
 * Keeps a list of item objects in step with a to-many relation and announces its changes under the
 * owner's list key. observe() fills the list through setAll() and then registers; later notices
 * reach observeValueForKeyPath(), which turns them into the same list operations that the public
 * accessors use. Each operation puts its edit, and the item callbacks it makes, between a
 * will-change and a did-change notice.
 */
#include "VRNViewModelMirror.h"

#include "Runtime/Range.h"

VRNViewModelMirror::VRNViewModelMirror(platform::Object &owner, QString listKey)
    : m_owner(owner), m_listKey(std::move(listKey))
{
}

VRNViewModelMirror::~VRNViewModelMirror()
{
    stop();
    // The items still listed are reported as removed, without a notice for the list key.
    if (itemRemoved)
        for (const platform::ObjectPtr &item : std::as_const(m_items))
            itemRemoved(item);
}

void VRNViewModelMirror::observe(const platform::ObjectPtr &model, const QString &modelKey,
                                 Read read, Make make)
{
    // Ends an earlier observation first, so there is one registration at a time. A null model
    // stops here and leaves the present items listed.
    stop();
    if (!model)
        return;
    m_model = model;
    m_modelKey = modelKey;
    m_read = std::move(read);
    m_make = std::move(make);
    setAll(madeFor(m_read()));
    // The mirror passes itself as context too, which observeValueForKeyPath() checks and stop()
    // needs to remove this very registration.
    m_model->addObserver(this, m_modelKey, 0, this);
}

void VRNViewModelMirror::stop()
{
    if (!m_model)
        return;
    m_model->removeObserver(this, m_modelKey, this);
    m_model.reset();
}

QVariant VRNViewModelMirror::itemsValue() const
{
    QVariantList list;
    list.reserve(m_items.size());
    for (const platform::ObjectPtr &item : m_items)
        list.append(platform::toVariant(item));
    return list;
}

QList<platform::ObjectPtr>
VRNViewModelMirror::madeFor(const QList<platform::ObjectPtr> &models) const
{
    QList<platform::ObjectPtr> made;
    made.reserve(models.size());
    for (const platform::ObjectPtr &model : models)
        if (platform::ObjectPtr item = m_make ? m_make(model) : nullptr)
            made.append(std::move(item));
    return made;
}

void VRNViewModelMirror::insertAtIndexes(const QList<platform::ObjectPtr> &items,
                                         const platform::IndexSet &indexes)
{
    // Items and indexes pair up one to one; with unequal counts nothing is changed or announced.
    if (items.isEmpty() || indexes.count() != items.size())
        return;
    m_owner.willChange(platform::KeyValueChangeKind::Insertion, indexes, m_listKey);
    qsizetype next = 0;
    indexes.enumerateIndexes([&](qint64 index, bool &) {
        const platform::ObjectPtr &item = items.at(next++);
        // The indexes are positions in the finished list: X and Y at {1, 3} turn [a, b, c] into
        // [a, X, b, Y, c]. An index past the end is clamped, so the item is appended.
        m_items.insert(qBound<qsizetype>(0, index, m_items.size()), item);
        if (itemAdded)
            itemAdded(item);
    });
    m_owner.didChange(platform::KeyValueChangeKind::Insertion, indexes, m_listKey);
}

void VRNViewModelMirror::removeAtIndexes(const platform::IndexSet &indexes)
{
    platform::IndexSet present = indexes;
    // Indexes past the end are dropped: with 3 items and {1, 4}, the range starts at 3 with length
    // 2, and {1} is left.
    if (!present.isEmpty() && present.lastIndex() >= m_items.size())
        present.remove(platform::Range(m_items.size(), present.lastIndex() + 1 - m_items.size()));
    if (present.isEmpty())
        return;
    m_owner.willChange(platform::KeyValueChangeKind::Removal, present, m_listKey);
    QList<platform::ObjectPtr> removed;
    QList<qint64> positions;
    present.enumerateIndexes([&](qint64 index, bool &) { positions.append(index); });
    // Taking from the highest position down keeps the lower positions valid. The removed items are
    // therefore reported last one first.
    for (auto it = positions.crbegin(); it != positions.crend(); ++it)
        removed.append(m_items.takeAt(*it));
    if (itemRemoved)
        for (const platform::ObjectPtr &item : std::as_const(removed))
            itemRemoved(item);
    m_owner.didChange(platform::KeyValueChangeKind::Removal, present, m_listKey);
}

void VRNViewModelMirror::replaceAtIndexes(const platform::IndexSet &indexes,
                                          const QList<platform::ObjectPtr> &items)
{
    // Unlike a removal, a replacement is not trimmed: one index past the end turns down the whole
    // call.
    if (indexes.isEmpty() || indexes.count() != items.size() ||
        indexes.lastIndex() >= m_items.size())
        return;
    m_owner.willChange(platform::KeyValueChangeKind::Replacement, indexes, m_listKey);
    qsizetype next = 0;
    indexes.enumerateIndexes([&](qint64 index, bool &) {
        platform::ObjectPtr old = std::exchange(m_items[index], items.at(next++));
        if (itemRemoved)
            itemRemoved(old);
        if (itemAdded)
            itemAdded(m_items.at(index));
    });
    m_owner.didChange(platform::KeyValueChangeKind::Replacement, indexes, m_listKey);
}

void VRNViewModelMirror::insertAt(const platform::ObjectPtr &item, qsizetype index)
{
    if (item && index >= 0 && index <= m_items.size())
        insertAtIndexes({item}, platform::IndexSet(index));
}

void VRNViewModelMirror::removeAt(qsizetype index)
{
    if (index >= 0 && index < m_items.size())
        removeAtIndexes(platform::IndexSet(index));
}

void VRNViewModelMirror::exchange(qsizetype index, qsizetype otherIndex)
{
    if (index < 0 || otherIndex < 0 || index >= m_items.size() || otherIndex >= m_items.size() ||
        index == otherIndex)
        return;
    platform::IndexSet both(index);
    both.add(otherIndex);
    m_owner.willChange(platform::KeyValueChangeKind::Replacement, both, m_listKey);
    m_items.swapItemsAt(index, otherIndex);
    m_owner.didChange(platform::KeyValueChangeKind::Replacement, both, m_listKey);
}

void VRNViewModelMirror::add(const platform::ObjectPtr &item)
{
    insertAt(item, m_items.size());
}

void VRNViewModelMirror::removeIdenticalTo(const platform::Object *item)
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).get() == item) {
            // Only the first match goes; a second entry of the same item stays.
            removeAt(i);
            return;
        }
}

void VRNViewModelMirror::setAll(const QList<platform::ObjectPtr> &items)
{
    m_owner.willChangeValueForKey(m_listKey);
    // The old list is held here, so its items live until their callbacks have run.
    const QList<platform::ObjectPtr> old = std::exchange(m_items, items);
    if (itemRemoved)
        for (const platform::ObjectPtr &item : old)
            itemRemoved(item);
    if (itemAdded)
        for (const platform::ObjectPtr &item : std::as_const(m_items))
            itemAdded(item);
    m_owner.didChangeValueForKey(m_listKey);
}

void VRNViewModelMirror::observeValueForKeyPath(const QString &, platform::Object *object,
                                                const platform::KeyValueChange &change,
                                                void *context)
{
    if (context != this || object != m_model.get())
        return;
    // Without indexes there is nothing to follow step by step, so the whole list is made anew.
    if (change.kind == platform::KeyValueChangeKind::Setting || !change.indexes) {
        setAll(madeFor(m_read()));
        return;
    }
    // Handled before the relation is read, since the removed objects no longer stand in it.
    if (change.kind == platform::KeyValueChangeKind::Removal) {
        removeAtIndexes(*change.indexes);
        return;
    }
    // The new objects stand at the indexes of the relation now.
    const QList<platform::ObjectPtr> relation = m_read();
    QList<platform::ObjectPtr> made;
    platform::IndexSet madeIndexes;
    change.indexes->enumerateIndexes([&](qint64 index, bool &) {
        if (index >= relation.size())
            return;
        if (platform::ObjectPtr item = m_make ? m_make(relation.at(index)) : nullptr) {
            made.append(std::move(item));
            // An index is kept only together with its item, so the counts match in the calls below
            // even when make gives null.
            madeIndexes.add(index);
        }
    });
    if (change.kind == platform::KeyValueChangeKind::Insertion)
        insertAtIndexes(made, madeIndexes);
    else
        replaceAtIndexes(madeIndexes, made);
}
