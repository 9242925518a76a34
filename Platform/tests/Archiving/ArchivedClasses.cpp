/*
 * Registers the classes of the archiving tests and writes and reads their fields by key. Each
 * encodeWithCoder pairs with an initWithCoder that asks for the same keys with the matching types,
 * so a key changed on one side must change on the other. While decoding, strong references are
 * claimed from the coder and a refused claim fails the object; weak links are set without a claim.
 */
#include "ArchivedClasses.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

namespace archivetest {

PLATFORM_DEFINE_CLASS(Node, [](platform::Class &c) { c.setVersion(3); })
PLATFORM_DEFINE_CLASS(SpecialNode, [](platform::Class &c) { c.setVersion(7); })
PLATFORM_DEFINE_CLASS(Values, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(Uncodable, [](platform::Class &) {})

std::shared_ptr<Node> Node::make(const QString &name)
{
    auto node = platform::create<Node>();
    node->name = name;
    return node;
}

void Node::addChild(const std::shared_ptr<Node> &child)
{
    children.append(child);
    // The link back is weak, so parent and child do not keep each other alive.
    child->parent = std::static_pointer_cast<Node>(self());
}

void Node::init()
{
    ++initCalls;
}

void Node::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeString(name, "name");
    QVariantList list;
    for (const auto &child : children)
        list.append(platform::toVariant(child));
    coder.encodeArray(list, "children");
    // A parent or friend that is already gone locks to null, and null is what gets encoded.
    coder.encodeObject(parent.lock(), "parent");
    coder.encodeObject(friendNode.lock(), "friend");
}

bool Node::initWithCoder(platform::KeyedUnarchiver &coder)
{
    name = coder.decodeString("name");
    for (const QVariant &child : coder.decodeArray("children")) {
        auto node = platform::objectFromVariant<Node>(child);
        // One child that is no Node, or whose claim is refused, fails the whole node; children
        // appended before it stay in the list.
        if (!node || !coder.claimOwnership(node))
            return false;
        children.append(node);
    }
    // The static cast relies on the class asked for here. The weak pointer keeps nothing alive, so
    // the parent lasts only while something else owns it.
    parent =
        std::static_pointer_cast<Node>(coder.decodeObjectOfClass(Node::staticClass(), "parent"));
    friendNode =
        std::static_pointer_cast<Node>(coder.decodeObjectOfClass(Node::staticClass(), "friend"));
    return true;
}

void SpecialNode::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    // Both classes write into the same coder, so a subclass key must differ from Node's four.
    Node::encodeWithCoder(coder);
    coder.encodeInt64(weight, "weight");
}

bool SpecialNode::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Node::initWithCoder(coder))
        return false;
    weight = coder.decodeInt64("weight");
    return true;
}

void Values::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeBool(flag, "flag");
    coder.encodeInt32(small, "small");
    coder.encodeInt64(big, "big");
    coder.encodeDouble(real, "real");
    coder.encodeFloat(single, "single");
    coder.encodeString(text, "text");
    coder.encodeString(nullText, "nullText");
    coder.encodeBytes(bytes, "bytes");
    coder.encodeDate(date, "date");
    coder.encodeArray(list, "list");
    coder.encodeDictionary(map, "map");
    coder.encodeString(dollar, "$class");
    coder.encodeObject(object, "object");
}

bool Values::initWithCoder(platform::KeyedUnarchiver &coder)
{
    flag = coder.decodeBool("flag");
    small = coder.decodeInt32("small");
    big = coder.decodeInt64("big");
    real = coder.decodeDouble("real");
    single = coder.decodeFloat("single");
    text = coder.decodeString("text");
    nullText = coder.decodeString("nullText");
    bytes = coder.decodeBytes("bytes");
    date = coder.decodeDate("date");
    list = coder.decodeArray("list");
    map = coder.decodeDictionary("map");
    dollar = coder.decodeString("$class");
    object = coder.decodeObject("object");
    // The first refusal skips the remaining claims. All three fields are then emptied, so the
    // failed object holds no strong references into the decoded graph, where a cycle could keep
    // itself alive.
    if (!coder.claimOwnership(object) || !coder.claimOwnershipOfValue(list) ||
        !coder.claimOwnershipOfValue(map)) {
        object.reset();
        list.clear();
        map.clear();
        return false;
    }
    return true;
}

} // namespace archivetest
