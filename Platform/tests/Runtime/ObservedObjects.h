/*
 * Gives the key-value tests objects whose changes can be watched, and an observer that keeps what
 * it is told. The plain setters hand the member, the new value and the key to setValueNotifying,
 * while edits of single items put the change between willChange and didChange with the same kind
 * and indexes. Keys that have no property reach an attribute dictionary first and the base class
 * after it. Recorder stores a notice before it runs its hook, so a hook already finds it in the
 * list.
 */
#pragma once

#include "Runtime/IndexSet.h"
#include "Runtime/Object.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// Small model classes for the key-value tests.

// A node of a chain: a name, a number, a child node and an attribute
// dictionary that undefined keys reach into.
class ObservedNode : public platform::Object
{
    PLATFORM_OBJECT(ObservedNode, platform::Object)
    QString name() const { return m_name; }
    void setName(const QString &name) { setValueNotifying(m_name, name, QStringLiteral("name")); }
    double value() const { return m_value; }
    void setValue(double value) { setValueNotifying(m_value, value, QStringLiteral("value")); }
    std::shared_ptr<ObservedNode> child() const { return m_child; }
    void setChild(const std::shared_ptr<ObservedNode> &child)
    {
        setValueNotifying(m_child, child, QStringLiteral("child"));
    }
    // Replaces the child without telling anyone (a faulty setter, for tests).
    void setChildSilently(const std::shared_ptr<ObservedNode> &child) { m_child = child; }
    QVariantMap info() const { return m_info; }
    void setInfo(const QVariantMap &info)
    {
        // Counted on each call, even when the new value equals the old, so tests can tell how
        // often the setter ran.
        ++infoSetCount;
        setValueNotifying(m_info, info, QStringLiteral("info"));
    }
    QVariantList items() const { return m_items; }
    void setItems(const QVariantList &items)
    {
        setValueNotifying(m_items, items, QStringLiteral("items"));
    }

    // To-many changes of items.
    void insertItem(const QVariant &item, qint64 index)
    {
        const platform::IndexSet at(index);
        willChange(platform::KeyValueChangeKind::Insertion, at, QStringLiteral("items"));
        // The list may change only between the two calls: before them observers can still read the
        // old items, after them the new ones. An index equal to the list's size appends.
        m_items.insert(index, item);
        didChange(platform::KeyValueChangeKind::Insertion, at, QStringLiteral("items"));
    }
    void removeItems(const platform::IndexSet &indexes)
    {
        willChange(platform::KeyValueChangeKind::Removal, indexes, QStringLiteral("items"));
        // Each removal shifts the later items down, so the order matters. With 1 and 3 to go from
        // a, b, c, d, taking 3 first leaves a, c; taking 1 first would leave no item at 3.
        indexes.enumerateIndexes([&](qint64 i, bool &) { m_items.removeAt(i); }, true);
        didChange(platform::KeyValueChangeKind::Removal, indexes, QStringLiteral("items"));
    }
    void replaceItem(qint64 index, const QVariant &item)
    {
        const platform::IndexSet at(index);
        willChange(platform::KeyValueChangeKind::Replacement, at, QStringLiteral("items"));
        // The index must already exist, since assigning through it does not grow the list.
        m_items[index] = item;
        didChange(platform::KeyValueChangeKind::Replacement, at, QStringLiteral("items"));
    }

    // The attribute dictionary behind undefined keys.
    QVariant valueForUndefinedKey(const QString &key) const override
    {
        // Asks for the key, not the value, so an entry that holds an invalid variant still answers
        // from here.
        if (m_attributes.contains(key))
            return m_attributes.value(key);
        return platform::Object::valueForUndefinedKey(key);
    }
    void setValueForUndefinedKey(const QVariant &value, const QString &key) override
    {
        // The prefix lets a key create an entry: x-size is stored here, while size goes to the
        // base class.
        if (key.startsWith(QLatin1String("x-")) || m_attributes.contains(key))
            m_attributes.insert(key, value);
        else
            platform::Object::setValueForUndefinedKey(value, key);
    }

    int infoSetCount = 0;

private:
    QString m_name;
    double m_value = 0;
    std::shared_ptr<ObservedNode> m_child;
    QVariantMap m_info;
    QVariantList m_items;
    QVariantMap m_attributes;
};

// Dependent keys: fullName from first and last; ownerName from owner.name; a
// pair of keys that affect each other.
class Person : public platform::Object
{
    PLATFORM_OBJECT(Person, platform::Object)
    QString first() const { return m_first; }
    void setFirst(const QString &v) { setValueNotifying(m_first, v, QStringLiteral("first")); }
    QString last() const { return m_last; }
    void setLast(const QString &v) { setValueNotifying(m_last, v, QStringLiteral("last")); }
    // The space is added even when a part is empty, so two empty names give one space, not an
    // empty string.
    QString fullName() const { return m_first + QLatin1Char(' ') + m_last; }
    std::shared_ptr<ObservedNode> owner() const { return m_owner; }
    void setOwner(const std::shared_ptr<ObservedNode> &v)
    {
        setValueNotifying(m_owner, v, QStringLiteral("owner"));
    }
    // Without an owner the result is a null string, so the dependency on owner.name must cope with
    // a missing owner.
    QString ownerName() const { return m_owner ? m_owner->name() : QString(); }
    int ping() const { return 0; }
    int pong() const { return 0; }

private:
    QString m_first, m_last;
    std::shared_ptr<ObservedNode> m_owner;
};

// One notice as received.
struct Notice
{
    QString keyPath;
    // A plain pointer: the notice does not keep the object alive, so it must not be followed once
    // the object is gone.
    platform::Object *object = nullptr;
    platform::KeyValueChange change;
    void *context = nullptr;
};

// Records notices; an optional hook runs inside each notice.
class Recorder : public platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override
    {
        notices.append({keyPath, object, change, context});
        if (onNotice)
            onNotice(notices.last());
    }
    QList<Notice> notices;
    std::function<void(const Notice &)> onNotice;
};
