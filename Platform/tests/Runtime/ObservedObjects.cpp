#include "ObservedObjects.h"

PLATFORM_DEFINE_CLASS(Node, [](platform::Class &c) {
    c.addProperty("name", &Node::name, &Node::setName);
    c.addProperty("value", &Node::value, &Node::setValue);
    c.addProperty("child", &Node::child, &Node::setChild);
    c.addProperty("info", &Node::info, &Node::setInfo);
    c.addProperty("items", &Node::items, &Node::setItems);
})

PLATFORM_DEFINE_CLASS(Person, [](platform::Class &c) {
    c.addProperty("first", &Person::first, &Person::setFirst);
    c.addProperty("last", &Person::last, &Person::setLast);
    c.addProperty("fullName", &Person::fullName);
    c.addProperty("owner", &Person::owner, &Person::setOwner);
    c.addProperty("ownerName", &Person::ownerName);
    c.addProperty("ping", &Person::ping);
    c.addProperty("pong", &Person::pong);
    c.addKeyPathsAffecting("fullName", {"first", "last"});
    c.addKeyPathsAffecting("ownerName", {"owner.name"});
    c.addKeyPathsAffecting("ping", {"pong"});
    c.addKeyPathsAffecting("pong", {"ping"});
})
