#pragma once

#include "Runtime/IndexSet.h"
#include "Runtime/Object.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class QOREntityTree;
using QOREntityTreePtr = std::shared_ptr<QOREntityTree>;

// A node of a tree of named entries (group headings, folders, documents) for
// source lists and browsers. Changes of the to-many key "children" are
// announced to observers as insertions and removals.
class QOREntityTree : public platform::Object
{
    PLATFORM_OBJECT(QOREntityTree, platform::Object)

    QOREntityTree() = default;

    std::vector<QOREntityTreePtr> children() const;
    void setChildren(const std::vector<QOREntityTreePtr> &children);
    qint64 countOfChildren() const;
    QOREntityTreePtr objectInChildrenAtIndex(qint64 index) const;
    void insertObjectInChildrenAtIndex(const QOREntityTreePtr &child, qint64 index);
    void removeObjectInChildrenAtIndex(qint64 index);
    std::vector<QOREntityTreePtr> childrenAtIndexes(const platform::IndexSet &indexes) const;
    // Inserts children[i] at the i-th index of indexes, in ascending order
    // (the indexes are those of the resulting list).
    void insertChildrenAtIndexes(const std::vector<QOREntityTreePtr> &children,
                                 const platform::IndexSet &indexes);
    void removeChildrenAtIndexes(const platform::IndexSet &indexes);
    void addChild(const QOREntityTreePtr &child);

    virtual bool isLeaf() const;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    bool isGroup() const { return m_group; }
    void setGroup(bool group) { m_group = group; }
    QOREntityTreePtr parent() const { return m_parent.lock(); }
    void setParent(const QOREntityTreePtr &parent) { m_parent = parent; }
    QOREntityTreePtr parentNode() const { return parent(); }
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant &object) { m_representedObject = object; }

    QVariant valueForKey(const QString &key) const override;

protected:
    QOREntityTree(const QOREntityTree &other) = delete;

private:
    std::shared_ptr<QOREntityTree> selfNode();

    // Empty until the node first gets children.
    std::optional<std::vector<QOREntityTreePtr>> m_children;
    bool m_group = false;
    QString m_title;
    QString m_identifier;
    std::weak_ptr<QOREntityTree> m_parent;
    QVariant m_representedObject;
};
