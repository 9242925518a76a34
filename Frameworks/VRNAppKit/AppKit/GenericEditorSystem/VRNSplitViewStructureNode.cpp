/*
 * Turns a tree of layout nodes into nested maps and back, and prints it as one line of text.
 * encode() and treeDescription() recurse over the children; decode() starts decodeNode at depth 0,
 * which reads the keys that encode() writes.
 */
#include "AppKit/GenericEditorSystem/VRNSplitViewStructureNode.h"

using namespace platform;

const QString kVRNSplitViewStructureNodesKey = QStringLiteral("childNodes");
const QString kVRNSplitViewStructureRepresentedObjectKey = QStringLiteral("representedObject");

PLATFORM_DEFINE_CLASS(VRNSplitViewStructureNode, [](Class &c) {
    c.addProperty(QStringLiteral("representedObject"),
                  &VRNSplitViewStructureNode::representedObject,
                  &VRNSplitViewStructureNode::setRepresentedObject);
})

namespace {

// Stored layouts come from a file: nesting deeper than this is not a layout
// we wrote.
constexpr int maximumDepth = 64;

VRNSplitViewStructureNodePtr decodeNode(const QVariant &value, int depth)
{
    // The type must match exactly, with no conversion, so a string or an invalid value gives null.
    // The root has depth 0, so 65 levels pass and a node at depth 65 is refused, which bounds the
    // recursion.
    if (depth > maximumDepth || value.typeId() != QMetaType::QVariantMap)
        return nullptr;
    const QVariantMap map = value.toMap();
    auto node =
        create<VRNSplitViewStructureNode>(map.value(kVRNSplitViewStructureRepresentedObjectKey));
    // A refused child is skipped and its siblings stay. A missing list reads as empty and gives a
    // leaf.
    for (const QVariant &child : map.value(kVRNSplitViewStructureNodesKey).toList())
        if (auto decoded = decodeNode(child, depth + 1))
            node->appendChild(decoded);
    node->setIsGroup(map.value(QStringLiteral("isGroup")).toBool());
    node->setIsCurrent(map.value(QStringLiteral("isCurrent")).toBool());
    node->setIsVertical(map.value(QStringLiteral("isVertical")).toBool());
    node->setViewIdentifier(map.value(QStringLiteral("viewIdentifier")).toString());
    return node;
}

} // namespace

QVariantMap VRNSplitViewStructureNode::encode() const
{
    QVariantList children;
    for (const auto &child : m_children)
        children.append(child->encode());
    QVariantMap map;
    map.insert(kVRNSplitViewStructureNodesKey, children);
    // Leaving the key out loses nothing: decoding a missing key gives an invalid QVariant again.
    if (m_representedObject.isValid())
        map.insert(kVRNSplitViewStructureRepresentedObjectKey, m_representedObject);
    map.insert(QStringLiteral("isGroup"), m_isGroup);
    map.insert(QStringLiteral("isCurrent"), m_isCurrent);
    map.insert(QStringLiteral("isVertical"), m_isVertical);
    if (!m_viewIdentifier.isNull())
        map.insert(QStringLiteral("viewIdentifier"), m_viewIdentifier);
    return map;
}

VRNSplitViewStructureNodePtr VRNSplitViewStructureNode::decode(const QVariant &value)
{
    return decodeNode(value, 0);
}

QString VRNSplitViewStructureNode::treeDescription() const
{
    // A group without children still prints its brackets, as "H[]". The star is added to leaves
    // only, so a group's own current flag does not show.
    if (isLeaf() && !m_isGroup)
        return m_representedObject.toString() + (m_isCurrent ? QStringLiteral("*") : QString());
    QStringList parts;
    for (const auto &child : m_children)
        parts.append(child->treeDescription());
    return (m_isVertical ? QStringLiteral("V[") : QStringLiteral("H[")) +
           parts.join(QLatin1Char('|')) + QLatin1Char(']');
}
