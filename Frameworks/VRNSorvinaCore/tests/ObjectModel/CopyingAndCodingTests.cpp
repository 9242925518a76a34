/*
 * Exercises copying, archiving and type registration of model objects. makeDiamond() builds a page
 * with two frames that share one style, and the copy tests send it through copyOf() under
 * different copy specs, then compare the result with the source by structure, by pointer and by
 * owner count. The coding test takes the same graph through an archive and back. The registry test
 * works on type objects and relies on an empty registry at its start, since it checks absolute
 * sizes.
 */
#include "TestModel.h"

#include "DocumentModel/KPLIndexConverter/KPLIndexConverter.h"
#include "DocumentModel/KPLObjectType/KPLObjectType.h"
#include "DocumentModel/KPLObjectType/KPLObjectTypeHandler.h"
#include "DocumentModel/KPLObjectType/KPLObjectTypeRegistry.h"

#include "Categories/ObjectCopying.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

using namespace modeltests;

namespace {

// A handler of frames of one kind, with the type class of the tree.
class TestFrameTypeHandler : public KPLObjectTypeHandler
{
    PLATFORM_OBJECT(TestFrameTypeHandler, KPLObjectTypeHandler)
    int copies = 0;
    // The hook just counts. The handler is shared per class, so the number grows from copy to
    // copy, which is why the check on it asks for more than zero and not for an exact value.
    void objectHasBeenCopied(KPLObject *, KPLObject *) override { ++copies; }
};
PLATFORM_DEFINE_CLASS(TestFrameTypeHandler, [](platform::Class &c) {
    // The registry test gives its unknown type this same identifier; the two strings must match
    // for that type to be completed by this handler.
    c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(KPLObjectTypeHandlerClassSide{
        QStringLiteral("org.vrn.test.frame"), &KPLObjectType::staticClass()}));
})

// A owns B and C; B and C both link D.
struct Diamond
{
    std::shared_ptr<TestPage> a;
    std::shared_ptr<TestFrame> b, c;
    std::shared_ptr<TestStyle> d;
    KPLObjectTypePtr type;
};

Diamond makeDiamond()
{
    Diamond g;
    g.a = platform::create<TestPage>();
    g.b = platform::create<TestFrame>();
    g.c = platform::create<TestFrame>();
    g.d = platform::create<TestStyle>();
    g.type = KPLObjectTypeHandler::createType(TestFrameTypeHandler::staticClass());
    g.a->addObject(g.b);
    g.a->addObject(g.c);
    g.b->linkObject(g.d, QStringLiteral("style"));
    g.c->linkObject(g.d, QStringLiteral("style"));
    // D is left without a type, so the type has three users: A, B and C. The coding test counts on
    // that number.
    for (const KPLObjectPtr &object : KPLObjectList{g.a, g.b, g.c})
        object->setObjectType(g.type);
    g.a->setAttribute(QStringLiteral("name"), QStringLiteral("A"));
    // The third entry refers to D itself, one more way to reach it besides the two links. It does
    // not count as an owner: D has two, the frames.
    g.b->setAttribute(QStringLiteral("list"),
                      QVariantList{1, QStringLiteral("two"), platform::toVariant(g.d)});
    return g;
}

std::shared_ptr<TestPage> copyOf(const KPLObjectPtr &object, QORCopySpec spec)
{
    return std::dynamic_pointer_cast<TestPage>(QORFoundation::copyWithZone(object, nullptr, spec));
}

} // namespace

TEST(DeepCopy, AFullCopyKeepsSharingInsideTheCopy)
{
    const Diamond g = makeDiamond();
    const auto copy = copyOf(g.a, 0);
    ASSERT_TRUE(copy);
    QString why;
    EXPECT_TRUE(sameGraph(g.a, copy, &why)) << why.toStdString();
    auto b = std::dynamic_pointer_cast<TestFrame>(copy->objectAtIndex(0));
    auto c = std::dynamic_pointer_cast<TestFrame>(copy->objectAtIndex(1));
    ASSERT_TRUE(b && c);
    EXPECT_NE(b, g.b);
    const auto d =
        std::dynamic_pointer_cast<KPLObject>(b->linkedObjectForKey(QStringLiteral("style")));
    // One D must serve both copied frames. A copy that treated each link on its own would give two
    // styles and still look right from either frame.
    EXPECT_EQ(d, c->linkedObjectForKey(QStringLiteral("style")));
    EXPECT_NE(d, g.d);
    // The object reached inside an attribute list maps to the same copy.
    EXPECT_EQ(platform::objectFromVariant(b->attribute(QStringLiteral("list")).toList().at(2)), d);
    EXPECT_EQ(d->countOwners(), 2);
    EXPECT_NE(copy->UUID(), g.a->UUID());
}

TEST(DeepCopy, AnInheritingCopySharesTheSubObjectsAndNamesItsSource)
{
    const Diamond g = makeDiamond();
    const auto copy = std::dynamic_pointer_cast<TestPage>(g.a->createInheritingCopy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, g.a);
    EXPECT_EQ(copy->objects(), (KPLObjectList{g.b, g.c}));
    // The copy lists the very same frames, so each of them now has two owners, the original page
    // and the inheriting copy.
    EXPECT_EQ(g.b->countOwners(), 2);
    EXPECT_EQ(g.c->countOwners(), 2);
    EXPECT_EQ(copy->superObject(), g.a);
    ASSERT_TRUE(copy->indexConverter());
    EXPECT_EQ(copy->indexConverter()->superIndexByIndex(1), 1);
}

TEST(DeepCopy, EverySpecKeepsTheObjectType)
{
    const Diamond g = makeDiamond();
    for (QORCopySpec spec = 0; spec <= 8; ++spec) {
        const auto copy = copyOf(g.a, spec);
        ASSERT_TRUE(copy) << spec;
        ASSERT_TRUE(copy->objectType()) << spec;
        EXPECT_TRUE(copy->objectType()->isEqual(*g.type)) << spec;
        // Specs 1 and 4 hand back the object itself; the other values up to 8 must give a new
        // page.
        EXPECT_EQ(copy == g.a, spec == 1 || spec == 4) << spec;
        for (const KPLObjectPtr &sub : copy->objects())
            EXPECT_TRUE(sub->objectType() && sub->objectType()->isEqual(*g.type)) << spec;
        // Specs 3 and 5 share the type object itself.
        if (spec == 3 || spec == 5 || spec == 6) {
            // Spec 6 is held to the same type object as well, and so is spec 2 further down. For
            // spec 0 an equal type is enough.
            EXPECT_EQ(copy->objectType(), g.type) << spec;
        }
    }
    // Spec 2: attributes and type, nothing below.
    const auto bare = copyOf(g.a, 2);
    EXPECT_EQ(bare->count(), 0);
    EXPECT_EQ(bare->attribute(QStringLiteral("name")).toString(), QStringLiteral("A"));
    EXPECT_EQ(bare->objectType(), g.type);
    EXPECT_GT(KPLObjectTypeHandler::sharedTypeHandler<TestFrameTypeHandler>()->copies, 0);
}

TEST(DeepCopy, CyclesAndSeparateCopiesOfAnArray)
{
    const Diamond g = makeDiamond();
    // The link back from D to A closes a cycle A, B, D, A. The copy has to recognise A when it
    // comes round to it, or it would never end; the copied D must then lead back to the copied A.
    g.d->linkObject(g.a, QStringLiteral("back"));
    const auto copy = copyOf(g.a, 0);
    const auto d = std::dynamic_pointer_cast<KPLObject>(
        copy->objectAtIndex(0)->linkedObjectForKey(QStringLiteral("style")));
    EXPECT_EQ(d->linkedObjectForKey(QStringLiteral("back")), copy);

    // Copying an array treats each element as a graph of its own, so B and C come back with
    // different copies of D, unlike the copy of A, where they share one.
    const KPLObjectList copies = KPLObject::arrayOfCopiedObjects({g.b, g.c}, 0);
    EXPECT_NE(copies[0]->linkedObjectForKey(QStringLiteral("style")),
              copies[1]->linkedObjectForKey(QStringLiteral("style")));
    // Break the cycles so the graphs can go (the separate copies each have
    // their own).
    g.d->unlinkObjectForKey(QStringLiteral("back"));
    d->unlinkObjectForKey(QStringLiteral("back"));
    for (const KPLObjectPtr &copied : copies) {
        if (auto style = std::dynamic_pointer_cast<KPLObject>(
                copied->linkedObjectForKey(QStringLiteral("style"))))
            style->unlinkObjectForKey(QStringLiteral("back"));
    }
}

TEST(ObjectCoding, AGraphDecodesWithItsSharingAndOwnerLinks)
{
    const Diamond g = makeDiamond();
    g.c->setData(platform::create<TestColor>());
    const QByteArray data = platform::KeyedArchiver::archivedData(g.a);
    platform::Error error;
    // The set names the classes the unarchiver accepts. Subclasses pass as well: further down a
    // TestFrame is decoded with KPLObject as the sole entry.
    const auto decoded =
        std::dynamic_pointer_cast<TestPage>(platform::KeyedUnarchiver::unarchivedObject(
            data, {&KPLObject::staticClass(), &KPLCacheRepository::staticClass()}, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    QString why;
    EXPECT_TRUE(sameGraph(g.a, decoded, &why)) << why.toStdString();
    const auto d = std::dynamic_pointer_cast<KPLObject>(
        decoded->objectAtIndex(0)->linkedObjectForKey(QStringLiteral("style")));
    EXPECT_EQ(d->countOwners(), 2);
    // Owner links are rebuilt on decoding: the owner of C must be the decoded page, not the one
    // that was archived.
    EXPECT_EQ(decoded->objectAtIndex(1)->owners(), KPLObjectList{decoded});
    EXPECT_NE(decoded->UUID(), g.a->UUID());
    EXPECT_TRUE(decoded->objectType()->isEqual(*g.type));
    // A, B and C carry the type and D does not, hence three. The decoded type object knows the
    // decoded objects that use it.
    EXPECT_EQ(decoded->objectType()->allObjects().size(), 3);

    // An object written without its optional parts reads them as empty.
    const auto empty = platform::KeyedUnarchiver::unarchivedObject(
        platform::KeyedArchiver::archivedData(platform::create<TestFrame>()),
        {&KPLObject::staticClass()}, &error);
    auto frame = std::dynamic_pointer_cast<TestFrame>(empty);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->hasAttributes());
    EXPECT_TRUE(frame->namedLinks().isEmpty());
    EXPECT_EQ(frame->data(), nullptr);
    EXPECT_EQ(frame->downlinks(), nullptr);
}

TEST(ObjectTypes, RegistrationKeepsTheFirstAndCompletesUnknownTypes)
{
    auto registry = KPLObjectTypeRegistry::registry();
    auto unknown = platform::create<KPLObjectType>();
    unknown->initWithTypeHandlerClassName(QStringLiteral("NoSuchHandler"),
                                          QStringLiteral("org.vrn.test.frame"));
    registry->registerObjectType(unknown);
    EXPECT_TRUE(unknown->isUnknownObjectType());
    EXPECT_EQ(unknown->typeHandler(), nullptr);
    EXPECT_FALSE(unknown->isEqual(*unknown));

    auto known = KPLObjectTypeHandler::createType(TestFrameTypeHandler::staticClass());
    EXPECT_EQ(known->typeHandlerClassName(), QStringLiteral("TestFrameTypeHandler"));
    // The identifier is already taken, so the registry keeps the first object and completes it
    // with the handler of the newcomer. Whoever holds the first pointer sees a known type from
    // then on.
    registry->registerObjectType(known);
    EXPECT_EQ(registry->objectTypeForTypeIdentifier(known->typeIdentifier()), unknown);
    EXPECT_FALSE(unknown->isUnknownObjectType());
    EXPECT_EQ(unknown->typeHandler(),
              KPLObjectTypeHandler::sharedTypeHandler<TestFrameTypeHandler>().get());
    EXPECT_TRUE(unknown->isEqual(*known));

    // A type still in use is only made unknown.
    auto frame = platform::create<TestFrame>();
    frame->setObjectType(unknown);
    // The frame still uses the type, so its entry stays in the registry and the size remains 1.
    // Once the frame lets go, the same call removes the entry.
    registry->unregisterObjectType(unknown);
    EXPECT_EQ(registry->registeredTypes().size(), 1);
    EXPECT_TRUE(unknown->isUnknownObjectType());
    frame->setObjectType(nullptr);
    registry->unregisterObjectType(unknown);
    EXPECT_TRUE(registry->registeredTypes().isEmpty());

    // A handler name read from a document that names a loaded class of
    // another kind (a model class, the abstract handler) is no handler: the
    // type stays unknown and does not complete an unknown type either.
    for (const QString &name :
         {QStringLiteral("TestFrame"), QStringLiteral("KPLObjectTypeHandler")}) {
        auto wrongKind = platform::create<KPLObjectType>();
        wrongKind->initWithTypeHandlerClassName(name, QStringLiteral("org.vrn.test.wrong"));
        registry->registerObjectType(wrongKind);
        EXPECT_TRUE(wrongKind->isUnknownObjectType()) << name.toStdString();
        EXPECT_EQ(wrongKind->typeHandler(), nullptr) << name.toStdString();
        auto again = platform::create<KPLObjectType>();
        again->initWithTypeHandlerClassName(name, QStringLiteral("org.vrn.test.wrong"));
        registry->registerObjectType(again);
        EXPECT_TRUE(registry->objectTypeForTypeIdentifier(QStringLiteral("org.vrn.test.wrong"))
                        ->isUnknownObjectType())
            << name.toStdString();
        // Removing wrongKind is enough to empty the registry, because the second type met a taken
        // identifier and was not entered.
        registry->unregisterObjectType(wrongKind);
    }
    EXPECT_TRUE(registry->registeredTypes().isEmpty());

    EXPECT_THROW(KPLObjectType::typeWithTypeIdentifier(QString()), platform::Exception);
    EXPECT_THROW(KPLObjectTypeHandler::classOfObjectType(KPLObjectTypeHandler::staticClass()),
                 platform::Exception);
}
