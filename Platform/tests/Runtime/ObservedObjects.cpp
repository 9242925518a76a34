/*
 * Registers the properties of the two model classes under string keys, tying each key to its
 * getter and, where one is given, its setter, and declares which derived keys depend on others.
 */
#include "ObservedObjects.h"

PLATFORM_DEFINE_CLASS(ObservedNode, [](platform::Class &c) {
    c.addProperty("name", &ObservedNode::name, &ObservedNode::setName);
    c.addProperty("value", &ObservedNode::value, &ObservedNode::setValue);
    c.addProperty("child", &ObservedNode::child, &ObservedNode::setChild);
    c.addProperty("info", &ObservedNode::info, &ObservedNode::setInfo);
    c.addProperty("items", &ObservedNode::items, &ObservedNode::setItems);
})

PLATFORM_DEFINE_CLASS(Person, [](platform::Class &c) {
    c.addProperty("first", &Person::first, &Person::setFirst);
    c.addProperty("last", &Person::last, &Person::setLast);
    // No setter is given: the value is computed from two other properties.
    c.addProperty("fullName", &Person::fullName);
    c.addProperty("owner", &Person::owner, &Person::setOwner);
    c.addProperty("ownerName", &Person::ownerName);
    c.addProperty("ping", &Person::ping);
    c.addProperty("pong", &Person::pong);
    c.addKeyPathsAffecting("fullName", {"first", "last"});
    c.addKeyPathsAffecting("ownerName", {"owner.name"});
    // These two keys name each other, so following dependencies must end even on a cycle.
    c.addKeyPathsAffecting("ping", {"pong"});
    c.addKeyPathsAffecting("pong", {"ping"});
})
