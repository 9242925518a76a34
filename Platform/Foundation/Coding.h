#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;
class Object;

// What an object class implements to be archived: platform::Object subclasses
// inherit it beside Object (class Shape : public Object, public Coding).
//
// Decoding makes the object with Class::allocInstance() (its init() does NOT
// run) and then calls initWithCoder, which sets the object up from the
// archive, calling the superclass's initWithCoder first. References back to
// the object from inside its own contents (cycles) already resolve to it, so
// initWithCoder must not assume that objects it decodes are complete.
// initWithCoder gives false (or calls coder.failWithError) when the archive
// does not make sense for the class; decoding then fails as a whole.
class Coding
{
public:
    virtual ~Coding() = default;

    virtual void encodeWithCoder(KeyedArchiver &coder) const = 0;
    virtual bool initWithCoder(KeyedUnarchiver &coder) = 0;
};

// The object as Coding, or null when its class does not implement it: what
// dynamic_cast gives, remembered per class of object, since casting across
// to a second base class is slow and archives cast every object.
Coding *codingOf(Object *object);
const Coding *codingOf(const Object *object);

// How a value type that is neither an object nor a property-list value (a
// colour, a font descriptor) is archived when it appears inside an array or
// dictionary that is encoded with encodeValue/encodeArray/encodeDictionary.
// The value is stored as an entry of its own under the coding's name, like an
// object of that class, but decoded as a value: it has no identity, and equal
// values are not merged. Value codings are known to every unarchiver (they are
// platform values, not classes the archive may choose freely). A value holds no
// objects: encoding an object inside one throws InvalidArgumentException, and
// an archive whose value refers to an object fails to decode.
struct ValueCoding
{
    int metaType = 0; // QMetaType id of the value
    QString name;     // the class name written for it, unique among codings and classes
    std::function<void(const QVariant &value, KeyedArchiver &coder)> encode;
    // The same from the value's data (a pointer to the metaType's type), so
    // that KeyedArchiver::encodeValueOf need not copy the value into a
    // QVariant first. Optional; a coding that has it may leave encode empty.
    std::function<void(const void *value, KeyedArchiver &coder)> encodeData;
    // Gives an invalid QVariant (or calls coder.failWithError) when the entry
    // is unusable.
    std::function<QVariant(KeyedUnarchiver &coder)> decode;

    // Registers a coding; a second coding for the same type or name is refused.
    static bool registerCoding(ValueCoding coding);
    static const ValueCoding *forMetaType(int metaType);
    static const ValueCoding *named(const QString &name);
};

} // namespace platform
