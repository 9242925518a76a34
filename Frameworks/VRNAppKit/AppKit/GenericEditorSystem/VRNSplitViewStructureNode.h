#pragma once

#include "Runtime/Object.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

extern const QString kVRNSplitViewStructureNodesKey;             // "childNodes"
extern const QString kVRNSplitViewStructureRepresentedObjectKey; // "representedObject"

// One node of an editor window's stored split layout: a group node for a
// split view (represented object and view identifier: the split view's
// identifier) or a leaf for a pane (represented object: the pane's editor
// identifier; view identifier: the pane view's).
class VRNSplitViewStructureNode : public platform::Object
{
    PLATFORM_OBJECT(VRNSplitViewStructureNode, platform::Object)

    VRNSplitViewStructureNode() = default;
    explicit VRNSplitViewStructureNode(const QVariant &representedObject)
        : m_representedObject(representedObject)
    {
    }

    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant &object) { m_representedObject = object; }
    const QList<std::shared_ptr<VRNSplitViewStructureNode>> &childNodes() const
    {
        return m_children;
    }
    void appendChild(const std::shared_ptr<VRNSplitViewStructureNode> &child)
    {
        m_children.append(child);
    }
    bool isLeaf() const { return m_children.isEmpty(); }

    QString viewIdentifier() const { return m_viewIdentifier; }
    void setViewIdentifier(const QString &identifier) { m_viewIdentifier = identifier; }
    bool isGroup() const { return m_isGroup; }
    void setIsGroup(bool group) { m_isGroup = group; }
    bool isVertical() const { return m_isVertical; }
    void setIsVertical(bool vertical) { m_isVertical = vertical; }
    bool isCurrent() const { return m_isCurrent; }
    void setIsCurrent(bool current) { m_isCurrent = current; }

    // The keyed form of the node and its children (a property-list value).
    QVariantMap encode() const;
    // Null for a value that is not a node. Children that are not nodes are
    // left out.
    static std::shared_ptr<VRNSplitViewStructureNode> decode(const QVariant &value);

    // A readable one-line form of the tree, for logs and checks:
    // "V[A*|H[B|C]]" (group orientation, leaves by represented object, the
    // current leaf starred).
    QString treeDescription() const;

private:
    QVariant m_representedObject;
    QList<std::shared_ptr<VRNSplitViewStructureNode>> m_children;
    QString m_viewIdentifier;
    bool m_isGroup = false;
    bool m_isVertical = false;
    bool m_isCurrent = false;
};

using VRNSplitViewStructureNodePtr = std::shared_ptr<VRNSplitViewStructureNode>;
