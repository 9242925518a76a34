/*
 * Checks an object that gathers prefixes, a size, a transformation and a union rectangle and
 * travels as a keyed archive through the pasteboard. The filled() helper supplies one known
 * object, whose values the tests look for after unarchiving, in the raw property list read by
 * Python, and in data taken back from the general pasteboard. Decoding runs against a list of
 * permitted classes, and specially made archives bring in missing keys, a shared entry and cycles.
 * The remaining tests cover named pasteboards and the mapping between type names and MIME types.
 */
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKit/VRNPasteboardObject/VRNPasteboardObject.h"
#include "HandMadeArchives.h"
#include "TestSupport.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/PropertyList.h"
#include "Foundation/TypeIdentifier.h"
#include "Interface/Pasteboard.h"

#include <gtest/gtest.h>

using platform::Rect;

namespace {

using testsupport::archiveUID;
using testsupport::handMadeArchive;

// The classes an archive of filled() contains: the object itself, its transformation and the
// prefixes in its list. Allowing the first alone makes decoding fail, as the round trip test
// checks.
const QList<const platform::Class *> pasteboardClasses = {&VRNPasteboardObject::staticClass(),
                                                          &VRNAffineTransform::staticClass(),
                                                          &VRNTransformPrefix::staticClass()};

// The angles 10, 20 and 30 tell the three prefixes apart, so a changed order would show. The
// fractions used are exact in binary, which lets the tests compare without a tolerance.
std::shared_ptr<VRNPasteboardObject> filled()
{
    auto object = platform::create<VRNPasteboardObject>();
    for (double angle : {10.0, 20.0, 30.0}) {
        auto prefix = VRNTransformPrefix::prefix();
        prefix->rotateByAngle(angle, {});
        object->addObject(prefix);
    }
    object->setSuperObjectSize({612.5, 792});
    object->setTransformationToSuperObject(VRNAffineTransform::transformWith(
        platform::AffineTransform(0.5, 0.25, -0.25, 2, 30.5, -8)));
    object->setUnionRect(Rect{{-10, 20}, {300.25, 40}});
    return object;
}

} // namespace

TEST(PasteboardObject, UnionAndObjectList)
{
    auto object = platform::create<VRNPasteboardObject>();
    EXPECT_TRUE(object->transformationToSuperObject()->isIdentity());
    // Gives the reset something to clear. Without the reset, the union below would start at (1, 1)
    // instead of (5, 6).
    object->setUnionRect(Rect{{1, 1}, {1, 1}});
    object->resetUnionRect();
    object->unionWithRect(Rect{{5, 6}, {10, 20}});
    EXPECT_EQ(object->unionRect(), (Rect{{5, 6}, {10, 20}}));
    // No width: contributes nothing.
    object->unionWithRect(Rect{{100, 100}, {0, 50}});
    EXPECT_EQ(object->unionRect(), (Rect{{5, 6}, {10, 20}}));
    // The x range grows to 0 through 15 and the y range to 6 through 50, which gives a width of 15
    // and a height of 44.
    object->unionWithRect(Rect{{0, 10}, {2, 40}});
    EXPECT_EQ(object->unionRect(), (Rect{{0, 6}, {15, 44}}));

    auto first = VRNTransformPrefix::prefix();
    object->addObject(first);
    // A list fetched earlier is a snapshot: it still holds one object after a second has been
    // added.
    const auto before = object->objects();
    object->addObject(VRNTransformPrefix::prefix());
    EXPECT_EQ(before.size(), 1);
    EXPECT_EQ(object->objects().size(), 2);
}

TEST(PasteboardObject, ArchiveRoundTrip)
{
    auto object = filled();
    platform::Error error;
    auto back =
        std::dynamic_pointer_cast<VRNPasteboardObject>(platform::KeyedUnarchiver::unarchivedObject(
            platform::KeyedArchiver::archivedData(object), pasteboardClasses, &error));
    ASSERT_TRUE(back) << error.localizedDescription().toStdString();
    const auto objects = back->objects();
    ASSERT_EQ(objects.size(), 3);
    // Compares by position, so the order of the list has to survive as well as its contents.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(
            std::static_pointer_cast<VRNTransformPrefix>(objects[i])
                ->isEqual(*std::static_pointer_cast<VRNTransformPrefix>(object->objects()[i])))
            << i;
    EXPECT_EQ(back->superObjectSize(), platform::Size(612.5, 792));
    ASSERT_TRUE(back->transformationToSuperObject());
    EXPECT_EQ(back->transformationToSuperObject()->transformStruct(),
              platform::AffineTransform(0.5, 0.25, -0.25, 2, 30.5, -8));
    EXPECT_EQ(back->unionRect(), (Rect{{-10, 20}, {300.25, 40}}));

    // Read only with the classes the caller allows.
    EXPECT_FALSE(
        platform::KeyedUnarchiver::unarchivedObject(platform::KeyedArchiver::archivedData(object),
                                                    {&VRNPasteboardObject::staticClass()}, &error));
}

namespace {

// An archive with none of the keys.
class EmptyPasteboardObject : public VRNPasteboardObject
{
    PLATFORM_OBJECT(EmptyPasteboardObject, VRNPasteboardObject)
    void encodeWithCoder(platform::KeyedArchiver &) const override {}
};
PLATFORM_DEFINE_CLASS(EmptyPasteboardObject, [](platform::Class &) {})

} // namespace

TEST(PasteboardObject, MissingKeysReadAsEmptyValues)
{
    platform::KeyedArchiver archiver;
    // Records the subclass under the base class's name. The unarchiver then creates a plain
    // VRNPasteboardObject, which looks for its keys and finds none.
    archiver.setClassName(QStringLiteral("VRNPasteboardObject"),
                          EmptyPasteboardObject::staticClass());
    archiver.encodeObject(platform::create<EmptyPasteboardObject>(),
                          platform::KeyedArchiveRootObjectKey);
    platform::Error error;
    auto back =
        std::dynamic_pointer_cast<VRNPasteboardObject>(platform::KeyedUnarchiver::unarchivedObject(
            archiver.encodedData(), pasteboardClasses, &error));
    ASSERT_TRUE(back) << error.localizedDescription().toStdString();
    EXPECT_TRUE(back->objects().isEmpty());
    EXPECT_EQ(back->superObjectSize(), platform::Size());
    // Null and not the identity, unlike a newly created object, so a caller has to be ready for a
    // decoded object without a transformation.
    EXPECT_EQ(back->transformationToSuperObject(), nullptr);
    EXPECT_EQ(back->unionRect(), Rect());
}

TEST(PasteboardObject, ArchiveHoldsExactlyItsKeys)
{
    // The archive is read by Python's plistlib, independently of the unarchiver, so the test needs
    // that program and is skipped without it.
    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const QString path = testsupport::saveTemporary(platform::KeyedArchiver::archivedData(filled()),
                                                    QStringLiteral("pasteboard.archive"));
    QString err;
    EXPECT_EQ(testsupport::plistlibEval(
                  path,
                  QStringLiteral("(classname(root), sorted(k for k in root if k != '$class'))"),
                  &err),
              QStringLiteral("VRNPasteboardObject ['_objectUnion', '_pasteArray', "
                             "'_superObjectSize', '_transformationToSuperObject']"))
        << err.toStdString();
    // The prefixes are separate entries that the list refers to, hence entry(u), while the size
    // and the rectangle are stored directly as text in braces.
    EXPECT_EQ(testsupport::plistlibEval(
                  path, QStringLiteral("([entry(u)['angle'] for u in root['_pasteArray']], "
                                       "root['_superObjectSize'], root['_objectUnion'])")),
              QStringLiteral("[10.0, 20.0, 30.0] {612.5, 792} {{-10, 20}, {300.25, 40}}"));
    // The transformation is an entry of its own too, with its class name and six numbers.
    EXPECT_EQ(testsupport::plistlibEval(
                  path, QStringLiteral("(classname(entry(root['_transformationToSuperObject'])), "
                                       "[entry(root['_transformationToSuperObject'])[k] for k in "
                                       "('m11', 'm12', 'm21', 'm22', 'tX', 'tY')])")),
              QStringLiteral("VRNAffineTransform [0.5, 0.25, -0.25, 2.0, 30.5, -8.0]"));
}

TEST(PasteboardObject, TravelsThroughTheClipboard)
{
    const QString frames = QStringLiteral("org.vrn.sorvina.test-frames");
    auto pasteboard = platform::Pasteboard::generalPasteboard();
    // Clearing has to return a higher count than the one before it, which is how a change of
    // contents can be noticed.
    const qint64 count = pasteboard->changeCount();
    EXPECT_GT(pasteboard->clearContents(), count);
    ASSERT_TRUE(pasteboard->setData(platform::KeyedArchiver::archivedData(filled()), frames));
    // A second type is added beside the first; both stay available until the contents are cleared.
    ASSERT_TRUE(pasteboard->setData("plain words", platform::TypePlainText));
    // No data was set for public.png, so the search passes over it and answers with the second
    // type asked for.
    EXPECT_EQ(pasteboard->availableTypeFromArray({QStringLiteral("public.png"), frames}), frames);
    EXPECT_TRUE(pasteboard->types().contains(platform::TypePlainText));

    platform::Error error;
    auto back =
        std::dynamic_pointer_cast<VRNPasteboardObject>(platform::KeyedUnarchiver::unarchivedObject(
            pasteboard->dataForType(frames), pasteboardClasses, &error));
    ASSERT_TRUE(back) << error.localizedDescription().toStdString();
    EXPECT_EQ(back->objects().size(), 3);
    EXPECT_EQ(back->unionRect(), (Rect{{-10, 20}, {300.25, 40}}));

    // New contents replace every type.
    pasteboard->clearContents();
    EXPECT_TRUE(pasteboard->dataForType(frames).isEmpty());
    EXPECT_TRUE(pasteboard->availableTypeFromArray({frames}).isEmpty());
}

TEST(PasteboardObject, NamedPasteboardsAreSeparate)
{
    auto drag = platform::Pasteboard::pasteboardWithName(platform::DragPasteboardName);
    // Asking twice for one name gives the same object, not two with equal contents.
    EXPECT_EQ(drag, platform::Pasteboard::pasteboardWithName(platform::DragPasteboardName));
    drag->clearContents();
    // Data without a type name is refused with false.
    EXPECT_FALSE(drag->setData("x", QString()));
    ASSERT_TRUE(drag->setData("one", QStringLiteral("org.vrn.a")));
    // The second write for a type replaces the first, and the type is still listed once.
    ASSERT_TRUE(drag->setData("two", QStringLiteral("org.vrn.a")));
    EXPECT_EQ(drag->dataForType(QStringLiteral("org.vrn.a")), QByteArray("two"));
    EXPECT_EQ(drag->types(), QStringList({"org.vrn.a"}));
    // Data put on the drag pasteboard does not appear on the find pasteboard.
    EXPECT_TRUE(platform::Pasteboard::pasteboardWithName(platform::FindPasteboardName)
                    ->dataForType(QStringLiteral("org.vrn.a"))
                    .isEmpty());

    struct Case
    {
        QString type, mime;
    } cases[] = {
        {"public.plain-text", "text/plain"},
        {"com.adobe.pdf", "application/pdf"},
        {"org.vrn.sorvina.test-frames", "application/x-org.vrn.sorvina.test-frames"},
    };
    // Both directions are checked. A type without a MIME name of its own gets the prefix
    // application/x-, which is taken off again on the way back.
    for (const Case &c : cases) {
        EXPECT_EQ(platform::Pasteboard::mimeTypeForType(c.type), c.mime);
        EXPECT_EQ(platform::Pasteboard::typeForMIMEType(c.mime), c.type);
    }
}

namespace {

// Keeps a weak link to every object decoded, to see that all are freed.
class Watcher : public platform::KeyedUnarchiverDelegate
{
public:
    // Weak, because strong pointers here would themselves keep the decoded objects alive and hide
    // whether they were freed.
    QList<std::weak_ptr<platform::Object>> decoded;
    // Hands the object back unchanged, so watching does not affect what is decoded.
    platform::ObjectPtr didDecodeObject(platform::KeyedUnarchiver &,
                                        const platform::ObjectPtr &object) override
    {
        decoded.append(object);
        return object;
    }
};

} // namespace

TEST(PasteboardObject, CopiesLeadingBackToTheObjectFailTheArchive)
{
    const QVariantMap cls{{"$classname", QString("VRNPasteboardObject")},
                          {"$classes", QVariantList{QString("VRNPasteboardObject")}}};
    // An entry's number is its place in the list counted from 1: the root is 1, cls is 2 and a
    // further object is 3. A _pasteArray holding 1 therefore leads back to the root.
    const QList<QByteArray> archives{
        // Its own copy.
        handMadeArchive(
            {QVariantMap{{"$class", archiveUID(2)}, {"_pasteArray", QVariantList{archiveUID(1)}}},
             cls}),
        // The copy of its copy.
        handMadeArchive(
            {QVariantMap{{"$class", archiveUID(2)}, {"_pasteArray", QVariantList{archiveUID(3)}}},
             cls,
             QVariantMap{{"$class", archiveUID(2)}, {"_pasteArray", QVariantList{archiveUID(1)}}}}),
    };
    for (const QByteArray &data : archives) {
        // Made outside the block so that it outlives the unarchiver, which may hold decoded
        // objects until it is destroyed.
        Watcher watcher;
        {
            platform::KeyedUnarchiver unarchiver(data);
            unarchiver.setAllowedClasses(pasteboardClasses);
            unarchiver.setDelegate(&watcher);
            EXPECT_FALSE(unarchiver.decodeObject("root"));
            EXPECT_EQ(unarchiver.error().code(), platform::CoderReadCorruptError);
        }
        // Objects that own each other through shared pointers would keep each other alive, and
        // their weak links would not expire.
        for (const auto &object : watcher.decoded)
            EXPECT_TRUE(object.expired()) << "a cycle of copies was never freed";
    }

    // The same copy twice is no cycle.
    const QByteArray twice =
        handMadeArchive({QVariantMap{{"$class", archiveUID(2)},
                                     {"_pasteArray", QVariantList{archiveUID(3), archiveUID(3)}}},
                         cls, QVariantMap{{"$class", archiveUID(2)}}});
    platform::Error error;
    auto object = std::dynamic_pointer_cast<VRNPasteboardObject>(
        platform::KeyedUnarchiver::unarchivedObject(twice, pasteboardClasses, &error));
    ASSERT_TRUE(object) << error.localizedFailureReason().toStdString();
    ASSERT_EQ(object->objects().size(), 2);
    // Both references to entry 3 lead to one object, held twice, so sharing within the archive
    // survives decoding.
    EXPECT_EQ(object->objects()[0], object->objects()[1]);
}
