// Keyed archives: whatever the bytes, decoding gives an object graph or an
// error, frees what it made (the leak checker watches), and what it gives
// archives again without an exception and decodes again.
#include "Foundation/Coding.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QDateTime>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Children are owned, parent and friend are back links.
class FuzzNode : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(FuzzNode, platform::Object)
    QString name;
    // Strong pointers, so a ring of children would keep itself alive for good. The two weak links
    // below may point back up the graph, or at the node itself, without that risk.
    QList<std::shared_ptr<FuzzNode>> children;
    std::weak_ptr<FuzzNode> parent;
    std::weak_ptr<FuzzNode> friendNode;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        coder.encodeString(name, "name");
        QVariantList list;
        for (const auto &child : children)
            list.append(platform::toVariant(child));
        coder.encodeArray(list, "children");
        // lock() gives null when the link was never set or its target is already gone, so a null
        // object may be written here.
        coder.encodeObject(parent.lock(), "parent");
        coder.encodeObject(friendNode.lock(), "friend");
    }
    bool initWithCoder(platform::KeyedUnarchiver &coder) override
    {
        name = coder.decodeString("name");
        for (const QVariant &element : coder.decodeArray("children")) {
            auto child = platform::objectFromVariant<FuzzNode>(element);
            // The claim comes before the append, so a child whose ownership is refused never
            // becomes a strong reference of this node.
            if (!child || !coder.claimOwnership(child)) {
                // Lets go of the children taken before the refusal: if the third of three is
                // refused, the first two are released here and the failed node holds none.
                children.clear();
                return false;
            }
            children.append(child);
        }
        // The cast checks nothing at run time; it relies on the class passed to the decoder. A
        // null result leaves the link empty and does not fail the node.
        parent = std::static_pointer_cast<FuzzNode>(
            coder.decodeObjectOfClass(FuzzNode::staticClass(), "parent"));
        friendNode = std::static_pointer_cast<FuzzNode>(
            coder.decodeObjectOfClass(FuzzNode::staticClass(), "friend"));
        return true;
    }
};

// A field of every kind; the object and what the list and map hold are owned.
class FuzzValues : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(FuzzValues, platform::Object)
    bool flag = false;
    qint32 small = 0;
    qint64 big = 0;
    double real = 0;
    QString text;
    QByteArray bytes;
    QDateTime date;
    QVariantList list;
    QVariantMap map;
    QVariant value;
    platform::ObjectPtr object;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        // Each key and kind must match its decode call in initWithCoder, or the second decode in
        // the fuzz entry would not read back what was written.
        coder.encodeBool(flag, "flag");
        coder.encodeInt32(small, "small");
        coder.encodeInt64(big, "big");
        coder.encodeDouble(real, "real");
        coder.encodeString(text, "text");
        coder.encodeBytes(bytes, "bytes");
        coder.encodeDate(date, "date");
        coder.encodeArray(list, "list");
        coder.encodeDictionary(map, "map");
        coder.encodeValue(value, "value");
        coder.encodeObject(object, "object");
    }
    bool initWithCoder(platform::KeyedUnarchiver &coder) override
    {
        flag = coder.decodeBool("flag");
        small = coder.decodeInt32("small");
        big = coder.decodeInt64("big");
        real = coder.decodeDouble("real");
        text = coder.decodeString("text");
        bytes = coder.decodeBytes("bytes");
        date = coder.decodeDate("date");
        // What can hold objects is read into locals first. The members take it only after all four
        // claims succeed, so a refused object keeps no strong reference to something it does not
        // own.
        const QVariantList decodedList = coder.decodeArray("list");
        const QVariantMap decodedMap = coder.decodeDictionary("map");
        const QVariant decodedValue = coder.decodeValue("value");
        const platform::ObjectPtr decodedObject = coder.decodeObject("object");
        if (!coder.claimOwnershipOfValue(decodedList) || !coder.claimOwnershipOfValue(decodedMap) ||
            !coder.claimOwnershipOfValue(decodedValue) || !coder.claimOwnership(decodedObject))
            return false;
        list = decodedList;
        map = decodedMap;
        value = decodedValue;
        object = decodedObject;
        // The reads above return plain values, so a failure among them is asked for here.
        return !coder.hasFailed();
    }
};

PLATFORM_DEFINE_CLASS(FuzzNode, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(FuzzValues, [](platform::Class &) {})

// A value type stored as an entry of its own, holding a value that may hold
// further entries.
struct FuzzPoint
{
    double x = 0;
    double y = 0;
    QVariantList extra;
    // Compares x, y and extra in turn; a point with a NaN coordinate is not equal even to itself.
    bool operator==(const FuzzPoint &) const = default;
};

// The constant exists to run the lambda during static initialisation, so the coding is registered
// before the first input arrives.
const bool pointCoding = [] {
    platform::ValueCoding coding;
    coding.metaType = qMetaTypeId<FuzzPoint>();
    coding.name = QStringLiteral("FuzzPoint");
    coding.encode = [](const QVariant &value, platform::KeyedArchiver &coder) {
        // A variant of another type would give a default point here: 0, 0 and an empty list.
        const FuzzPoint point = value.value<FuzzPoint>();
        coder.encodeDouble(point.x, "x");
        coder.encodeDouble(point.y, "y");
        coder.encodeArray(point.extra, "extra");
    };
    coding.decode = [](platform::KeyedUnarchiver &coder) -> QVariant {
        // Braces evaluate left to right and fill members in declaration order, so these reads must
        // stay in step with the struct.
        FuzzPoint point{coder.decodeDouble("x"), coder.decodeDouble("y"),
                        coder.decodeArray("extra")};
        // An invalid variant stands for failure, so a half-read point is not passed on.
        return coder.hasFailed() ? QVariant() : QVariant::fromValue(point);
    };
    return platform::ValueCoding::registerCoding(std::move(coding));
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(size));
    // FuzzPoint is not listed, being a value with a registered coding rather than an object class.
    // Both decodes below use this same list.
    const QList<const platform::Class *> allowed{&FuzzNode::staticClass(),
                                                 &FuzzValues::staticClass()};
    platform::Error error;
    const platform::ObjectPtr root =
        platform::KeyedUnarchiver::unarchivedObject(data, allowed, &error);
    if (!root) {
        if (error.isNull()) {
            std::fprintf(stderr, "decoding failed without an error\n");
            std::abort();
        }
        return 0;
    }
    // Saving what loading made never throws, and it loads again.
    QByteArray again;
    try {
        again = platform::KeyedArchiver::archivedData(root);
    } catch (const std::exception &exception) {
        std::fprintf(stderr, "archiving what was decoded threw: %s\n", exception.what());
        std::abort();
    }
    // Only success is checked, not equality with root. The second graph is a temporary freed at
    // the end of this condition, and root goes on return, so a ring of strong references in either
    // would show up as a leak.
    if (!platform::KeyedUnarchiver::unarchivedObject(again, allowed, &error)) {
        std::fprintf(stderr, "what was decoded and archived again does not decode: %s\n",
                     qPrintable(error.localizedFailureReason()));
        std::abort();
    }
    return 0;
}
