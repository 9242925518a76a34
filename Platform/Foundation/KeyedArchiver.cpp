/*
 * Builds a keyed archive of an object graph as numbered entries that refer to one another by
 * number, entry 0 standing for null. The encode methods add key and value pairs to the innermost
 * open entry, or to $top when none is open. An object passes through referenceTo, which gives it
 * one entry and lets it call the encode methods in turn; a QVariant passes through encodedElement,
 * which replaces what a property list cannot hold. Pairs carry numbers or indexes into the side
 * lists of m_archive. finishEncoding hands all of it to the binary writer, after which the encode
 * methods raise.
 */
#include "KeyedArchiver.h"

#include "ChangedContainerCopy.h"
#include "Coding.h"
#include "KeyedArchiverKeys.h"
#include "KeyedUnarchiver.h"
#include "PropertyListBinary.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"

#include <algorithm>
#include <cstring>

namespace platform {

using namespace keyedarchive;
using propertylist::ChangedContainerCopy;
using propertylist::ContainerIdentityTable;

const QString KeyedArchiveRootObjectKey = QStringLiteral("root");

// By default every object is archived as itself. An override may return another object to archive
// in its place, or null, which referenceTo records as entry 0.
ObjectPtr KeyedArchiverDelegate::willEncodeObject(KeyedArchiver &, const ObjectPtr &object)
{
    return object;
}

KeyedArchiver::KeyedArchiver()
{
    m_archive.entries.emplace_back(); // entry 0, "$null"
    // Position 0 of the stack is $top, which has no entry number, so -1 only fills the place.
    // closeEntry pops only what openEntry pushed, so the stack never becomes empty.
    m_stack.push_back(-1);
    m_keyBits.push_back(~quint64(0)); // $top: few keys, always searched
}

KeyedArchiver::~KeyedArchiver() = default;

QByteArray KeyedArchiver::archivedData(const ObjectPtr &root)
{
    KeyedArchiver archiver;
    archiver.encodeObject(root, KeyedArchiveRootObjectKey);
    return archiver.encodedData();
}

void KeyedArchiver::checkOpen() const
{
    if (m_finished)
        raise(InternalInconsistencyException,
              QStringLiteral("KeyedArchiver: encoding after finishEncoding"));
}

// The reference is good only until the next openEntry, which may grow m_scratch and move its
// lists. Callers therefore finish any nested encoding before they ask for the current list.
std::vector<KeyedArchiver::Pair> &KeyedArchiver::current()
{
    // The entry at stack position n fills scratch n - 1; $top is position 0.
    return m_stack.size() == 1 ? m_archive.top : m_scratch[m_stack.size() - 2];
}

namespace {

// The number of a key's text, from the table by text; a new text gets the
// next number. Kept apart from keyNumber, whose common path is a lookup in
// the cache of recent keys.
Q_NEVER_INLINE quint32 numberOfKeyText(const QString &key, QHash<QString, quint32> &numbers,
                                       std::vector<QString> &keys)
{
    auto it = numbers.constFind(key);
    if (it != numbers.cend())
        return *it;
    // A key's number is its index in keys, so both containers must grow together and a number,
    // once given, must not change.
    const auto number = quint32(keys.size());
    keys.push_back(key);
    numbers.insert(key, number);
    return number;
}

} // namespace

// Looks a key up by the address and length of its characters first, and by its text only when that
// fails. The shift by 57 leaves 7 bits, so there are 128 sets of two, the 256 places asserted
// below.
quint32 KeyedArchiver::keyNumber(const QString &key)
{
    const QChar *data = key.constData();
    const qsizetype size = key.size();
    // Fibonacci hashing of the address: keys whose data lie close together
    // (the literals of one function) get slots far apart.
    // Two ways per set: keys met in turn whose addresses fall in one set
    // (the keys of one value class often do) do not keep evicting each other.
    RecentKey *set =
        m_recentKeys +
        2 * std::size_t(((quint64(quintptr(data)) ^ quint64(size)) * 0x9E3779B97F4A7C15ull) >> 57);
    static_assert(RecentKeyCount == 256);
    if (set[0].data == data && set[0].size == size) [[likely]]
        return set[0].number;
    if (set[1].data == data && set[1].size == size) {
        std::swap(set[0], set[1]); // the most recent first
        return set[0].number;
    }
    const quint32 number = numberOfKeyText(key, m_keyNumbers, m_archive.keys);
    // A static string's data stays where it is; the data of a key kept
    // in the table cannot be freed and reused for another text meanwhile.
    if (!key.data_ptr().isMutable() || m_archive.keys[number].constData() == data) {
        // The newer of the two moves to second place and the older is dropped.
        set[1] = set[0];
        set[0] = {data, size, number};
    }
    return number;
}

// Makes the entry the target of put until the matching closeEntry. Its class reference goes in
// first, and its key bits start afresh with only that key's bit set.
void KeyedArchiver::openEntry(quint64 entry, quint64 cls)
{
    if (m_scratch.size() < m_stack.size())
        m_scratch.resize(m_stack.size());
    m_stack.push_back(qsizetype(entry));
    if (m_keyBits.size() < m_stack.size())
        m_keyBits.resize(m_stack.size());
    std::vector<Pair> &pairs = current();
    pairs.clear(); // left over when an encoding threw
    const quint32 key = keyNumber(ClassKey);
    pairs.push_back({key, Pair::Uid, cls});
    m_keyBits[m_stack.size() - 1] = quint64(1) << (key & 63);
}

// Ends the innermost entry. With keep false, used when an encoding threw, the pairs are not stored
// but the stack is still popped, so that the enclosing entry is current again.
void KeyedArchiver::closeEntry(bool keep)
{
    if (keep) {
        // The scratch list keeps its capacity for the next entry at this depth.
        std::vector<Pair> &pairs = current();
        m_archive.entries[std::size_t(m_stack.back())] = storePairs(pairs.data(), pairs.size());
        pairs.clear();
    }
    m_stack.pop_back();
}

// Adds a pair under a key chosen by the caller. Layout keys such as ClassKey skip this and take
// their number directly, since escaping would change them.
void KeyedArchiver::put(const QString &key, Pair::Kind kind, quint64 payload)
{
    if (needsEscape(key)) [[unlikely]] {
        putStored(keyNumber(escapedKey(key)), kind, payload);
        return;
    }
    putStored(keyNumber(key), kind, payload);
}

// Sets the key in the current entry; a key given twice keeps its first position and takes the last
// value, so no entry holds a key twice.
void KeyedArchiver::putStored(quint32 key, Pair::Kind kind, quint64 payload)
{
    std::vector<Pair> &entry = current();
    const quint64 bit = quint64(1) << (key & 63);
    quint64 &bits = m_keyBits[m_stack.size() - 1];
    // The bits only rule keys out. Keys 3 and 67 share bit 3, so adding 67 after 3 searches the
    // list, finds nothing and appends; a key whose bit is clear is appended without a search.
    if (bits & bit) {
        for (Pair &pair : entry) {
            if (pair.key == key) {
                pair.kind = kind;
                pair.payload = payload;
                return;
            }
        }
    }
    bits |= bit;
    entry.push_back({key, kind, payload});
}

void KeyedArchiver::putVariant(const QString &key, QVariant value)
{
    // References (objects, value entries, null) go in as they are.
    if (value.userType() == qMetaTypeId<PropertyListUID>()) {
        // The number goes into the pair itself, so a reference takes no place in the variants.
        put(key, Pair::Uid, static_cast<const PropertyListUID *>(value.constData())->value);
        return;
    }
    m_archive.variants.push_back(std::move(value));
    put(key, Pair::Variant, quint64(m_archive.variants.size() - 1));
}

// Makes room for a member count followed by the members' items. With 10 numbers already there, 3
// members of 2 items each take 1 + 6 places: the list grows to 17, place 10 holds 3 and 10 is
// returned. An index is returned because the list may move when it grows.
std::size_t KeyedArchiver::beginReferences(std::size_t count, std::size_t itemsPerMember)
{
    const std::size_t start = m_archive.references.size();
    m_archive.references.resize(start + 1 + count * itemsPerMember);
    m_archive.references[start] = quint64(count);
    return start;
}

void KeyedArchiver::putReferences(Pair::Kind kind, std::size_t start, const QString &key)
{
    // Counted as encodedContainer counts the lists and maps it meets, so
    // the writer reserves the same room.
    const quint64 size = m_archive.references[start];
    if (size > 0) {
        ++m_valueCounts.containers;
        m_valueCounts.elements += std::size_t(size);
    }
    put(key, kind, quint64(start));
}

QString KeyedArchiver::escapedKey(const QString &key)
{
    // Keys of the layout begin with '$'; an object's own key that does too
    // gets one more in front.
    if (key.startsWith(QLatin1Char('$')))
        return QLatin1Char('$') + key;
    return key;
}

quint64 KeyedArchiver::beginEntry()
{
    m_archive.entries.emplace_back();
    return quint64(m_archive.entries.size() - 1);
}

// Copies an entry's finished pairs into shared blocks and returns where they lie. Entries keep
// bare pointers into the blocks, so a block must never grow past the capacity reserved for it.
propertylist::ArchivedEntry KeyedArchiver::storePairs(const Pair *pairs, std::size_t count)
{
    constexpr std::size_t BlockPairs = 4096;
    auto &blocks = m_archive.pairBlocks;
    // An entry is never split. If 4095 of 4096 places are used and 3 pairs come, a new block is
    // begun and the last place stays free; an entry of more than 4096 pairs gets a block of its
    // own size.
    if (blocks.empty() || blocks.back().capacity() - blocks.back().size() < count) {
        blocks.emplace_back();
        blocks.back().reserve(std::max(BlockPairs, count));
    }
    std::vector<Pair> &block = blocks.back();
    const std::size_t start = block.size();
    block.insert(block.end(), pairs, pairs + count); // within the room reserved: nothing moves
    m_archive.pairCount += count;
    return {block.data() + start, count};
}

// Fills a class entry without opening it, so the pairs being gathered for the current entry are
// not disturbed.
void KeyedArchiver::setClassDescription(quint64 entry, const QString &name,
                                        const QVariantList &names, const QVariantList &versions)
{
    m_archive.strings.push_back(name);
    m_archive.variants.push_back(names);
    m_archive.variants.push_back(versions);
    const std::size_t variants = m_archive.variants.size();
    // The payloads are indexes into the lists just appended to: the names were pushed before the
    // versions, hence variants - 2 and variants - 1.
    const Pair pairs[] = {
        {keyNumber(ClassNameKey), Pair::String, quint64(m_archive.strings.size() - 1)},
        {keyNumber(ClassesKey), Pair::Variant, quint64(variants - 2)},
        {keyNumber(ClassVersionsKey), Pair::Variant, quint64(variants - 1)},
    };
    m_archive.entries[entry] = storePairs(pairs, 3);
}

// Value classes are known by name alone: the version counts only when the name is first met, and
// the superclass list is just the name itself.
quint64 KeyedArchiver::classEntryNamed(const QString &name, int version)
{
    auto it = m_valueClassEntries.constFind(name);
    if (it != m_valueClassEntries.cend())
        return *it;
    const quint64 entry = beginEntry();
    setClassDescription(entry, name, QVariantList{name}, QVariantList{qint64(version)});
    m_valueClassEntries.insert(name, entry);
    return entry;
}

quint64 KeyedArchiver::classEntry(const Class &cls)
{
    auto it = m_classEntries.constFind(&cls);
    if (it != m_classEntries.cend())
        return *it;
    QVariantList names;
    QVariantList versions;
    // Goes from the class up to its root, so names.first() is the class's own archived name and
    // each version stands at the index of its name.
    for (const Class *c = &cls; c; c = c->superclass()) {
        names.append(classNameForClass(*c));
        versions.append(qint64(c->version()));
    }
    const quint64 entry = beginEntry();
    setClassDescription(entry, names.first().toString(), names, versions);
    m_classEntries.insert(&cls, entry);
    return entry;
}

// Takes effect only for class entries not made yet. classEntry reads the names once, those of
// superclasses included, so a name must be set before the first object of the class or of a
// subclass is encoded. An empty name restores the class's own.
void KeyedArchiver::setClassName(const QString &archivedName, const Class &cls)
{
    if (archivedName.isEmpty())
        m_classNames.remove(&cls);
    else
        m_classNames.insert(&cls, archivedName);
}

QString KeyedArchiver::classNameForClass(const Class &cls) const
{
    return m_classNames.value(&cls, cls.name());
}

// Returns the object's entry number, encoding the object when it is first met. Later meetings find
// the address in m_entries, so shared objects are written once.
quint64 KeyedArchiver::referenceTo(const ObjectPtr &object)
{
    if (!object)
        return 0;
    // Stands before the lookup, so a value may not even refer to an object that is already
    // archived; a null reference has returned 0 by now and is allowed.
    if (m_valueNesting > 0)
        raise(InvalidArgumentException,
              QStringLiteral("KeyedArchiver: a value holds an object of class %1; values hold "
                             "no objects")
                  .arg(object->className()));
    const quint64 address = quint64(quintptr(object.get()));
    if (const quint64 *known = m_entries.find(address))
        return *known;

    ObjectPtr actual = m_delegate ? m_delegate->willEncodeObject(*this, object) : object;
    // m_entries knows objects by address. If one were freed during encoding, a new object at the
    // same address would be taken for it.
    m_keepAlive.push_back(object);
    if (actual != object) {
        m_keepAlive.push_back(actual);
        if (!actual) {
            // Remembered as null, so later references to the object give 0 without asking the
            // delegate again.
            m_entries.insert(address, 0);
            return 0;
        }
        if (const quint64 *known = m_entries.find(quint64(quintptr(actual.get())))) {
            // Copied out first, because the insert below may rebuild the table and leave known
            // dangling.
            const quint64 entry = *known;
            m_entries.insert(address, entry);
            return entry;
        }
    }
    const Coding *coding = codingOf(actual.get());
    if (!coding)
        raise(InvalidArgumentException,
              QStringLiteral("KeyedArchiver: objects of class %1 cannot be archived")
                  .arg(actual->className()));

    // The class entry comes before the object's own. In a new archive the first object's class
    // becomes entry 1 and the object entry 2; a second object of that class then becomes entry 3.
    const quint64 cls = classEntry(actual->objectClass());
    const quint64 entry = beginEntry();
    // Must come before the object is encoded: if A refers to B and B back to A, the second meeting
    // with A finds its number here instead of recursing without end.
    m_entries.insert(address, entry);
    if (actual != object)
        m_entries.insert(quint64(quintptr(actual.get())), entry);

    // The stack also counts $top, so with a limit of N the check passes while at most N - 1
    // objects are open, and the one opened next is the Nth.
    if (m_stack.size() > std::size_t(KeyedUnarchiver::MaximumObjectDepth))
        raise(InvalidArgumentException,
              QStringLiteral("KeyedArchiver: objects nested more than %1 deep")
                  .arg(KeyedUnarchiver::MaximumObjectDepth));
    openEntry(entry, cls);
    try {
        coding->encodeWithCoder(*this);
    } catch (...) {
        closeEntry(false);
        throw;
    }
    closeEntry(true);
    return entry;
}

// Decides how a value goes into the archive. With changed false the result is empty and the caller
// keeps the value it passed; with changed true the result replaces it. A nested value is passed
// one depth further than its container.
QVariant KeyedArchiver::encodedElement(const QVariant &value, int depth, bool *changed)
{
    if (depth > MaximumValueDepth)
        raise(InvalidArgumentException,
              QStringLiteral("KeyedArchiver: values nested more than %1 deep")
                  .arg(MaximumValueDepth));
    // Lets encodedContainer learn how deep the values below it reach.
    m_deepest = std::max(m_deepest, depth);
    *changed = false;
    const int type = value.userType();
    switch (type) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
        return {};
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
        return encodedContainer(value, depth, changed);
    default:
        break;
    }
    *changed = true;
    switch (type) {
    case QMetaType::UnknownType:
        return QVariant::fromValue(PropertyListUID{0});
    case QMetaType::Float:
        return QVariant(double(value.toFloat()));
    case QMetaType::QDateTime:
        // An invalid date has no property-list form and becomes a null reference, as an invalid
        // QVariant does.
        if (!value.toDateTime().isValid())
            return QVariant::fromValue(PropertyListUID{0});
        *changed = false;
        return {};
    // Rebuilt as a map, so its keys come out sorted. Unlike lists and maps it is not looked up in
    // m_containers, so a hash met twice is converted twice.
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        QVariantMap out;
        bool elementChanged;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
            QVariant element = encodedElement(it.value(), depth + 1, &elementChanged);
            out.insert(it.key(), elementChanged ? std::move(element) : it.value());
        }
        return out;
    }
    default:
        break;
    }
    if (type == qMetaTypeId<ObjectPtr>()) {
        // Encoding the object encodes values of its own, from depth 0 again.
        const int outer = m_deepest;
        const quint64 entry = referenceTo(*static_cast<const ObjectPtr *>(value.constData()));
        m_deepest = outer;
        return QVariant::fromValue(PropertyListUID{entry});
    }
    if (const ValueCoding *coding = ValueCoding::forMetaType(type)) {
        // As for objects, what the coding encodes counts its depth from 0 and must not add to the
        // height of the container around this value.
        const int outer = m_deepest;
        const quint64 entry = valueEntry(*coding, [&] { coding->encode(value, *this); });
        m_deepest = outer;
        return QVariant::fromValue(PropertyListUID{entry});
    }
    raise(InvalidArgumentException,
          QStringLiteral("KeyedArchiver: values of type %1 cannot be archived")
              .arg(QString::fromLatin1(value.typeName())));
}

// Gives a value an entry of its own and runs encode while that entry is open. Nothing is looked up
// first, so equal values passed here get separate entries.
template <typename Encode>
quint64 KeyedArchiver::valueEntry(const ValueCoding &coding, const Encode &encode)
{
    const quint64 cls = classEntryNamed(coding.name, 0);
    const quint64 entry = beginEntry();
    openEntry(entry, cls);
    // A count rather than a flag, as a value may hold further values; referenceTo refuses objects
    // until the outermost one is done.
    ++m_valueNesting;
    try {
        encode();
    } catch (...) {
        --m_valueNesting;
        closeEntry(false);
        throw;
    }
    --m_valueNesting;
    closeEntry(true);
    return entry;
}

void KeyedArchiver::encodeValueData(QMetaType type, const void *value, const QString &key)
{
    checkOpen();
    const ValueCoding *coding = ValueCoding::forMetaType(type.id());
    // Without a direct encoder the data is wrapped in a QVariant and takes the general path.
    if (!coding || !coding->encodeData) {
        encodeValue(QVariant(type, value), key);
        return;
    }
    // As encodeValue writes a value of the type: an entry of its own.
    const quint64 entry = valueEntry(*coding, [&] { coding->encodeData(value, *this); });
    put(key, Pair::Uid, entry);
}

namespace {

// The identity of a non-empty list's or map's data, as the property-list
// writer sees it.
ContainerIdentityTable<bool>::Key identityOf(const QVariant &container)
{
    if (container.userType() == QMetaType::QVariantList) {
        const auto &list = *static_cast<const QVariantList *>(container.constData());
        return {list.constData(), list.size()};
    }
    const auto &map = *static_cast<const QVariantMap *>(container.constData());
    return {&*map.cbegin(), map.size()};
}

} // namespace

// Encodes a list or map and remembers the outcome by the identity of its data, so that implicitly
// shared copies are converted once. An empty container returns as unchanged and is neither counted
// nor remembered.
QVariant KeyedArchiver::encodedContainer(const QVariant &value, int depth, bool *changed)
{
    ContainerIdentityTable<EncodedContainer>::Key key;
    if (value.userType() == QMetaType::QVariantList) {
        const auto &list = *static_cast<const QVariantList *>(value.constData());
        if (list.isEmpty())
            return {};
        key = {list.constData(), list.size()};
    } else {
        const auto &map = *static_cast<const QVariantMap *>(value.constData());
        if (map.isEmpty())
            return {};
        key = {&*map.cbegin(), map.size()}; // the first value's node, shared with the data
    }
    if (const EncodedContainer *known = m_containers.find(key)) {
        // Met again: the writer must write it once and refer to it here too.
        const ContainerIdentityTable<bool>::Key written =
            known->changed ? identityOf(known->encoded) : key;
        if (!m_sharedContainers.find(written))
            m_sharedContainers.insert(written, true);
        // The contents are not visited again, so the depth limit is checked from the stored
        // height: a container of height 2 met at depth 5 reaches depth 7.
        const int deepest = depth + known->height;
        if (deepest > MaximumValueDepth)
            raise(InvalidArgumentException,
                  QStringLiteral("KeyedArchiver: values nested more than %1 deep")
                      .arg(MaximumValueDepth));
        m_deepest = std::max(m_deepest, deepest);
        *changed = known->changed;
        return known->encoded; // empty when unchanged
    }
    const int outer = m_deepest;
    // Starts over at this container's depth so that the height stored below measures its own
    // contents only and not a deeper neighbour's.
    m_deepest = depth;
    ++m_valueCounts.containers;
    m_valueCounts.elements += std::size_t(key.second);
    QVariant encoded;
    bool elementChanged = false;
    if (value.userType() == QMetaType::QVariantList) {
        const auto &list = *static_cast<const QVariantList *>(value.constData());
        ChangedContainerCopy<QVariantList> copy(list);
        for (auto it = list.cbegin(); it != list.cend(); ++it) {
            QVariant element = encodedElement(*it, depth + 1, &elementChanged);
            if (elementChanged)
                copy.elementChanged(it);
            // Nothing is appended until an element changes. For two numbers, an object and a
            // string, the first two passes append nothing; from the object on, each pass appends
            // the replacement or the original.
            if (copy.isChanged())
                copy.out().append(elementChanged ? std::move(element) : *it);
        }
        *changed = copy.isChanged();
        if (*changed)
            encoded = QVariant(std::move(copy.out()));
    } else {
        const auto &map = *static_cast<const QVariantMap *>(value.constData());
        ChangedContainerCopy<QVariantMap> copy(map);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            QVariant element = encodedElement(it.value(), depth + 1, &elementChanged);
            if (elementChanged)
                copy.elementChanged(it);
            // Keys arrive in order, so the hint at the end puts each new one straight after the
            // last.
            if (copy.isChanged())
                copy.out().insert(copy.out().cend(), it.key(),
                                  elementChanged ? std::move(element) : it.value());
        }
        *changed = copy.isChanged();
        if (*changed)
            encoded = QVariant(std::move(copy.out()));
    }
    // Holding value keeps its data alive, so the address in the key cannot come to mean another
    // container. A list holding a list of numbers, met at depth 0, reaches depth 2 and is stored
    // with height 2.
    m_containers.insert(key, EncodedContainer{value, encoded, m_deepest - depth, *changed});
    m_deepest = std::max(outer, m_deepest);
    return encoded;
}

void KeyedArchiver::encodeObject(const ObjectPtr &object, const QString &key)
{
    checkOpen();
    // Done before put, since encoding the object opens and closes entries of its own; only
    // afterwards is the caller's entry current again.
    const quint64 entry = referenceTo(object);
    put(key, Pair::Uid, entry);
}

void KeyedArchiver::encodeBool(bool value, const QString &key)
{
    checkOpen();
    put(key, Pair::Boolean, value ? 1 : 0);
}

void KeyedArchiver::encodeInt32(qint32 value, const QString &key)
{
    checkOpen();
    // Widened with its sign, so -1 has the same payload here as in encodeInt64.
    put(key, Pair::Integer, quint64(qint64(value)));
}

void KeyedArchiver::encodeInt64(qint64 value, const QString &key)
{
    checkOpen();
    put(key, Pair::Integer, quint64(value));
}

void KeyedArchiver::encodeDouble(double value, const QString &key)
{
    checkOpen();
    quint64 bits;
    // The payload is an integer, so the bit pattern is copied rather than the number converted;
    // 0.5 would otherwise become 0.
    std::memcpy(&bits, &value, sizeof bits);
    put(key, Pair::Real, bits);
}

void KeyedArchiver::encodeFloat(float value, const QString &key)
{
    encodeDouble(double(value), key);
}

void KeyedArchiver::encodeString(const QString &value, const QString &key)
{
    checkOpen();
    // A null string is a null reference, so it reads back null, not empty.
    if (value.isNull()) {
        put(key, Pair::Uid, 0);
        return;
    }
    m_archive.strings.push_back(value);
    put(key, Pair::String, quint64(m_archive.strings.size() - 1));
}

void KeyedArchiver::encodeBytes(const QByteArray &value, const QString &key)
{
    checkOpen();
    // There is no null check as in encodeString: a null array is put in as bytes too.
    m_archive.bytes.push_back(value);
    put(key, Pair::Bytes, quint64(m_archive.bytes.size() - 1));
}

void KeyedArchiver::encodeDate(const QDateTime &value, const QString &key)
{
    checkOpen();
    bool changed;
    QVariant element = encodedElement(value, 0, &changed);
    // Changed only for an invalid date, which goes in as a null reference.
    putVariant(key, changed ? std::move(element) : QVariant(value));
}

void KeyedArchiver::encodeArray(const QVariantList &value, const QString &key)
{
    encodeValue(value, key);
}

void KeyedArchiver::encodeDictionary(const QVariantMap &value, const QString &key)
{
    encodeValue(value, key);
}

void KeyedArchiver::encodeValue(const QVariant &value, const QString &key)
{
    checkOpen();
    bool changed;
    QVariant element = encodedElement(value, 0, &changed);
    putVariant(key, changed ? std::move(element) : value);
}

// Writes the archive once; further calls return at once and leave m_data as it is.
void KeyedArchiver::finishEncoding()
{
    if (m_finished)
        return;
    m_finished = true;
    // The writer reads the shared table through this pointer, so the table must stay filled until
    // writeBinaryArchive has returned.
    m_valueCounts.shared = &m_sharedContainers;
    // The objects met are not looked up any more: their table goes before
    // the writer's own come.
    m_entries.clear();
    QString reason;
    const QVariantMap topLevel{{ArchiverKey, ArchiverName}, {VersionKey, ArchiveVersion}};
    m_data = propertylist::writeBinaryArchive(topLevel, TopKey, ObjectsKey, NullObjectName,
                                              m_archive, &reason, m_valueCounts);
    // Everything put in is a property-list value by construction.
    PLATFORM_ASSERT(!m_data.isEmpty(), reason);
    m_archive = {};
    m_scratch.clear();
    m_keyNumbers.clear();
    // The cached addresses may point into key strings that were just released with the archive.
    std::fill(std::begin(m_recentKeys), std::end(m_recentKeys), RecentKey{});
    m_keepAlive.clear();
    // Not released earlier, because the shared table names containers by address and m_containers
    // holds the values at those addresses.
    m_containers.clear();
    m_sharedContainers.clear();
    m_valueCounts = {};
}

// Finishes the archive if need be, so nothing can be encoded after the first call; later calls
// return the same data.
QByteArray KeyedArchiver::encodedData()
{
    finishEncoding();
    return m_data;
}

} // namespace platform
