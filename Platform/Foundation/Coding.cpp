/*
 * Finds the Coding part of an object and keeps the process-wide registry of value codings. Objects
 * are resolved through a per-thread cache of pointer distances, without a lock. Value codings
 * enter two hashes through registerCoding and are looked up by meta type or by name, behind one
 * read-write lock.
 */
#include "Coding.h"

#include "Runtime/Object.h"

#include <QHash>
#include <QReadWriteLock>

#include <cstddef>
#include <limits>
#include <memory>
#include <typeinfo>
#include <unordered_map>

namespace platform {

namespace {

struct Registry
{
    QReadWriteLock lock;
    QHash<int, std::shared_ptr<const ValueCoding>> byType;
    QHash<QString, std::shared_ptr<const ValueCoding>> byName;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

Coding *codingOf(Object *object)
{
    if (!object)
        return nullptr;
    // For one most-derived class the Coding part always lies at the same
    // distance from the Object part.
    constexpr std::ptrdiff_t NotCoding = std::numeric_limits<std::ptrdiff_t>::min();
    thread_local std::unordered_map<const std::type_info *, std::ptrdiff_t> distances;
    const std::type_info *type = &typeid(*object);
    auto known = distances.find(type);
    if (known == distances.end()) {
        Coding *coding = dynamic_cast<Coding *>(object);
        // A class without Coding is remembered too, so its failed cast is not repeated. With a
        // Coding part 16 bytes past the Object part, 16 is stored and added to later objects of
        // that class.
        const std::ptrdiff_t distance =
            coding ? reinterpret_cast<char *>(coding) - reinterpret_cast<char *>(object)
                   : NotCoding;
        known = distances.emplace(type, distance).first;
    }
    if (known->second == NotCoding)
        return nullptr;
    return reinterpret_cast<Coding *>(reinterpret_cast<char *>(object) + known->second);
}

const Coding *codingOf(const Object *object)
{
    return codingOf(const_cast<Object *>(object));
}

bool ValueCoding::registerCoding(ValueCoding coding)
{
    if (coding.metaType == 0 || coding.name.isEmpty() || !(coding.encode || coding.encodeData) ||
        !coding.decode)
        return false;
    // After this, encode is set in every registered coding, while encodeData may still be empty.
    if (!coding.encode) {
        coding.encode = [encodeData = coding.encodeData](const QVariant &value,
                                                         KeyedArchiver &coder) {
            encodeData(value.constData(), coder);
        };
    }
    Registry &r = registry();
    // Check and insertion share one write lock, so of two threads registering the same name only
    // one succeeds.
    QWriteLocker locker(&r.lock);
    if (r.byType.contains(coding.metaType) || r.byName.contains(coding.name))
        return false;
    // Both hashes point to one heap object, so growing them never moves a coding already given
    // out.
    auto shared = std::make_shared<const ValueCoding>(std::move(coding));
    r.byType.insert(shared->metaType, shared);
    r.byName.insert(shared->name, shared);
    return true;
}

// Codings are never removed, so the pointers given out stay valid.
const ValueCoding *ValueCoding::forMetaType(int metaType)
{
    Registry &r = registry();
    QReadLocker locker(&r.lock);
    const auto it = r.byType.constFind(metaType);
    return it == r.byType.cend() ? nullptr : it->get();
}

// Gives null for an unregistered name; the lock covers only the search.
const ValueCoding *ValueCoding::named(const QString &name)
{
    Registry &r = registry();
    QReadLocker locker(&r.lock);
    const auto it = r.byName.constFind(name);
    return it == r.byName.cend() ? nullptr : it->get();
}

} // namespace platform
