/*
 * Archives small object graphs with KeyedArchiver and reads them back with KeyedUnarchiver, and
 * also feeds the reader archives assembled by hand, many of them damaged. Round trips build Node
 * and Values objects and compare fields and object identity afterwards. Hand-made archives list
 * the entries of the object table, which refer to one another by number; the list starts at entry
 * 1 because entry 0 is the null marker, so inserting an entry means renumbering references. An
 * unarchiver needs its allowed classes before it decodes and reports trouble as an Error, while
 * the archiver throws. The last test compares the writer's output with a stored file.
 */
#include "ArchivedClasses.h"
#include "HandMadeArchives.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/PropertyList.h"
#include "Graphics/Color.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <stdexcept>

using archivetest::Node;
using archivetest::SpecialNode;
using archivetest::Values;
using platform::Error;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::ObjectPtr;
using platform::PropertyListUID;

namespace {

using testsupport::archiveUID;
using testsupport::handMadeArchive;

// The allow-list most tests decode with. Subclasses of a listed class pass too, so a SpecialNode
// is accepted through Node.
const QList<const platform::Class *> NodeClasses{&Node::staticClass(), &Values::staticClass()};

// root ── a ── (friend) ──┐
//      └─ b ◄─────────────┘   b's parent is root (a cycle), b is shared
struct Graph
{
    // The fixture holds the three nodes strongly, and root holds a and b again through its
    // children. The friend and parent links are weak (the tests read them with lock()), so the
    // cycles in the picture keep nothing alive.
    std::shared_ptr<Node> root = Node::make("root");
    std::shared_ptr<Node> a = Node::make("a");
    std::shared_ptr<Node> b = Node::make("b");

    Graph()
    {
        // addChild also sets the child's parent, which is the back link from b to root that the
        // tests look for.
        root->addChild(a);
        root->addChild(b);
        a->friendNode = b;
        b->friendNode = b; // an object referring to itself
    }
};

// Room for graphs at the depth limit, also in sanitizer builds.
constexpr std::size_t DeepStack = 128 * 1024 * 1024;

// Null stands for two outcomes: the decoding failed, or it gave a root that is not a Node and the
// cast dropped it. Tests that expect a failure therefore look at the error as well.
std::shared_ptr<Node> decodeNode(const QByteArray &data, Error *error = nullptr)
{
    return std::dynamic_pointer_cast<Node>(
        KeyedUnarchiver::unarchivedObject(data, NodeClasses, error));
}

// The class entry that hand-made Node objects point at with "$class". It has no "$classversions",
// which the real writer does store, so decoding with it also shows that the versions may be
// missing.
QVariantMap nodeClass()
{
    return {{"$classname", QString("Node")},
            {"$classes", QVariantList{QString("Node"), QString("Object")}}};
}

} // namespace

// Checks the stored layout with a reader that shares no code with this library. A mistake made
// alike in the writer and the unarchiver would pass a round trip but not this test.
TEST(KeyedArchiver, PythonSeesTheKeyedArchiveLayout)
{
    // Without the interpreter the test counts as skipped, not as passed or failed.
    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    Graph graph;
    const QString path = testsupport::temporaryFolder() + "/graph.archive";
    {
        // The inner block closes the file, which flushes it, before Python opens it by path.
        // Without the block the script could read a file that is empty or cut short.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(KeyedArchiver::archivedData(graph.root));
    }
    // The script follows references from "$top" through the object table. The graph has three
    // nodes, yet it expects one entry named "b", although root lists b and both a and b refer to
    // it as friend, and one class entry for the three. The versions [3, 0] pair up with the
    // classes ['Node', 'Object'], so changing Node's version means changing this list.
    const char *script = R"(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    archive = plistlib.load(f)
assert archive['$archiver'] == 'KeyedArchiver', archive['$archiver']
assert archive['$version'] == 100000
objects = archive['$objects']
assert objects[0] == '$null'
top = archive['$top']
assert list(top) == ['root'] and isinstance(top['root'], plistlib.UID)
def entry(uid): return objects[uid.data]
root = entry(top['root'])
cls = entry(root['$class'])
assert cls['$classname'] == 'Node' and cls['$classes'] == ['Node', 'Object'], cls
assert cls['$classversions'] == [3, 0], cls
a, b = [entry(u) for u in root['children']]
assert (root['name'], a['name'], b['name']) == ('root', 'a', 'b')
assert a['friend'] == root['children'][1], 'the shared child is one entry'
assert b['parent'] == top['root'], 'the cycle points back at the root entry'
assert b['friend'] == root['children'][1]
assert root['parent'].data == 0
assert sum(1 for o in objects if isinstance(o, dict) and o.get('name') == 'b') == 1
assert sum(1 for o in objects if isinstance(o, dict) and '$classname' in o) == 1
print('ok')
)";
    // A failed assert makes Python exit with a code other than 0 and puts its message in err,
    // which then appears in the test output.
    QString out, err;
    EXPECT_EQ(testsupport::runProgram("python3", {"-c", script, path}, &out, &err), 0)
        << err.toStdString();
    // print ends its line with a newline, hence the trimming. The "ok" shows that the script ran
    // to its last line.
    EXPECT_EQ(out.trimmed(), "ok");
}

// Compares pointers, not contents: equal copies of b would have the right name but would fail
// these checks.
TEST(KeyedArchiver, SharedObjectsAndCyclesDecodeAsOneObject)
{
    Graph graph;
    Error error;
    // The decoded root has to stay in a local for the rest of the test. It owns the children, and
    // the weak links would give null from lock() once it was gone.
    auto root = decodeNode(KeyedArchiver::archivedData(graph.root), &error);
    ASSERT_TRUE(root) << error.localizedDescription().toStdString();
    ASSERT_EQ(root->children.size(), 2);
    auto a = root->children[0];
    auto b = root->children[1];
    EXPECT_EQ(a->name, "a");
    EXPECT_EQ(a->friendNode.lock(), b);
    EXPECT_EQ(b->friendNode.lock(), b);
    EXPECT_EQ(b->parent.lock(), root);
    EXPECT_EQ(a->parent.lock(), root);
    // Decoding replaces init(): it must not have run on decoded objects.
    EXPECT_EQ(root->initCalls, 0);
    // The class is looked up by the name in the archive, so this shows that the object was made as
    // a Node and knows its own class.
    EXPECT_EQ(root->objectClass().name(), "Node");
}

// Every scalar field set to a value at an edge of its kind.
static void fillScalarValues(Values &values)
{
    // The integers sit at the ends of their ranges, -2147483648 for 32 bits and
    // 9223372036854775807 for 64. A detour through a narrower type, or through a double in the
    // second case, would change them.
    values.flag = true;
    values.small = std::numeric_limits<qint32>::min();
    values.big = std::numeric_limits<qint64>::max();
    // One third has no exact binary form, so the comparison after the round trip fails if even the
    // last bit of the double is lost.
    values.real = -1.0 / 3.0;
    values.single = 1.5f;
    // Mixes accented letters with a character above U+FFFF, which takes two UTF-16 units in a
    // QString.
    values.text = QString::fromUtf8("\u00e9t\u00e9 \U0001F600");
    // The length is given because the first byte is zero: without it the literal would be read as
    // a C string and give an empty array.
    values.bytes = QByteArray("\x00\xff\x10", 3);
    // A fixed moment in UTC with 123 milliseconds, so that lost fractions show and the result does
    // not depend on the machine's time zone or clock. The reference archive test needs this too,
    // as it compares bytes.
    values.date = QDateTime::fromMSecsSinceEpoch(1234567890123, Qt::UTC);
    values.dollar = "escaped key";
}

// Fills a Values object with scalars, an object, a list and a map, and compares field by field
// after the round trip. A new field in Values needs a value here and a check below, or its coding
// goes untested.
TEST(KeyedArchiver, EveryValueKindRoundTrips)
{
    auto values = platform::create<Values>();
    fillScalarValues(*values);
    auto shared = Node::make("shared");
    values->object = shared;
    // The node "shared" appears in three places: in the object field, at index 5 of this list and
    // inside the nested list at index 6. The invalid QVariant at index 7 and the empty list at
    // index 8 must stay distinct from each other. The checks below use these positions, so new
    // elements belong at the end.
    values->list = {QString("s"),
                    qint64(-4),
                    2.5,
                    true,
                    QByteArray("d"),
                    platform::toVariant(shared),
                    QVariantList{platform::toVariant(shared), QVariantMap{{"k", QString("v")}}},
                    QVariant(),
                    QVariantList()};
    // Keys starting with a dollar sign look like the archive's own keys such as "$class", so a
    // user's key of that form has to come back unchanged and not be taken for one of them.
    values->map = {{"$weird", QString("key")},
                   {"node", platform::toVariant(Node::make("other"))},
                   {"empty", QVariantMap()}};

    Error error;
    auto back = std::dynamic_pointer_cast<Values>(KeyedUnarchiver::unarchivedObject(
        KeyedArchiver::archivedData(values), NodeClasses, &error));
    ASSERT_TRUE(back) << error.localizedDescription().toStdString();
    EXPECT_TRUE(back->flag);
    EXPECT_EQ(back->small, values->small);
    EXPECT_EQ(back->big, values->big);
    EXPECT_EQ(back->real, values->real);
    EXPECT_EQ(back->single, 1.5f);
    EXPECT_EQ(back->text, values->text);
    // fillScalarValues leaves this string alone, so it is archived as null. isNull() is stricter
    // than a comparison with "", since QString treats null and empty strings as equal.
    EXPECT_TRUE(back->nullText.isNull());
    EXPECT_EQ(back->bytes, values->bytes);
    EXPECT_EQ(back->date, values->date);
    EXPECT_EQ(back->dollar, "escaped key");

    auto object = std::dynamic_pointer_cast<Node>(back->object);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->name, "shared");
    ASSERT_EQ(back->list.size(), values->list.size());
    EXPECT_EQ(back->list[0], QVariant(QString("s")));
    EXPECT_EQ(back->list[1], QVariant(qint64(-4)));
    EXPECT_EQ(back->list[2], QVariant(2.5));
    EXPECT_EQ(back->list[3], QVariant(true));
    EXPECT_EQ(back->list[4], QVariant(QByteArray("d")));
    // The same object inside the list, inside a nested list and in a field.
    EXPECT_EQ(platform::objectFromVariant(back->list[5]), object);
    const QVariantList nested = back->list[6].toList();
    EXPECT_EQ(platform::objectFromVariant(nested[0]), object);
    EXPECT_EQ(nested[1], QVariant(QVariantMap{{"k", QString("v")}}));
    // An invalid value inside a list keeps its place. Dropping it would shift the empty list from
    // index 8 to 7.
    EXPECT_FALSE(back->list[7].isValid());
    EXPECT_EQ(back->list[8], QVariant(QVariantList()));
    EXPECT_EQ(back->map.value("$weird"), QVariant(QString("key")));
    EXPECT_EQ(platform::objectFromVariant<Node>(back->map.value("node"))->name, "other");
    EXPECT_EQ(back->map.value("empty"), QVariant(QVariantMap()));
}

// Covers the class names and versions in an archive. A name can be replaced while writing and has
// to be mapped back while reading if objects were written under it.
TEST(KeyedArchiver, ClassVersionsAndNameSubstitution)
{
    auto special = platform::create<SpecialNode>();
    special->name = "s";
    special->weight = 42;

    KeyedArchiver archiver;
    // The substitution must be set before encoding. It applies to Node as a superclass as well:
    // the SpecialNode keeps its own name, but its list of classes holds "LegacyNode" in place of
    // "Node".
    archiver.setClassName("LegacyNode", Node::staticClass());
    archiver.encodeObject(special, platform::KeyedArchiveRootObjectKey);
    const QByteArray data = archiver.encodedData();

    {
        KeyedUnarchiver unarchiver(data);
        unarchiver.addAllowedClass(Node::staticClass());
        // Versions are found under the names as written, 7 for SpecialNode and 3 for Node under
        // its substitute. A name that the archive does not hold gives -1, which keeps it apart
        // from a real version 0.
        EXPECT_EQ(unarchiver.versionForClassName("SpecialNode"), 7);
        EXPECT_EQ(unarchiver.versionForClassName("LegacyNode"), 3); // a superclass's version
        EXPECT_EQ(unarchiver.versionForClassName("Node"), -1);      // written under another name
        // No reverse mapping is needed here. The object's own class name is still "SpecialNode",
        // and the substituted name belongs to its superclass alone.
        auto back = unarchiver.decodeObjectOfClass<SpecialNode>("root");
        ASSERT_TRUE(back) << unarchiver.error().localizedDescription().toStdString();
        EXPECT_EQ(back->weight, 42);
        EXPECT_EQ(back->name, "s");
    }

    // A plain node written under a substituted name needs the reverse mapping.
    KeyedArchiver renaming;
    renaming.setClassName("LegacyNode", Node::staticClass());
    renaming.encodeObject(Node::make("n"), "root");
    const QByteArray renamed = renaming.encodedData();
    Error error;
    // The name "LegacyNode" matches no class of the program, so the decoding stops although Node,
    // the class really meant, is allowed.
    EXPECT_FALSE(decodeNode(renamed, &error));
    EXPECT_EQ(error.code(), platform::CoderValueNotFoundError);
    EXPECT_TRUE(error.localizedDescription().contains("LegacyNode"));

    KeyedUnarchiver unarchiver(renamed);
    unarchiver.addAllowedClass(Node::staticClass());
    // Maps the archived name back to the class. It has to come before decodeObject, which looks
    // the class up. The class must be allowed as well, so the mapping goes together with
    // addAllowedClass.
    unarchiver.setClass(Node::staticClass(), "LegacyNode");
    auto back = std::dynamic_pointer_cast<Node>(unarchiver.decodeObject("root"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "n");
}

// The allow-list applies to objects at every depth, and one refused object fails the whole
// decoding instead of leaving a gap in the result.
TEST(KeyedArchiver, OnlyAllowedClassesAreMade)
{
    auto values = platform::create<Values>();
    values->object = Node::make("inner");
    const QByteArray data = KeyedArchiver::archivedData(values);

    // Values is allowed, Node is not: the inner object stops the decoding.
    Error error;
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(data, {&Values::staticClass()}, &error));
    EXPECT_EQ(error.domain(), platform::PlatformErrorDomain);
    EXPECT_EQ(error.code(), platform::CoderValueNotFoundError);
    EXPECT_TRUE(error.localizedDescription().contains("\u201cNode\u201d"));

    // Allowing a superclass allows its subclasses; allowing a subclass does
    // not allow the superclass.
    auto special = platform::create<SpecialNode>();
    // The two calls mirror each other: a SpecialNode passes where Node is allowed, but a Node does
    // not pass where SpecialNode is allowed.
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObject(KeyedArchiver::archivedData(special),
                                                  {&Node::staticClass()}));
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(KeyedArchiver::archivedData(Node::make("x")),
                                                   {&SpecialNode::staticClass()}));

    // A class the program does not have.
    const QByteArray unknown = handMadeArchive(
        {QVariantMap{{"$class", archiveUID(2)}},
         QVariantMap{{"$classname", QString("NoSuchClass")}, {"$classes", QVariantList{}}}});
    EXPECT_FALSE(decodeNode(unknown, &error));
    EXPECT_EQ(error.code(), platform::CoderValueNotFoundError);
    // The error object is used again and the earlier failure had the same code, so it is the class
    // name in the text that shows this call set it.
    EXPECT_TRUE(error.localizedDescription().contains("NoSuchClass"));

    // Objects without coding cannot be archived.
    EXPECT_THROW(KeyedArchiver::archivedData(platform::create<archivetest::Uncodable>()),
                 platform::Exception);
}

// Replaces objects on both sides: the archiver's delegate swaps "secret" for "public" before
// writing, and the unarchiver's delegate swaps "old" for "new" after reading.
TEST(KeyedArchiver, DelegatesReplaceObjects)
{
    struct Replacer : platform::KeyedUnarchiverDelegate
    {
        ObjectPtr didDecodeObject(KeyedUnarchiver &, const ObjectPtr &object) override
        {
            // The name can be tested here because the delegate is called when the object has
            // already read its fields. An object of another class gives a null cast and is
            // returned as it came.
            auto node = std::dynamic_pointer_cast<Node>(object);
            if (node && node->name == "old")
                return Node::make("new");
            return object;
        }
    } replacer;
    struct Dropper : platform::KeyedArchiverDelegate
    {
        ObjectPtr willEncodeObject(KeyedArchiver &, const ObjectPtr &object) override
        {
            auto node = std::dynamic_pointer_cast<Node>(object);
            // Makes a new node on each call. Two references to "secret" can lead to one
            // replacement just because the archiver remembers the first answer for an object and
            // does not ask again for the next reference.
            return node && node->name == "secret" ? Node::make("public") : object;
        }
    } dropper;

    auto root = Node::make("root");
    root->addChild(Node::make("old"));
    auto secret = Node::make("secret");
    root->addChild(secret);
    // The second reference to the same node. In the archive this friend link has to lead to the
    // same entry as the second child.
    root->friendNode = secret;

    KeyedArchiver archiver;
    // The delegates are passed by address and are declared before the coders, so they outlive
    // them.
    archiver.setDelegate(&dropper);
    archiver.encodeObject(root, "root");
    KeyedUnarchiver unarchiver(archiver.encodedData());
    unarchiver.setAllowedClasses(NodeClasses);
    unarchiver.setDelegate(&replacer);
    auto back = std::dynamic_pointer_cast<Node>(unarchiver.decodeObject("root"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->children[0]->name, "new");
    EXPECT_EQ(back->children[1]->name, "public");
    // Both references to the replaced object lead to the one replacement.
    EXPECT_EQ(back->friendNode.lock(), back->children[1]);
}

// Runs a table of damaged archives through the reader, each with one fault, and expects a null
// root and a coding error. Valid deep input and an oversized integer follow at the end.
TEST(KeyedArchiver, MalformedArchivesGiveAnError)
{
    struct Case
    {
        const char *fault;
        QByteArray data;
    };
    // A sound node as entry 1, with its class as entry 2. withKey copies it and sets one key, so
    // the fault is in that key and nothing else can explain the failure.
    QVariantMap node{{"$class", archiveUID(2)}, {"name", QString("n")}};
    auto withKey = [&](const QString &key, const QVariant &value) {
        QVariantMap changed = node;
        changed.insert(key, value);
        return handMadeArchive({changed, nodeClass()});
    };
    // Builds a chain in which element i is entry i + 1 and has entry i + 2 as its child. The loop
    // fills entries 1 to ChainLength, the leaf is entry ChainLength + 1 and the class is entry
    // ChainLength + 2. The numbers have to change together if an entry is added.
    QVariantList chain;
    constexpr int ChainLength = KeyedUnarchiver::MaximumObjectDepth + 50;
    for (int i = 0; i < ChainLength; ++i)
        chain.append(QVariantMap{{"$class", archiveUID(ChainLength + 2)},
                                 {"children", QVariantList{archiveUID(quint64(i) + 2)}}});
    chain.append(QVariantMap{{"$class", archiveUID(ChainLength + 2)}});
    chain.append(nodeClass());

    // To add a case, give entries counting from 1 and let the root be entry 1 unless the second
    // argument says otherwise. A "$class" of 0 points at the null marker, which is a string and so
    // no class.
    const std::vector<Case> cases{
        {"not a property list", QByteArray("garbage")},
        {"not a dictionary",
         platform::PropertyList::write(QVariantList{}, platform::PropertyListFormat::Binary)},
        {"wrong version",
         platform::PropertyList::write(QVariantMap{{"$archiver", QString("KeyedArchiver")},
                                                   {"$version", qint64(7)},
                                                   {"$top", QVariantMap()},
                                                   {"$objects", QVariantList{QString("$null")}}},
                                       platform::PropertyListFormat::Binary)},
        {"root reference out of range", handMadeArchive({}, {{"root", archiveUID(9)}})},
        {"root that is not a reference", handMadeArchive({}, {{"root", QString("x")}})},
        {"object without $class", handMadeArchive({QVariantMap{{"name", QString("n")}}})},
        {"$class that is not a reference",
         handMadeArchive({QVariantMap{{"$class", qint64(2)}}, nodeClass()})},
        {"$class out of range", handMadeArchive({QVariantMap{{"$class", archiveUID(50)}}})},
        {"$class pointing at the object itself",
         handMadeArchive({QVariantMap{{"$class", archiveUID(1)}}})},
        {"$class pointing at a string", handMadeArchive({QVariantMap{{"$class", archiveUID(0)}}})},
        {"class without a name",
         handMadeArchive({node, QVariantMap{{"$classes", QVariantList{}}}})},
        {"reference to a string entry", handMadeArchive({QString("text")})},
        {"name that is a number", withKey("name", qint64(5))},
        {"children that are a string", withKey("children", QString("x"))},
        {"child reference out of range", withKey("children", QVariantList{archiveUID(77)})},
        {"child that is not a node", withKey("children", QVariantList{QString("x")})},
        {"friend that is a list", withKey("friend", QVariantList{})},
        {"objects nested beyond the limit", handMadeArchive(chain)},
    };
    for (const Case &c : cases) {
        Error error;
        // Starts as true so that a decoding that did not take place would fail the test instead of
        // passing as a refusal.
        bool decoded = true;
        // The large stack makes the depth limit the thing that stops the long chain. On an
        // ordinary stack the reader could give up earlier for lack of room, and the limit would go
        // untested.
        testsupport::runWithStack(DeepStack, [&] { decoded = bool(decodeNode(c.data, &error)); });
        EXPECT_FALSE(decoded) << c.fault;
        EXPECT_EQ(error.domain(), platform::PlatformErrorDomain) << c.fault;
        EXPECT_TRUE(error.code() == platform::CoderReadCorruptError ||
                    error.code() == platform::CoderValueNotFoundError)
            << c.fault << ": " << error.code();
    }

    // A chain well inside the limit decodes.
    chain.clear();
    // The same numbering with fixed figures: 2000 linked nodes, the leaf as entry 2001 and the
    // class as entry 2002. Together with the failing chain above, it shows that the limit does not
    // refuse ordinary deep graphs.
    for (int i = 0; i < 2000; ++i)
        chain.append(QVariantMap{{"$class", archiveUID(2002)},
                                 {"children", QVariantList{archiveUID(quint64(i) + 2)}}});
    chain.append(QVariantMap{{"$class", archiveUID(2002)}});
    chain.append(nodeClass());
    Error error;
    testsupport::runWithStack(DeepStack, [&] {
        EXPECT_TRUE(decodeNode(handMadeArchive(chain), &error))
            << error.localizedDescription().toStdString();
    });

    // Integers that do not fit what the decoder asks for.
    auto values = platform::create<Values>();
    KeyedArchiver archiver;
    archiver.encodeObject(values, "root");
    // 1 << 40 is 1099511627776, which a 64-bit integer holds but the 32-bit field "small" does
    // not. The reader must report this instead of cutting the number down to its low 32 bits,
    // which are 0 and would look like a plausible value.
    KeyedUnarchiver unarchiver(
        handMadeArchive({QVariantMap{{"$class", archiveUID(2)}, {"small", qint64(1) << 40}},
                         QVariantMap{{"$classname", QString("Values")}}}));
    unarchiver.addAllowedClass(Values::staticClass());
    EXPECT_FALSE(unarchiver.decodeObject("root"));
    EXPECT_EQ(unarchiver.error().code(), platform::CoderReadCorruptError);
}

// A missing key is normal, for instance in an archive written before a field existed, so it reads
// as null, zero or empty and does not put the unarchiver in its failed state.
TEST(KeyedArchiver, MissingKeysReadAsEmptyValues)
{
    KeyedUnarchiver unarchiver(
        handMadeArchive({QVariantMap{{"$class", archiveUID(2)}}, nodeClass()}));
    unarchiver.addAllowedClass(Node::staticClass());
    EXPECT_FALSE(unarchiver.containsValueForKey("other"));
    EXPECT_FALSE(unarchiver.decodeObject("other"));
    EXPECT_EQ(unarchiver.decodeInt64("other"), 0);
    auto node = std::dynamic_pointer_cast<Node>(unarchiver.decodeObject("root"));
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->name.isNull());
    EXPECT_TRUE(node->children.isEmpty());
    EXPECT_FALSE(unarchiver.hasFailed());

    Error error;
    // The exception to that rule: unarchivedObject needs a root, so an archive with an empty
    // "$top" gives an error and not a silent null.
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(handMadeArchive({}, {}), NodeClasses, &error));
    EXPECT_EQ(error.code(), platform::CoderValueNotFoundError);
}

// Reading with a fallback, reading bytes in place and reading lists and maps
// of objects take one look-up each and agree with the plain calls; members that are no objects
// read as null, and containers of the wrong kind fail the archive.
TEST(KeyedArchiver, FallbacksAndObjectContainersReadInOneLookUp)
{
    const QVariantList objects{QVariantMap{{"$class", archiveUID(2)}, {"name", QString("n")}},
                               nodeClass()};
    // Puts values straight under the top-level keys so that they can be read without a class. The
    // list mixes a real object (1), a plain number, the null marker (0) and the same object again.
    const QVariantMap top{
        {"root", archiveUID(1)},
        {"x", 2.5},
        {"i", qint64(4)},
        {"b", true},
        {"bytes", QByteArray("\x01\x00z", 3)},
        {"list", QVariantList{archiveUID(1), qint64(7), archiveUID(0), archiveUID(1)}},
        {"named", QVariantMap{{"a", archiveUID(1)}, {"n", QString("text")}}}};
    KeyedUnarchiver unarchiver(handMadeArchive(objects, top));
    unarchiver.addAllowedClass(Node::staticClass());
    // The fallbacks differ from both the stored values and the plain defaults, so 9.0 can come
    // from nowhere but the fallback, and 2.5 shows that a stored value wins.
    EXPECT_EQ(unarchiver.decodeDouble("x", 9.0), 2.5);
    EXPECT_EQ(unarchiver.decodeDouble("missing", 9.0), 9.0);
    EXPECT_EQ(unarchiver.decodeInt64("i", -1), 4);
    EXPECT_EQ(unarchiver.decodeInt64("missing", -1), -1);
    EXPECT_TRUE(unarchiver.decodeBool("b", false));
    EXPECT_TRUE(unarchiver.decodeBool("missing", true));
    // The view does not own its bytes, so it must not be kept longer than the data behind it. The
    // zero in the middle is why the lengths are written out.
    EXPECT_EQ(unarchiver.decodeBytesView("bytes"), QByteArrayView("\x01\x00z", 3));
    EXPECT_EQ(unarchiver.decodeBytes("bytes"), QByteArray("\x01\x00z", 3));
    EXPECT_TRUE(unarchiver.decodeBytesView("missing").isNull());
    // Set to the opposite of the expected answer, so the check proves that decodeValue writes the
    // flag also when the key is missing.
    bool found = true;
    EXPECT_FALSE(unarchiver.decodeValue("missing", &found).isValid());
    EXPECT_FALSE(found);
    EXPECT_EQ(unarchiver.decodeValue("i", &found).toLongLong(), 4);
    EXPECT_TRUE(found);

    const ObjectPtr root = unarchiver.decodeObject("root");
    ASSERT_TRUE(root);
    const QList<ObjectPtr> list = unarchiver.decodeObjectArray("list");
    // The size stays 4: members that are no objects become null in place, so positions in the
    // result match those in the archive.
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0], root);
    EXPECT_FALSE(list[1]);
    EXPECT_FALSE(list[2]);
    EXPECT_EQ(list[3], root);
    const QMap<QString, ObjectPtr> named = unarchiver.decodeObjectDictionary("named");
    // The member "n" holds text and so has no object, but its key stays in the map with a null
    // value. Callers must check the values for null and cannot rely on the key being there.
    EXPECT_EQ(named.keys(), QStringList({"a", "n"}));
    EXPECT_EQ(named.value("a"), root);
    EXPECT_FALSE(named.value("n"));
    EXPECT_TRUE(unarchiver.decodeObjectArray("missing").isEmpty());
    EXPECT_TRUE(unarchiver.decodeObjectDictionary("missing").isEmpty());
    EXPECT_FALSE(unarchiver.hasFailed());

    struct Case
    {
        const char *key;
        bool dictionary;
        const char *reason;
    };
    // The keys of this archive are wrong for the call made on them: a map read as an array, an
    // array read as a map, and an array whose reference goes past the end of the table.
    const QVariantMap damaged{{"root", archiveUID(1)},
                              {"map", QVariantMap{{"a", archiveUID(1)}}},
                              {"array", QVariantList{archiveUID(1)}},
                              {"far", QVariantList{archiveUID(99)}}};
    for (const Case &c : {Case{"map", false, "\u201cmap\u201d is not an array"},
                          Case{"array", true, "\u201carray\u201d is not a dictionary"},
                          Case{"far", false, "entry 99"}}) {
        // A new unarchiver for each case, because a failure sticks and would hide the reason of
        // the next one.
        KeyedUnarchiver failing(handMadeArchive(objects, damaged));
        failing.addAllowedClass(Node::staticClass());
        if (c.dictionary)
            EXPECT_TRUE(failing.decodeObjectDictionary(c.key).isEmpty()) << c.key;
        else
            EXPECT_TRUE(failing.decodeObjectArray(c.key).isEmpty()) << c.key;
        ASSERT_TRUE(failing.hasFailed()) << c.key;
        EXPECT_TRUE(failing.error().localizedFailureReason().contains(QString::fromUtf8(c.reason)))
            << c.key << ": " << failing.error().localizedFailureReason().toStdString();
        // Everything after the first failure reads as empty.
        EXPECT_EQ(failing.decodeDouble("root", 3.0), 3.0);
    }
}

// A dictionary that holds a key twice (a foreign or damaged archive; the
// writer never makes one) reads the last of them, however the key is found.
TEST(KeyedArchiver, AKeyHeldTwiceReadsTheLastValue)
{
    // "nbme" sorts after "name" in the map, so its value is written second. It also has the same
    // length, so changing one letter in the finished bytes moves no offsets. The duplicate has to
    // be made this way because a QVariantMap cannot hold a key twice.
    QByteArray data = handMadeArchive({QVariantMap{{"$class", archiveUID(2)},
                                                   {"name", QString("first")},
                                                   {"nbme", QString("last")}},
                                       nodeClass()});
    const qsizetype at = data.indexOf("nbme");
    ASSERT_GE(at, 0);
    data[at + 1] = 'a'; // the second key is "name" too
    const auto node = decodeNode(data);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->name, "last");
}

// The writer keeps to the reader's depth limit. An archive that was written without complaint but
// could not be opened later would mean lost data, so it throws while the objects still exist.
TEST(KeyedArchiver, RefusesToWriteWhatCouldNotBeReadBack)
{
    testsupport::runWithStack(DeepStack, [] {
        // The chain is built, archived and released within the large stack, since freeing nested
        // owners one inside the other can also take a lot of stack.
        auto root = Node::make("0");
        auto last = root;
        for (int i = 1; i < KeyedUnarchiver::MaximumObjectDepth + 10; ++i) {
            auto next = Node::make(QString::number(i));
            last->addChild(next);
            last = next;
        }
        EXPECT_THROW(KeyedArchiver::archivedData(root), platform::Exception);
    });
}

// The depth limit alone is not enough, as the room it needs depends on the thread. The reader must
// also notice that its stack is running out and turn that into an error.
TEST(KeyedArchiver, DeepArchivesFailOnASmallStackInsteadOfOverflowingIt)
{
    // Within the depth limit, but far deeper than a small thread stack holds.
    constexpr int ChainLength = KeyedUnarchiver::MaximumObjectDepth - 10;
    QVariantList chain;
    for (int i = 0; i < ChainLength; ++i)
        chain.append(QVariantMap{{"$class", archiveUID(ChainLength + 2)},
                                 {"children", QVariantList{archiveUID(quint64(i) + 2)}}});
    chain.append(QVariantMap{{"$class", archiveUID(ChainLength + 2)}});
    chain.append(nodeClass());
    const QByteArray data = handMadeArchive(chain);
    Error error;
    bool decoded = true;
    // One megabyte, against the 128 used by the other depth tests. The chain is under the limit by
    // construction, so the "too deep" reason has to come from the stack check.
    testsupport::runWithStack(1024 * 1024, [&] { decoded = bool(decodeNode(data, &error)); });
    EXPECT_FALSE(decoded);
    EXPECT_EQ(error.code(), platform::CoderReadCorruptError);
    EXPECT_TRUE(error.localizedFailureReason().contains("too deep"))
        << error.localizedFailureReason().toStdString();
}

namespace {

// Every level holds the next one twice: 2^depth paths through depth + 1
// containers, which the property-list writer stores once each.
QVariant doublingChain(int depth)
{
    // With depth 2 the first step gives [1, 1] and the second {a: [1, 1], b: [1, 1]}, which is
    // four paths to the number through two containers. Copies of a QVariant share their data, so
    // memory grows with the depth and not with the paths.
    QVariant next = qint64(1);
    for (int i = 0; i < depth; ++i)
        next = i % 2 ? QVariant(QVariantMap{{"a", next}, {"b", next}})
                     : QVariant(QVariantList{next, next});
    return next;
}

// Holds just the class name, without "$classes", which the reader accepts for an object of that
// very class.
QVariantMap valuesClass()
{
    return {{"$classname", QString("Values")}};
}

} // namespace

// Small input can describe a huge structure when containers are shared. The test checks that the
// work is counted by what is stored, not by the paths through it, both for nested containers and
// for entries that refer to other entries.
TEST(KeyedArchiver, SharedContainersDecodeOnceWithinTheBudget)
{
    // A few hundred bytes that stand for 2^40 elements, inline and through
    // an array that is an entry of its own.
    const QVariant chain = doublingChain(40);
    const QByteArray inlineChain = handMadeArchive(
        {QVariantMap{{"$class", archiveUID(2)}, {"list", QVariantList{chain, chain}}},
         valuesClass()});
    // Guards the premise of the test: if the helper stored the shared containers repeatedly, the
    // archive would be large and the bounds below would prove nothing.
    ASSERT_LT(inlineChain.size(), 1000);
    KeyedUnarchiver unarchiver(inlineChain);
    unarchiver.addAllowedClass(Values::staticClass());
    const auto values = std::dynamic_pointer_cast<Values>(unarchiver.decodeObject("root"));
    ASSERT_TRUE(values) << unarchiver.error().localizedFailureReason().toStdString();
    // Visiting each path would count 2 + 4 + 8 and so on over 40 levels, far more than the archive
    // has bytes. Staying below the size means that a shared container was decoded once and reused.
    EXPECT_LE(unarchiver.decodedElementCount(), inlineChain.size());
    EXPECT_LE(unarchiver.elementBudget(),
              std::max<qint64>(KeyedUnarchiver::MinimumElementBudget, 2 * inlineChain.size()));
    // Archived again, it stays as small: nothing on the way expands it.
    const QByteArray again = KeyedArchiver::archivedData(values);
    // Decoding has to give containers that still share their data, and the writer has to recognise
    // them. If either failed, this call would try to write the expanded structure.
    EXPECT_LT(again.size(), 2 * inlineChain.size());
    const auto back =
        std::dynamic_pointer_cast<Values>(KeyedUnarchiver::unarchivedObject(again, NodeClasses));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->list.size(), 2);

    // The same shape through value entries: a colour whose components each
    // refer to the next colour twice. Each entry is decoded once; the colour
    // refuses components that are not numbers.
    QVariantList entries{
        QVariantMap{{"$class", archiveUID(2)}, {"list", QVariantList{archiveUID(3)}}},
        valuesClass()};
    constexpr int Levels = 40;
    for (int i = 0; i < Levels; ++i) {
        // Colour i is entry i + 3 and names entry i + 4 twice; the last one, entry 42, holds a
        // number instead. The class follows as entry 43, which is Levels + 3.
        const QVariantList components =
            i + 1 < Levels ? QVariantList{archiveUID(quint64(i) + 4), archiveUID(quint64(i) + 4)}
                           : QVariantList{0.5};
        entries.append(QVariantMap{{"$class", archiveUID(Levels + 3)},
                                   {"space", QVariantMap{{"kind", qint64(1)}}},
                                   {"components", components},
                                   {"alpha", 1.0}});
    }
    entries.append(QVariantMap{{"$classname", QString("PlatformColor")}});
    const QByteArray throughValues = handMadeArchive(entries);
    KeyedUnarchiver valueUnarchiver(throughValues);
    valueUnarchiver.addAllowedClass(Values::staticClass());
    // The result is left unchecked because the colours are invalid on purpose. What matters is
    // that the count below stays small on the way to the refusal.
    valueUnarchiver.decodeObject("root");
    EXPECT_LE(valueUnarchiver.decodedElementCount(), throughValues.size());

    // What a class builds on its own account is charged to the same budget.
    KeyedUnarchiver spender(inlineChain);
    // With a budget of 10, the first call takes 5 and the second asks for 6, which makes 11 and is
    // refused. The refusal also puts the unarchiver in its failed state, so the caller can stop
    // without setting an error itself.
    EXPECT_TRUE(spender.chargeElements(spender.elementBudget() / 2));
    EXPECT_FALSE(spender.chargeElements(spender.elementBudget() / 2 + 1));
    EXPECT_EQ(spender.error().code(), platform::CoderReadCorruptError);
}

// Reusing a decoded container must not change what comes out: the second object to reach it gets
// the same contents as the first, with its references resolved too.
TEST(KeyedArchiver, ContainersStoredOnceDecodeAlikeWhereverTheyAreReached)
{
    // Entries 2 and 3 are one dictionary listed twice: two objects that read
    // the same stored list, which holds a map and a reference to entry 4.
    const QVariantMap twice{
        {"$class", archiveUID(5)},
        {"list", QVariantList{QVariantMap{{"k", QVariantList{1, 2}}}, archiveUID(4)}}};
    // The root is entry 1, the two equal dictionaries are 2 and 3, the leaf is 4 and the class is
    // 5.
    const QByteArray data = handMadeArchive(
        {QVariantMap{{"$class", archiveUID(5)},
                     {"list", QVariantList{archiveUID(2), archiveUID(3)}}},
         twice, twice, QVariantMap{{"$class", archiveUID(5)}, {"text", QString("leaf")}},
         valuesClass()});
    KeyedUnarchiver unarchiver(data);
    unarchiver.setAllowedClasses(NodeClasses);
    const auto root = std::dynamic_pointer_cast<Values>(unarchiver.decodeObject("root"));
    ASSERT_TRUE(root) << unarchiver.error().localizedFailureReason().toStdString();
    ASSERT_EQ(root->list.size(), 2);
    const auto first = platform::objectFromVariant<Values>(root->list.at(0));
    const auto second = platform::objectFromVariant<Values>(root->list.at(1));
    ASSERT_TRUE(first && second);
    // Equal contents do not make one object. Identity follows the entry number, so entries 2 and 3
    // give two objects even though their stored data is the same.
    EXPECT_NE(first, second);
    for (const auto &values : {first, second}) {
        ASSERT_EQ(values->list.size(), 2);
        EXPECT_EQ(values->list.at(0), QVariant(QVariantMap{{"k", QVariantList{1, 2}}}));
        const auto leaf = platform::objectFromVariant<Values>(values->list.at(1));
        ASSERT_TRUE(leaf);
        EXPECT_EQ(leaf->text, "leaf");
    }
    // Both lists refer to entry 4, so here the pointers must be equal, in contrast to the two
    // holders.
    EXPECT_EQ(platform::objectFromVariant(first->list.at(1)),
              platform::objectFromVariant(second->list.at(1)));
    EXPECT_LE(unarchiver.decodedElementCount(), data.size());
}

// A raw reference left in a decoded list would mean nothing to its user and could not be saved
// again. References are therefore replaced at whatever depth they occur, or the archive fails.
TEST(KeyedArchiver, ReferencesResolveAtEveryLevelOrFailTheArchive)
{
    // Objects deep inside lists and maps come back as objects, and what
    // loading made saves again. (The inner list is wrapped in a QVariant:
    // a braced list of one list is that list itself to some compilers.)
    const QByteArray nested = handMadeArchive(
        {QVariantMap{{"$class", archiveUID(2)},
                     {"list", QVariantList{QVariant(
                                  QVariantList{archiveUID(3), QVariantMap{{"n", archiveUID(3)}}})}},
                     {"map", QVariantMap{{"k", QVariantList{archiveUID(3)}}}}},
         valuesClass(), QVariantMap{{"$class", archiveUID(4)}, {"name", QString("leaf")}},
         nodeClass()});
    Error error;
    const auto values = std::dynamic_pointer_cast<Values>(
        KeyedUnarchiver::unarchivedObject(nested, NodeClasses, &error));
    ASSERT_TRUE(values) << error.localizedFailureReason().toStdString();
    const QVariantList inner = values->list.at(0).toList();
    const auto leaf = platform::objectFromVariant<Node>(inner.at(0));
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf->name, "leaf");
    // The leaf is entry 3 and is reached by three routes: in the inner list, in a map within that
    // list and in a list within the other field. They have to give one and the same object.
    EXPECT_EQ(platform::objectFromVariant<Node>(inner.at(1).toMap().value("n")), leaf);
    EXPECT_EQ(platform::objectFromVariant<Node>(values->map.value("k").toList().at(0)), leaf);
    EXPECT_NO_THROW(KeyedArchiver::archivedData(values));

    // An entry that is an array or a bare reference is no object and no
    // value: what it holds would reach the decoded list unresolved.
    for (const QVariant &entry :
         {QVariant(QVariantList{archiveUID(4)}), QVariant(QVariantList{}), archiveUID(4)}) {
        // Entry 3 is the odd one under test, while entry 4 is a sound node with its class in entry
        // 5, so nothing else is wrong. The empty list shows that the kind of the entry is refused,
        // whatever it holds.
        const QByteArray data = handMadeArchive(
            {QVariantMap{{"$class", archiveUID(2)}, {"list", QVariantList{archiveUID(3)}}},
             valuesClass(), entry, QVariantMap{{"$class", archiveUID(5)}}, nodeClass()});
        Error entryError;
        EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(data, NodeClasses, &entryError));
        EXPECT_EQ(entryError.code(), platform::CoderReadCorruptError);
    }

    // Values hold no objects: one inside would escape its holder's claims.
    const QByteArray objectInValue = handMadeArchive(
        {QVariantMap{{"$class", archiveUID(2)}, {"list", QVariantList{archiveUID(3)}}},
         valuesClass(),
         QVariantMap{{"$class", archiveUID(4)},
                     {"space", QVariantMap{{"kind", qint64(1)}}},
                     {"components", QVariantList{archiveUID(1)}}},
         QVariantMap{{"$classname", QString("PlatformColor")}}});
    Error valueError;
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(objectInValue, NodeClasses, &valueError));
    EXPECT_TRUE(valueError.localizedFailureReason().contains("refers to an object"))
        << valueError.localizedFailureReason().toStdString();
}

// Objects that own each other through shared pointers would keep each other alive for good. The
// reader therefore refuses such archives and has to break up what it made so far, which the count
// of live nodes confirms.
TEST(KeyedArchiver, OwningCyclesFailTheArchiveAndFreeEverything)
{
    const int liveBefore = Node::liveCount;
    const QVariantMap cls = nodeClass();
    struct Case
    {
        const char *shape;
        QVariantList objects;
        bool decodes;
    };
    // In the cycle of three, entry 3 owns 4, 4 owns 5 and 5 owns 3, with the root outside the
    // ring. The last two cases also contain loops, but these close through a parent or friend
    // link, which owns nothing, so they must decode.
    const std::vector<Case> cases{
        {"a node among its own children",
         {QVariantMap{{"$class", archiveUID(2)}, {"children", QVariantList{archiveUID(1)}}}, cls},
         false},
        {"two nodes owning each other",
         {QVariantMap{{"$class", archiveUID(2)}, {"children", QVariantList{archiveUID(3)}}}, cls,
          QVariantMap{{"$class", archiveUID(2)}, {"children", QVariantList{archiveUID(1)}}}},
         false},
        {"a cycle of three below a shared child",
         {QVariantMap{{"$class", archiveUID(2)},
                      {"children", QVariantList{archiveUID(3), archiveUID(4)}}},
          cls, QVariantMap{{"$class", archiveUID(2)}, {"children", QVariantList{archiveUID(4)}}},
          QVariantMap{{"$class", archiveUID(2)}, {"children", QVariantList{archiveUID(5)}}},
          QVariantMap{{"$class", archiveUID(2)}, {"children", QVariantList{archiveUID(3)}}}},
         false},
        // Back links are weak: a child decoded first, whose parent lists it.
        {"a child archived before its parent",
         {QVariantMap{
              {"$class", archiveUID(2)}, {"name", QString("child")}, {"parent", archiveUID(3)}},
          cls, QVariantMap{{"$class", archiveUID(2)}, {"children", QVariantList{archiveUID(1)}}}},
         true},
        {"a child shared by two parents",
         {QVariantMap{{"$class", archiveUID(2)},
                      {"children", QVariantList{archiveUID(3), archiveUID(4)}}},
          cls, QVariantMap{{"$class", archiveUID(2)}, {"children", QVariantList{archiveUID(4)}}},
          QVariantMap{{"$class", archiveUID(2)}, {"friend", archiveUID(1)}}},
         true},
    };
    for (const Case &c : cases) {
        {
            // The inner block releases the root before the nodes are counted. Without it the cases
            // that decode would still hold their nodes at the check.
            Error error;
            const auto root = decodeNode(handMadeArchive(c.objects), &error);
            EXPECT_EQ(bool(root), c.decodes) << c.shape;
            if (!c.decodes) {
                EXPECT_EQ(error.code(), platform::CoderReadCorruptError) << c.shape;
            }
        }
        EXPECT_EQ(Node::liveCount, liveBefore) << c.shape << ": what decoding made is freed";
    }

    // Objects held in a value's lists and maps are owned too.
    const QByteArray selfInMap =
        handMadeArchive({QVariantMap{{"$class", archiveUID(2)},
                                     {"map", QVariantMap{{"me", QVariantList{archiveUID(1)}}}}},
                         valuesClass()});
    // The object reaches itself through a list inside a map. Looking at directly held objects
    // alone would miss this cycle.
    Error error;
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(selfInMap, NodeClasses, &error));
    EXPECT_EQ(error.code(), platform::CoderReadCorruptError);
}

namespace {

// Throws from initWithCoder what its "throw" key names.
class Thrower : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(Thrower, platform::Object)
    void encodeWithCoder(KeyedArchiver &) const override {}
    // Does not return normally: it throws one of three kinds, a standard memory error, the
    // library's own exception or, for other text, a general runtime error.
    bool initWithCoder(KeyedUnarchiver &coder) override
    {
        const QString what = coder.decodeString("throw");
        if (what == "memory")
            throw std::bad_alloc();
        if (what == "exception")
            platform::raise(platform::InvalidArgumentException, "a bad argument");
        throw std::runtime_error("something else");
    }
};

} // namespace

PLATFORM_DEFINE_CLASS(Thrower, [](platform::Class &) {})

TEST(KeyedArchiver, NothingButAnErrorLeavesUnarchivedObject)
{
    // Whatever a class throws while decoding, the caller of unarchivedObject gets a null root and
    // the same error code, so it needs no exception handling of its own.
    for (const char *what : {"memory", "exception", "other"}) {
        const QByteArray data =
            handMadeArchive({QVariantMap{{"$class", archiveUID(2)}, {"throw", QString(what)}},
                             QVariantMap{{"$classname", QString("Thrower")}}});
        Error error;
        ObjectPtr root;
        EXPECT_NO_THROW(
            root = KeyedUnarchiver::unarchivedObject(data, {&Thrower::staticClass()}, &error))
            << what;
        EXPECT_FALSE(root) << what;
        EXPECT_EQ(error.code(), platform::CoderReadCorruptError) << what;
    }
}

namespace {

// Puts another object in the place of one.
class PinnedReplacer : public platform::KeyedArchiverDelegate
{
public:
    ObjectPtr from, to;
    // Compares identity, so another node with equal contents is left alone. Both pointers are
    // strong and keep the pair alive while the archiver runs.
    ObjectPtr willEncodeObject(KeyedArchiver &, const ObjectPtr &object) override
    {
        return object == from ? to : object;
    }
};

// An archive with every kind of value, containers held in several places
// (with and without objects in them), a replaced object, a renamed class
// and top-level keys of its own.
QByteArray archiveOfEveryKind()
{
    // The result has to be the same on each run, so the values, their order and the dates are
    // fixed. Changing anything here changes the bytes and calls for a new reference file.
    auto values = platform::create<Values>();
    fillScalarValues(*values);
    auto shared = Node::make("shared");
    auto child = Node::make("child");
    shared->addChild(child);
    child->friendNode = shared;
    values->object = shared;
    const QVariantMap sharedMap{{"a", 1}, {"b", QVariantList{1, 2.5, QString("x")}}};
    const QVariantList withObject{platform::toVariant(child), 3};
    // The hash holds one key, so its iteration order, which QHash does not guarantee, cannot
    // affect the bytes.
    const QVariantHash hash{{"h2", platform::toVariant(shared)}};
    const QVariant color = QVariant::fromValue(platform::Color::deviceRGB(0.1, 0.2, 0.3, 0.5));
    // Repeats are deliberate: sharedMap and withObject appear twice here and again in the map, and
    // the colour is followed by an equal one made separately. The numbers come in several widths,
    // up to 18446744073709551615, which does not fit a signed 64-bit integer. A null and an empty
    // string stand side by side.
    values->list = {QString("s"),
                    qint64(-4),
                    2.5,
                    true,
                    QByteArray("d"),
                    platform::toVariant(shared),
                    QVariantList{platform::toVariant(shared), QVariantMap{{"k", QString("v")}}},
                    QVariant(),
                    QVariantList(),
                    sharedMap,
                    sharedMap,
                    withObject,
                    withObject,
                    color,
                    QVariant::fromValue(platform::Color::deviceRGB(0.1, 0.2, 0.3, 0.5)),
                    hash,
                    QVariant(0.25f),
                    QVariant(quint64(~0ull)),
                    QVariant(quint64(5)),
                    QDateTime(),
                    QDateTime::fromMSecsSinceEpoch(0, Qt::UTC),
                    QStringList{"p", "q"},
                    QVariant(uint(7)),
                    QVariant(int(-7)),
                    QString(),
                    QString(""),
                    QString::fromUtf8("\u4e2d")};
    values->map = {{"$weird", QString("key")},
                   {"node", platform::toVariant(Node::make("other"))},
                   {"empty", QVariantMap()},
                   {"shared", sharedMap},
                   {"$$x", withObject}};
    auto special = platform::create<SpecialNode>();
    special->name = "sp";
    special->weight = 12;
    PinnedReplacer replacer;
    // The child is reached inside shared, through withObject and as the top-level object "second",
    // and in each place the SpecialNode has to be written instead.
    replacer.from = child;
    replacer.to = special;
    KeyedArchiver archiver;
    archiver.setDelegate(&replacer);
    archiver.setClassName("Renamed", Node::staticClass());
    archiver.encodeObject(values, platform::KeyedArchiveRootObjectKey);
    archiver.encodeObject(child, "second");
    // A top-level key that starts with a dollar sign, so the escaping of such keys is part of the
    // compared bytes as well.
    archiver.encodeInt64(5, "$top-level");
    return archiver.encodedData();
}

} // namespace

// The writer stores what it stored before, byte for byte: the order of the
// objects, what is stored once and the sizes of references and offsets.
TEST(KeyedArchiver, WritesTheBytesOfTheReferenceArchive)
{
    // The path is joined at compile time from the source folder, so the test needs the source tree
    // to be present when it runs.
    QFile file(
        QStringLiteral(SORVINA_SOURCE_DIR "/Platform/tests/Archiving/fixtures/values.archive"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray reference = file.readAll();
    const QByteArray data = archiveOfEveryKind();
    // Checked apart from the contents because the two sizes, printed on failure, tell whether
    // something was added or lost or just changed in place.
    EXPECT_EQ(data.size(), reference.size());
    // A plain comparison in EXPECT_TRUE prints the short message on failure, where EXPECT_EQ would
    // print both archives.
    EXPECT_TRUE(data == reference) << "the archive differs from the reference";
}
