/*
 * Checks that registered classes can be found by name, instantiated and cast, and that properties,
 * actions, dependent keys and class sides are looked up along the superclass chain. Shape and
 * Circle are registered through the macros and serve the first tests. The later tests build
 * platform::Class objects by hand, to stage a clash over one name and a three-level chain without
 * disturbing Shape and Circle. Where log output matters, a LogCapture is put in place before the
 * calls that log, and its lines are counted.
 */
#include "LogCapture.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/ObjectCast.h"

#include <gtest/gtest.h>

namespace {

// Holds all the behaviour of the pair: Circle registers nothing of its own, so whatever a Circle
// answers for "width" or "grow:" is inherited from here.
class Shape : public platform::Object
{
    PLATFORM_OBJECT(Shape, platform::Object)
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    // Ignores its argument, so the action can be performed with null. Doubling makes a single call
    // visible: 2.5 becomes 5.0.
    void grow(platform::Object *) { m_width *= 2; }

private:
    double m_width = 1;
};

class Circle : public Shape
{
    PLATFORM_OBJECT(Circle, Shape)
};

// Binds the string names to member pointers, which is what lets the tests reach width and grow by
// key. Version 3 is set only to differ from the 0 of a class whose body sets none.
PLATFORM_DEFINE_CLASS(Shape, [](platform::Class &c) {
    c.setVersion(3);
    c.addProperty("width", &Shape::width, &Shape::setWidth);
    c.addAction("grow:", &Shape::grow);
})
PLATFORM_DEFINE_CLASS(Circle, [](platform::Class &) {})

} // namespace

TEST(ClassRegistry, FindsClassesAndMakesInstances)
{
    const platform::Class *circle = platform::Class::named("Circle");
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->superclass(), &Shape::staticClass());
    EXPECT_TRUE(circle->isSubclassOf(platform::Object::staticClass()));
    // The relation runs one way: a superclass is not a subclass of its own subclass.
    EXPECT_FALSE(Shape::staticClass().isSubclassOf(*circle));
    EXPECT_EQ(Shape::staticClass().version(), 3);
    // The version is not inherited. Circle's superclass has 3, yet Circle still reports 0.
    EXPECT_EQ(circle->version(), 0);

    // Made from the Class found by name, with no C++ type mentioned, and still of the exact class
    // Circle.
    platform::ObjectPtr object = circle->createInstance();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->className(), "Circle");
    // isKindOf accepts a superclass while isMemberOf wants the exact class, so the same Circle
    // answers yes to one and no to the other.
    EXPECT_TRUE(object->isKindOf(Shape::staticClass()));
    EXPECT_FALSE(object->isMemberOf(Shape::staticClass()));
    EXPECT_EQ(platform::Class::named("NoSuchClass"), nullptr);
}

TEST(ClassRegistry, ObjectCastFollowsTheRegisteredClasses)
{
    const platform::ObjectPtr circle = platform::create<Circle>();
    const platform::ObjectPtr shape = platform::create<Shape>();
    const platform::ObjectPtr plain = platform::create<platform::Object>();
    // A subclass answers as its superclass, sharing ownership of the object.
    const std::shared_ptr<Shape> asShape = platform::objectCast<Shape>(circle);
    ASSERT_TRUE(asShape);
    EXPECT_EQ(asShape.get(), dynamic_cast<Shape *>(circle.get()));
    EXPECT_EQ(asShape.use_count(), circle.use_count());
    EXPECT_EQ(platform::objectCast<Circle>(circle.get()), circle.get());
    // A superclass or an unrelated class does not answer as the subclass.
    EXPECT_EQ(platform::objectCast<Circle>(shape), nullptr);
    EXPECT_EQ(platform::objectCast<Shape>(plain.get()), nullptr);
    const platform::Object *none = nullptr;
    // Null gives null for both raw and shared pointers, so a caller need not test before casting.
    EXPECT_EQ(platform::objectCast<Shape>(none), nullptr);
    EXPECT_EQ(platform::objectCast<Shape>(platform::ObjectPtr()), nullptr);
}

TEST(ClassRegistry, PropertiesAndActionsAreInherited)
{
    auto circle = platform::create<Circle>();
    // Set through Shape's registered setter, though the object is a Circle. The action then
    // doubles the same member, which is why width() reads 5.0 below.
    circle->setValueForKey(2.5, "width");
    EXPECT_DOUBLE_EQ(circle->valueForKey("width").toDouble(), 2.5);
    EXPECT_TRUE(circle->respondsToAction("grow:"));
    EXPECT_TRUE(circle->performAction("grow:", nullptr));
    EXPECT_DOUBLE_EQ(circle->width(), 5.0);
    // An action found nowhere on the chain is reported by the return value, not by an exception.
    EXPECT_FALSE(circle->performAction("shrink:", nullptr));
}

TEST(ClassRegistry, UndefinedKeysAreLenientAndLogOneLine)
{
    testsupport::LogCapture logCapture;
    auto shape = platform::create<Shape>();
    EXPECT_FALSE(shape->valueForKey("colour").isValid());
    shape->setValueForKey(3, "colour");
    // One line for the read and one for the write. The read of an unknown key gives an invalid
    // value, and the write has no other effect tested here.
    const QStringList lines = logCapture.lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.first(), "KVO/Undefined Key: colour class:Shape");
}

TEST(ClassRegistry, ParameterAssertionNamesConditionFileAndLine)
{
    try {
        const QString *name = nullptr;
        // The failure's reason quotes this condition as it is spelled here, so renaming the
        // variable or rewording the condition changes the text expected below.
        PLATFORM_PARAMETER_ASSERT(name != nullptr);
        FAIL() << "no assertion failure";
    } catch (const platform::AssertionFailure &failure) {
        EXPECT_EQ(failure.reason(), "Invalid parameter not satisfying: name != nullptr");
        EXPECT_EQ(failure.name(), platform::InternalInconsistencyException);
        // Only the end is compared, since the directory in front depends on how the build names
        // its sources.
        EXPECT_TRUE(failure.file().endsWith("ClassRegistryTests.cpp"));
        EXPECT_GT(failure.line(), 0);
    }
}

namespace {

// Two C++ classes that both ask for one registered name.
class FirstClaimant : public platform::Object
{
};
class SecondClaimant : public platform::Object
{
};

} // namespace

TEST(ClassRegistry, ASecondClassUnderATakenNameIsRefusedAndLogged)
{
    // Registration lasts for the process, so this name must not be used by another test.
    const QString name = QStringLiteral("ClassRegistryTests.Claimed");
    // A Class lives for the process once registered.
    auto *first =
        new platform::Class(name, &platform::Object::staticClass(), {},
                            QStringLiteral("FirstBundle"), std::type_index(typeid(FirstClaimant)));
    // Can live on the stack only because its registration is refused: the registry must not keep a
    // pointer to it past the end of the test.
    platform::Class second(name, &platform::Object::staticClass(), {},
                           QStringLiteral("SecondBundle"), std::type_index(typeid(SecondClaimant)));

    testsupport::LogCapture logCapture;
    ASSERT_TRUE(platform::Class::registerClass(first));
    EXPECT_TRUE(logCapture.lines().isEmpty());

    struct Case
    {
        const char *what;
        platform::Class *registering;
        bool accepted;
        int loggedLines;
    };
    // The refused row has to stay last, because the line it logs is read after the loop.
    const Case cases[] = {
        {"the registered class once more", first, true, 0},
        {"a different class under its name", &second, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Makes the count below belong to this row alone.
        logCapture.clear();
        EXPECT_EQ(platform::Class::registerClass(c.registering), c.accepted);
        // The first class keeps the name and is listed once.
        EXPECT_EQ(platform::Class::named(name), first);
        EXPECT_EQ(platform::Class::allClasses().count(first), 1);
        EXPECT_FALSE(platform::Class::allClasses().contains(&second));
        ASSERT_EQ(logCapture.lines().size(), c.loggedLines);
    }

    // The line names the class and where each claimant comes from.
    const QString line = logCapture.lines().value(0);
    EXPECT_TRUE(line.startsWith("Class/Duplicate Name: ClassRegistryTests.Claimed"))
        << line.toStdString();
    // Looked for as fragments, because the text of a type_index name differs between compilers.
    for (const char *part : {"FirstClaimant", "FirstBundle", "SecondClaimant", "SecondBundle"})
        EXPECT_TRUE(line.contains(part)) << part << " in " << line.toStdString();
    // The class that holds the name comes before the one that was refused.
    EXPECT_LT(line.indexOf("FirstClaimant"), line.indexOf("SecondClaimant"));
}

namespace {

// Class-side interfaces for the lookup below.
struct SideA
{
    // Tells whose side was returned: 1 comes from base, 2 and 3 from sub.
    int id;
};
struct SideB
{
    int id;
};

} // namespace

// Actions, dependent keys and class sides are found along the superclass
// chain, a class's own entry before an inherited one; adding an entry again
// replaces it (actions, class sides) or adds to it (dependent keys). A class
// without any of them answers from its superclass.
TEST(ClassRegistry, ActionsDependentKeysAndClassSidesFollowTheChain)
{
    // The chain is bare, sub, base, Object. Each Class is given a pointer to its superclass, so
    // the order of declaration also makes every superclass outlive its subclasses. None of the
    // three is registered.
    platform::Class base(QStringLiteral("ClassRegistryTests.ChainBase"),
                         &platform::Object::staticClass(), {}, QString(),
                         std::type_index(typeid(SideA)));
    platform::Class sub(QStringLiteral("ClassRegistryTests.ChainSub"), &base, {}, QString(),
                        std::type_index(typeid(SideB)));
    platform::Class bare(QStringLiteral("ClassRegistryTests.ChainBare"), &sub, {}, QString(),
                         std::type_index(typeid(int)));

    QString called;
    // Makes an action that records its own label in called, so a test can tell which of several
    // entries ran. Only the pointer to the label is kept, which is enough for string literals.
    const auto handler = [&called](const char *name) {
        return [&called, name](platform::Object &, platform::Object *) {
            called = QLatin1String(name);
        };
    };
    base.addAction("copy:", handler("base copy, replaced"));
    base.addAction("copy:", handler("base copy"));
    base.addAction("paste:", handler("base paste"));
    sub.addAction("paste:", handler("sub paste"));
    base.addKeyPathsAffecting("frame", {"origin", "size"});
    base.addKeyPathsAffecting("frame", {"size", "bounds"});
    sub.addKeyPathsAffecting("frame", {"transform", "origin"});
    base.setClassSide(std::make_shared<SideA>(SideA{1}));
    sub.setClassSide(std::make_shared<SideB>(SideB{2}));
    // Sides are kept by interface type: this one hides base's SideA for sub and leaves sub's SideB
    // in place.
    sub.setClassSide(std::make_shared<SideA>(SideA{3}));

    const platform::ObjectPtr target = platform::create<platform::Object>();
    struct ActionCase
    {
        const platform::Class *cls;
        const char *action;
        const char *expected; // null: none found
    };
    const ActionCase actions[] = {
        {&base, "copy:", "base copy"},
        {&base, "paste:", "base paste"},
        {&sub, "copy:", "base copy"},
        {&sub, "paste:", "sub paste"},
        {&bare, "paste:", "sub paste"},
        {&bare, "cut:", nullptr},
        {&platform::Object::staticClass(), "copy:", nullptr},
    };
    for (const ActionCase &c : actions) {
        SCOPED_TRACE(std::string(c.cls->name().toStdString()) + " " + c.action);
        const platform::ActionHandler *found = c.cls->findAction(c.action);
        ASSERT_EQ(found != nullptr, c.expected != nullptr);
        if (!found)
            continue;
        // Without this, a handler that did nothing could pass on the label left by an earlier row.
        called.clear();
        (*found)(*target, nullptr);
        EXPECT_EQ(called, QLatin1String(c.expected));
    }

    // "size" was given in both calls and keeps its first place: origin, size, then bounds.
    EXPECT_EQ(base.keyPathsAffecting("frame"), QStringList({"origin", "size", "bounds"}));
    // The class's own keys come first, then the inherited ones not yet listed: "origin" is in both
    // and appears once.
    EXPECT_EQ(sub.keyPathsAffecting("frame"),
              QStringList({"transform", "origin", "size", "bounds"}));
    EXPECT_EQ(bare.keyPathsAffecting("frame"), sub.keyPathsAffecting("frame"));
    EXPECT_TRUE(bare.keyPathsAffecting("colour").isEmpty());

    ASSERT_NE(base.classSide<SideA>(), nullptr);
    EXPECT_EQ(base.classSide<SideA>()->id, 1);
    // The search only goes up, so a side set on sub is not seen from base.
    EXPECT_EQ(base.classSide<SideB>(), nullptr);
    // bare has no sides of its own: both come from sub, and the nearer SideA 3 wins over base's 1.
    ASSERT_NE(bare.classSide<SideA>(), nullptr);
    EXPECT_EQ(bare.classSide<SideA>()->id, 3);
    ASSERT_NE(bare.classSide<SideB>(), nullptr);
    EXPECT_EQ(bare.classSide<SideB>()->id, 2);
}
