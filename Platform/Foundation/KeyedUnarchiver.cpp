/*
 * Turns a keyed archive back into a graph of objects and values. Loading opens the property list,
 * checks its layout and sizes per-entry tables for "$objects"; decode calls then look keys up in
 * the entry on top of the reading stack and follow references into that table. An entry is decoded
 * on demand: its keys are framed, its class is resolved and checked, and its decoder runs with the
 * entry on the stack. Objects are registered before their contents, so cycles resolve. The first
 * failure is kept and makes later lookups find nothing, so decoders unwind with defaults. Budgets,
 * depth and stack checks bound the work.
 */
#include "KeyedUnarchiver.h"

#include "Coding.h"
#include "Foundation/PropertyList.h"
#include "Foundation/PropertyListBinary.h"
#include "KeyedArchiver.h"
#include "KeyedArchiverKeys.h"
#include "Runtime/Exception.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <new>

namespace platform {

using namespace keyedarchive;

namespace {

// A decoder that asks for "$class" gets "$$class", the form in which an object's own key is
// stored, so it cannot reach the "$class" of the layout. Code here that wants a layout key calls
// find directly and skips this step.
QString escapedKey(const QString &key)
{
    if (key.startsWith(QLatin1Char('$')))
        return QLatin1Char('$') + key;
    return key;
}

// The type of a value, read in place (QVariant::userType is a call per
// value, and decoding asks it of every element).
inline int typeOf(const QVariant &value)
{
    return value.data_ptr().typeId();
}

// Restores the unarchiver's reading position however the decoding of one
// entry ends, exceptions included.
template <typename EntryView> class EntryScope
{
public:
    // The view and the index are pushed as a pair: lookups read the view on top of one stack,
    // ownership claims read the index on top of the other, and both must speak of the same entry.
    // The depth counts the entries open at once and feeds the nesting limit.
    EntryScope(std::vector<EntryView> &stack, std::vector<quint64> &entries, const EntryView &entry,
               quint64 index, int &depth)
        : m_stack(stack), m_entries(entries), m_depth(depth)
    {
        m_stack.push_back(entry);
        m_entries.push_back(index);
        ++m_depth;
    }
    ~EntryScope()
    {
        m_stack.pop_back();
        m_entries.pop_back();
        --m_depth;
    }
    EntryScope(const EntryScope &) = delete;
    EntryScope &operator=(const EntryScope &) = delete;

private:
    std::vector<EntryView> &m_stack;
    std::vector<quint64> &m_entries;
    int &m_depth;
};

// Archived values nest no deeper than the archiver writes them, so whatever
// is decoded can be archived again.
constexpr int MaximumValueDepth = KeyedArchiver::MaximumValueDepth;

// Decoding stops while this much of the thread's stack is still free: the
// depth limit alone cannot know how large the frames of initWithCoder and of
// this file are, nor how large the stack of the decoding thread is.
constexpr std::size_t MinimumFreeStack = 256 * 1024;

// Bytes of the calling thread's stack below the caller's frame; the largest
// size when the stack cannot be found.
std::size_t freeStack()
{
    // Worked out once per thread, since asking pthread for the attributes is far dearer than
    // comparing two addresses, and the check runs for each entry decoded. A null result is
    // remembered too, so a thread whose stack is unknown does not ask again.
    thread_local const char *const stackEnd = []() -> const char * {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0)
            return nullptr;
        void *address = nullptr;
        std::size_t size = 0;
        const bool known = pthread_attr_getstack(&attributes, &address, &size) == 0;
        pthread_attr_destroy(&attributes);
        return known ? static_cast<const char *>(address) : nullptr;
    }();
    // With no known limit the largest size passes the comparison with MinimumFreeStack, which
    // leaves the depth limit to stop the nesting.
    if (!stackEnd)
        return SIZE_MAX;
    // pthread gives the lowest address of the stack, and the stack grows down towards it, so the
    // distance from this frame to that address is what is left. A frame at or below the address
    // counts as no room at all.
    const char *here = static_cast<const char *>(__builtin_frame_address(0));
    return here > stackEnd ? std::size_t(here - stackEnd) : 0;
}

} // namespace

// Sizes the table for a known number of objects, so that filling it does not rehash on the way.
// The capacity is a power of two and at least twice the count: 100 objects lead from 16 through
// 32, 64 and 128 to 256 slots. It never shrinks the table.
void KeyedUnarchiver::ObjectEntries::reserve(std::size_t count)
{
    std::size_t capacity = 16;
    while (capacity < 2 * count)
        capacity *= 2;
    if (capacity > m_slots.size())
        rehash(capacity);
}

std::size_t KeyedUnarchiver::ObjectEntries::hash(const Object *object)
{
    // Heap addresses differ in their middle bits; the multiplication
    // spreads them over the high bits, which the shift keeps.
    const auto bits = std::uint64_t(reinterpret_cast<std::uintptr_t>(object)) >> 4;
    return std::size_t((bits * 0x9E3779B97F4A7C15ull) >> 24);
}

// Adds an object or, when its address is already there, gives it the new entry number. The object
// must not be null, because a null address marks a free slot.
void KeyedUnarchiver::ObjectEntries::insert(const Object *object, quint64 entry)
{
    // The table stays at most half full, counting the object about to come: with 16 slots the
    // eighth object still fits (2 * 8 = 16), the ninth first doubles the table to 32. The free
    // slots this leaves are what ends the probing loops here and in find.
    if (2 * (m_count + 1) > m_slots.size())
        rehash(m_slots.empty() ? 16 : 2 * m_slots.size());
    // The size is a power of two, so masking replaces a division and the probe wraps from the last
    // slot to the first.
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash(object) & mask;; i = (i + 1) & mask) {
        Slot &slot = m_slots[i];
        if (slot.object == object) {
            slot.entry = entry;
            return;
        }
        if (!slot.object) {
            slot = Slot{object, entry};
            ++m_count;
            return;
        }
    }
}

// Follows the same probe path as insert and stops at the first free slot, since insert would have
// used that slot. The pointer it gives leads into the table and holds only until the next
// insertion, which may rehash.
const quint64 *KeyedUnarchiver::ObjectEntries::find(const Object *object) const
{
    if (m_slots.empty())
        return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash(object) & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.object == object)
            return &slot.entry;
        if (!slot.object)
            return nullptr;
    }
}

// The capacity must be a power of two and larger than the number of objects held, or the mask
// would miss slots or the probing would not end.
void KeyedUnarchiver::ObjectEntries::rehash(std::size_t capacity)
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(capacity, Slot{});
    const std::size_t mask = capacity - 1;
    for (const Slot &slot : old) {
        if (!slot.object)
            continue;
        // Places change with the mask, so each object is probed for anew. Addresses in the old
        // table are distinct, so a free slot is all that is looked for, and the count stays as it
        // was.
        std::size_t i = hash(slot.object) & mask;
        while (m_slots[i].object)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

// The default keeps the object. An override may return another one, or null, which later
// references to the entry then get; references taken while the object was being decoded keep the
// original.
ObjectPtr KeyedUnarchiverDelegate::didDecodeObject(KeyedUnarchiver &, const ObjectPtr &object)
{
    return object;
}

KeyedUnarchiver::KeyedUnarchiver(const QByteArray &data)
{
    // The bottom of both stacks stands for the top level. It has to be there before loading, which
    // puts the view of "$top" in its place; NoEntry tells the ownership code that no entry is
    // being decoded.
    m_stack.push_back({});
    m_entryStack.push_back(NoEntry);
    // The budget grows with the size of the data but has a floor, so that a short archive is not
    // refused for a modest number of elements. Objects, values and list or map members are all
    // paid from it over the life of the unarchiver.
    m_elementBudget = std::max(MinimumElementBudget, ElementsPerByte * qint64(data.size()));
    try {
        load(data);
    } catch (const std::bad_alloc &) {
        // Lack of memory becomes the unarchiver's error instead of leaving the constructor, so a
        // caller has to ask hasFailed after making one.
        failWithReason(QStringLiteral("There is not enough memory to read the archive."));
    }
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

// Opens the data and checks the layout from the outside in: property list, top dictionary,
// version, archiver name, object table and "$top". Each step relies on the one before, and the
// per-entry tables are sized only when all of them hold. On false the error has been set.
bool KeyedUnarchiver::load(const QByteArray &data)
{
    QByteArray binary = data;
    Error readError;
    QString reason;
    bool read;
    if (data.startsWith("bplist")) {
        read = m_plist.open(data, &reason);
    } else {
        // Another form (XML) is read whole and indexed as the binary form
        // that says the same.
        const QVariant plain = PropertyList::read(data, nullptr, &readError);
        read = plain.isValid();
        if (read) {
            binary = propertylist::writeBinary(plain, &reason);
            read = !binary.isEmpty() && m_plist.open(binary, &reason);
        } else {
            reason = readError.localizedFailureReason();
        }
    }
    if (!read) {
        // A failure while opening or converting leaves only a reason, while the reader of other
        // forms gives a whole error. Both are brought to one shape here, so that the error below
        // can always carry an underlying one.
        if (readError.isNull())
            readError = Error(PlatformErrorDomain, PropertyListReadCorruptError,
                              {{LocalizedDescriptionKey,
                                QStringLiteral("The data couldn\u2019t be read because it "
                                               "isn\u2019t in the correct format.")},
                               {LocalizedFailureReasonKey, reason}});
        failWithError(Error(PlatformErrorDomain, CoderReadCorruptError,
                            {{LocalizedDescriptionKey,
                              QStringLiteral("The data couldn\u2019t be read because it isn\u2019t "
                                             "in the correct format.")},
                             {LocalizedFailureReasonKey, readError.localizedFailureReason()},
                             {UnderlyingErrorKey, QVariant::fromValue(readError)}}));
        return false;
    }
    // One number per object of the property list, with -1 for a key not read yet. It has to be in
    // place before "$top" is framed below, which numbers its keys.
    m_keyNumbers.assign(std::size_t(m_plist.objectCount()), -1);
    // This comes before the first topLevelObject call, which reads the references of the top
    // object as keys followed by values and would misread an array.
    if (m_plist.kind(m_plist.topObject()) !=
        propertylist::BinaryPropertyListIndex::Kind::Dictionary) {
        failWithReason(QStringLiteral("The archive is not a dictionary."));
        return false;
    }
    using Kind = propertylist::BinaryPropertyListIndex::Kind;
    const quint64 version = topLevelObject(VersionKey);
    qint64 versionNumber = 0;
    // The integer call also fails for a number beyond qint64, so such a version is refused like a
    // wrong one. The match is exact: 100000 passes, 99999 and 100001 do not.
    if (version == NoObject || m_plist.kind(version) != Kind::Integer ||
        !m_plist.integer(version, &versionNumber) || versionNumber != ArchiveVersion) {
        failWithReason(
            QStringLiteral("The archive version is missing or not %1.").arg(ArchiveVersion));
        return false;
    }
    // Only the presence of a string is asked for. Its text is not compared, so archives of other
    // writers are accepted.
    const quint64 archiver = topLevelObject(ArchiverKey);
    if (archiver == NoObject ||
        (m_plist.kind(archiver) != Kind::String && m_plist.kind(archiver) != Kind::WideString)) {
        failWithReason(QStringLiteral("The archive does not name its archiver."));
        return false;
    }
    const quint64 objects = topLevelObject(ObjectsKey);
    const quint64 top = topLevelObject(TopKey);
    if (objects == NoObject || m_plist.kind(objects) != Kind::Array || top == NoObject ||
        m_plist.kind(top) != Kind::Dictionary) {
        failWithReason(QStringLiteral("The archive has no object table or no top-level keys."));
        return false;
    }
    m_topDictionary = top;
    // The frame of "$top" is the outermost one and stays open below those of the entries, so
    // top-level keys are found by number as well.
    m_stack.front() = framed(dictionaryView(top));
    const quint64 count = m_plist.count(objects);
    m_entries.resize(std::size_t(count));
    // References elsewhere in the archive are indexes into "$objects", while the property list
    // wants its own object numbers. This table translates one into the other.
    for (quint64 i = 0; i < count; ++i)
        m_entries[std::size_t(i)] = m_plist.reference(objects, i);
    // These tables run parallel to the entries and keep their size from here on, so an entry index
    // checked against entryCount fits each of them. A null in m_decoded means that no object has
    // been registered for the entry, which is also how entries holding values are told apart.
    m_decoded.resize(std::size_t(count));
    m_state.assign(std::size_t(count), EntryState::Untouched);
    m_closed.assign(std::size_t(count), false);
    m_ownedHead.assign(std::size_t(count), NoLink);
    m_handedOut.assign(std::size_t(count), 0);
    m_classInfoAt.assign(std::size_t(count), -1);
    return true;
}

// Reads the top dictionary by comparing key texts directly, without numbering them: it is asked
// for a handful of keys, once.
quint64 KeyedUnarchiver::topLevelObject(const QString &key) const
{
    const quint64 top = m_plist.topObject();
    const quint64 count = m_plist.count(top);
    // Of equal keys the last wins, as everywhere.
    for (quint64 i = count; i > 0; --i) {
        // A dictionary's references are its keys followed by its values in the same order. With 3
        // members, the key at reference 2 has its value at reference 3 + 2 = 5.
        if (m_plist.stringEquals(m_plist.reference(top, i - 1), key))
            return m_plist.reference(top, count + i - 1);
    }
    return NoObject;
}

KeyedUnarchiver::EntryView KeyedUnarchiver::dictionaryView(quint64 object) const
{
    return {object, m_plist.count(object)};
}

// Gives a view without a frame, so looking into an entry this way leaves the places of the open
// frames alone; find then compares its keys one by one. The index must be below entryCount.
KeyedUnarchiver::EntryView KeyedUnarchiver::entryView(quint64 index) const
{
    return dictionaryView(m_entries[std::size_t(index)]);
}

namespace {

// Whether the units are the same, compared eight bytes at a time (the last
// eight overlapping the ones before): keys are a few words long, too short
// to be worth a call.
[[gnu::always_inline]] inline bool sameUnits(const char16_t *a, const char16_t *b, qsizetype size)
{
    const std::size_t bytes = std::size_t(size) * sizeof(char16_t);
    const char *p = reinterpret_cast<const char *>(a);
    const char *q = reinterpret_cast<const char *>(b);
    const auto same = [p, q](std::size_t at, auto word) {
        decltype(word) x, y;
        std::memcpy(&x, p + at, sizeof x);
        std::memcpy(&y, q + at, sizeof y);
        return x == y;
    };
    // One unit is 2 bytes and takes a single 16-bit comparison. Two or three units take two 32-bit
    // ones that overlap: for 6 bytes they cover bytes 0 to 3 and 2 to 5.
    if (bytes < 8) {
        if (bytes < 4)
            return bytes == 0 || same(0, std::uint16_t());
        return same(0, std::uint32_t()) && same(bytes - 4, std::uint32_t());
    }
    // The loop stops before the last eight bytes, which the return compares even when they
    // overlap. Five units are 10 bytes: one round covers bytes 0 to 7, the return bytes 2 to 9.
    // Exactly 8 bytes skip the loop.
    for (std::size_t at = 0; at + 8 < bytes; at += 8) {
        if (!same(at, std::uint64_t()))
            return false;
    }
    return same(bytes - 8, std::uint64_t());
}

bool sameUnits(const QString &text, const char16_t *units, qsizetype size)
{
    return text.size() == size &&
           sameUnits(reinterpret_cast<const char16_t *>(text.constData()), units, size);
}

// Decoders ask for the same few keys of every object. Most keys are
// literals, whose text stays at one address: the address finds the key at
// once (its text still compared). Keys built afresh for each call are found
// by their text in a small table (open addressing, never more than half
// full), without Qt's hashing.
constexpr std::size_t AskedKeySlots = 512;
// Several times the keys a document's classes ask for, so that two of them
// rarely share a place.
constexpr std::size_t KeyAddressBits = 11;

// Keeps the top 11 bits of the product, a place from 0 to 2047, which is the size askKey gives the
// address table. The two must change together.
std::size_t keyAddressPlace(const char16_t *units)
{
    const auto address = std::uint64_t(reinterpret_cast<std::uintptr_t>(units));
    return std::size_t((address * 0x9E3779B97F4A7C15ull) >> (64 - KeyAddressBits));
}

} // namespace

// Gives the number of a key's text, or -1 when no key read so far has it. That is not yet proof
// that an entry lacks the key: find first has to read the keys of an entry that has no frame.
inline qint32 KeyedUnarchiver::keyNumber(const QString &key) const
{
    const char16_t *units = reinterpret_cast<const char16_t *>(key.constData());
    if (!m_keyAddresses.empty()) {
        // Two keys may fall on one place, and a buffer may be reused for another text, so the
        // address, the size and the text are all checked. A stored -1 counts only while the number
        // of known texts is unchanged: stored at 10 texts, it is asked again at 14.
        const KeyAddress &byAddress = m_keyAddresses[keyAddressPlace(units)];
        // A number once found stays; a key found missing stays missing until
        // keys are met that no one has asked for yet.
        if (byAddress.units == units && byAddress.size == key.size() &&
            (byAddress.number >= 0 || byAddress.known == m_keyTexts.size()) &&
            sameUnits(byAddress.text, units, byAddress.size))
            return byAddress.number;
    }
    return askKey(key);
}

// The slower way to a key's number: finds the text in the table of keys asked for, adds it when
// new, and notes its address so that the next call with the same data is answered in keyNumber.
qint32 KeyedUnarchiver::askKey(const QString &key) const
{
    // Both tables get their full size at the first question and are not resized afterwards. The
    // address table points at texts held in the slots, and growth would leave those pointers
    // behind.
    if (m_askedKeys.empty()) {
        m_askedKeys.resize(AskedKeySlots);
        m_keyAddresses.resize(std::size_t(1) << KeyAddressBits);
    }
    const qsizetype size = key.size();
    const char16_t *units = reinterpret_cast<const char16_t *>(key.constData());
    KeyAddress &byAddress = m_keyAddresses[keyAddressPlace(units)];
    const qsizetype known = m_keyTexts.size();
    quint64 hash = 14695981039346656037ull;
    for (qsizetype i = 0; i < size; ++i) {
        hash ^= units[i];
        hash *= 1099511628211ull;
    }
    const std::size_t mask = AskedKeySlots - 1;
    // Ends because at most 256 of the 512 slots are ever filled, so each probe path meets a free
    // one.
    for (std::size_t i = std::size_t(hash >> 32) & mask;; i = (i + 1) & mask) {
        AskedKey &slot = m_askedKeys[i];
        if (slot.known < 0) {
            // Free: the key is new.
            const qint32 number = m_keyTexts.value(key, -1);
            // Once the table is half full, new keys are no longer remembered. They are still
            // answered correctly, by a lookup in m_keyTexts on each call.
            if (m_askedKeyCount < AskedKeySlots / 2) {
                ++m_askedKeyCount;
                // A deep copy on purpose: the caller's buffer may be freed or rewritten, while the
                // copy is what later calls compare with.
                slot.text = QString(key.constData(), size);
                slot.number = number;
                slot.known = known;
                byAddress = {units, reinterpret_cast<const char16_t *>(slot.text.constData()), size,
                             number, known};
            }
            return number;
        }
        if (!sameUnits(slot.text, units, size))
            continue;
        if (slot.number < 0 && slot.known != known) {
            // Missing when asked before; keys met since may include it.
            slot.number = m_keyTexts.value(key, -1);
            slot.known = known;
        }
        byAddress = {units, reinterpret_cast<const char16_t *>(slot.text.constData()), size,
                     slot.number, slot.known};
        return slot.number;
    }
}

// Gives each distinct key text a number, counting from 0 in the order of meeting, and remembers it
// for the key object. Two key objects with the same text get the same number, which lets entries
// be compared by number.
qint32 KeyedUnarchiver::keyNumberOfObject(quint64 object) const
{
    qint32 &number = m_keyNumbers[std::size_t(object)];
    if (number < 0) {
        const QString text = m_plist.string(object);
        const auto known = m_keyTexts.constFind(text);
        if (known != m_keyTexts.cend()) {
            number = known.value();
        } else {
            // The number is the count of texts before this one, so the text and its place must be
            // appended in the same step to land at that index.
            number = qint32(m_keyTexts.size());
            m_keyTexts.insert(text, number);
            m_keyTextOfNumber.push_back(text);
            m_keyPlaces.emplace_back();
        }
    }
    return number;
}

// The reference leads into the table of texts, and reading another key may add to that table, so
// callers use it at once.
const QString &KeyedUnarchiver::keyText(quint64 object) const
{
    return m_keyTextOfNumber[std::size_t(keyNumberOfObject(object))];
}

// Gives the value stored under a key of one entry, or NoObject. A framed entry is usually answered
// from m_keyPlaces without touching its keys; an unframed or partly covered one is searched.
quint64 KeyedUnarchiver::find(const EntryView &entry, const QString &key) const
{
    if (entry.object == NoObject)
        return NoObject;
    // Keys are compared by number: each key object of the list is read once,
    // and a key that no dictionary has is known once the entry's keys are.
    qint32 number = keyNumber(key);
    if (entry.frame != 0) {
        if (number < 0)
            return NoObject; // the entry's keys are all known
        const KeyPlace &place = m_keyPlaces[std::size_t(number)];
        // The place of a key belongs to the innermost open frame that has it. A matching frame
        // number therefore means the value is this entry's own.
        if (place.frame == entry.frame)
            return place.value;
        // The innermost frame holds every key of its entry; a frame further
        // out may have a key covered up by one inside it.
        if (entry.frame == m_openFrames.back())
            return NoObject;
    } else if (number < 0) {
        // Numbers all keys of the entry first, so that an unknown key can be told from one not
        // read yet. The second keyNumber call asks afresh if this brought new texts, because a
        // remembered -1 is then out of date.
        for (quint64 i = 0; i < entry.count; ++i)
            keyNumberOfObject(m_plist.reference(entry.object, i));
        number = keyNumber(key);
        if (number < 0)
            return NoObject;
    }
    // From the back: of equal keys (a foreign or damaged archive) the last
    // wins.
    for (quint64 i = entry.count; i > 0; --i) {
        if (keyNumberOfObject(m_plist.reference(entry.object, i - 1)) == number)
            return m_plist.reference(entry.object, entry.count + i - 1);
    }
    return NoObject;
}

// Opens a frame: for each key of the entry the current place is saved and replaced by this entry's
// value, so a lookup needs one step instead of a search. Frames nest like the decoding, and each
// must be closed by unframe in reverse order.
KeyedUnarchiver::EntryView KeyedUnarchiver::framed(const EntryView &entry)
{
    EntryView view = entry;
    const std::size_t at = m_coveredPlaces.size();
    view.keysAt = qint64(at);
    view.frame = ++m_lastFrame;
    m_openFrames.push_back(view.frame);
    m_coveredPlaces.resize(at + std::size_t(entry.count));
    CoveredPlace *covered = m_coveredPlaces.data() + at;
    // In order, so that of equal keys the last wins.
    for (quint64 i = 0; i < entry.count; ++i) {
        // The number is fetched before the reference to the place is taken, because a key met for
        // the first time makes m_keyPlaces grow, which could move its elements.
        const qint32 number = keyNumberOfObject(m_plist.reference(entry.object, i));
        KeyPlace &place = m_keyPlaces[std::size_t(number)];
        // A key listed twice saves the outer place first and then this frame's own first value, so
        // the chain back to the outer place is complete.
        covered[i] = {number, place};
        place = {view.frame, m_plist.reference(entry.object, entry.count + i)};
    }
    return view;
}

void KeyedUnarchiver::unframe(const EntryView &entry)
{
    if (entry.keysAt < 0)
        return;
    const std::size_t at = std::size_t(entry.keysAt);
    // Restores from the back. With a key listed twice, the later record holds this frame's own
    // value and the earlier one the outer place; in forward order the key would be left pointing
    // into the closed frame.
    for (std::size_t i = m_coveredPlaces.size(); i > at; --i) {
        const CoveredPlace &covered = m_coveredPlaces[i - 1];
        m_keyPlaces[std::size_t(covered.number)] = covered.place;
    }
    m_coveredPlaces.resize(at);
    m_openFrames.pop_back();
}

// The whole path for one root object: load, allow, decode, finish. It gives either a root that is
// not null or null with the error set, and exceptions from decoding are turned into errors, so
// callers handle one kind of failure.
ObjectPtr KeyedUnarchiver::unarchivedObject(const QByteArray &data,
                                            const QList<const Class *> &allowed, Error *error)
{
    auto corrupt = [](const QString &reason) {
        return Error(PlatformErrorDomain, CoderReadCorruptError,
                     {{LocalizedDescriptionKey,
                       QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in "
                                      "the correct format.")},
                      {LocalizedFailureReasonKey, reason}});
    };
    // Objects decoding has made are freed before the error goes out, inside
    // the guard as well.
    Error failure;
    try {
        KeyedUnarchiver unarchiver(data);
        unarchiver.setAllowedClasses(allowed);
        // Asked only when loading went well: after a failure containsValueForKey is false for any
        // key and would suggest a missing root.
        if (!unarchiver.hasFailed() && !unarchiver.containsValueForKey(KeyedArchiveRootObjectKey))
            unarchiver.failWithError(
                Error::withDescription(PlatformErrorDomain, CoderValueNotFoundError,
                                       QStringLiteral("The archive holds no root object.")));
        ObjectPtr root = unarchiver.decodeObject(KeyedArchiveRootObjectKey);
        // A root reference to entry 0, or a root replaced by null through a delegate, comes back
        // as null without a failure, so it is given an error of its own here.
        if (!root && !unarchiver.hasFailed())
            unarchiver.failWithError(
                Error::withDescription(PlatformErrorDomain, CoderValueNotFoundError,
                                       QStringLiteral("The archive\u2019s root object is null.")));
        // Runs before the last hasFailed check, so that a failure from finishing the decoding
        // counts too.
        unarchiver.finishDecoding();
        if (!unarchiver.hasFailed())
            return root;
        // The error is copied out because the unarchiver, and with it the objects it still holds,
        // goes at the end of this block.
        failure = unarchiver.error();
    } catch (const std::bad_alloc &) {
        failure = corrupt(QStringLiteral("There is not enough memory to read the archive."));
    } catch (const Exception &exception) {
        failure = corrupt(QStringLiteral("Reading the archive failed: %1").arg(exception.reason()));
    } catch (const std::exception &exception) {
        failure = corrupt(QStringLiteral("Reading the archive failed: %1")
                              .arg(QString::fromLocal8Bit(exception.what())));
    } catch (...) {
        failure = corrupt(QStringLiteral("Reading the archive failed."));
    }
    setError(error, failure);
    return nullptr;
}

// Replaces the whole set and skips null pointers. With an empty set every class is refused. Set it
// before decoding: resolveClass keeps its verdict for a class description it has already looked
// at.
void KeyedUnarchiver::setAllowedClasses(const QList<const Class *> &classes)
{
    m_allowed.clear();
    for (const Class *cls : classes) {
        if (cls)
            m_allowed.insert(cls);
    }
}

void KeyedUnarchiver::addAllowedClass(const Class &cls)
{
    m_allowed.insert(&cls);
}

// Walks up the superclasses, so allowing a class allows its subclasses as well.
bool KeyedUnarchiver::isAllowed(const Class &cls) const
{
    for (const Class *c = &cls; c; c = c->superclass()) {
        if (m_allowed.contains(c))
            return true;
    }
    return false;
}

// Maps an archived name to a class. resolveClass then also passes over a value coding registered
// under that name, but the class must still be among the allowed ones.
void KeyedUnarchiver::setClass(const Class &cls, const QString &archivedName)
{
    m_substitutions.insert(archivedName, &cls);
}

const Class *KeyedUnarchiver::classForClassName(const QString &archivedName) const
{
    if (const Class *cls = m_substitutions.value(archivedName))
        return cls;
    return Class::named(archivedName);
}

// The version an archive states for a class, or -1 when it states none. The first call gathers the
// versions from all class descriptions, superclasses included; later calls look in the gathered
// map.
int KeyedUnarchiver::versionForClassName(const QString &archivedName) const
{
    // Read once: objects ask for their versions while decoding, and the
    // object table can be long.
    using Kind = propertylist::BinaryPropertyListIndex::Kind;
    if (!m_versionsRead) {
        m_versionsRead = true;
        for (qsizetype index = 0; index < entryCount(); ++index) {
            if (!isDictionaryEntry(quint64(index)))
                continue;
            // An unframed view, as this can run in the middle of an object's initWithCoder, whose
            // frame must stay undisturbed.
            const EntryView entry = entryView(quint64(index));
            if (find(entry, ClassNameKey) == NoObject)
                continue;
            const quint64 names = find(entry, ClassesKey);
            const quint64 versions = find(entry, ClassVersionsKey);
            if (names == NoObject || versions == NoObject || m_plist.kind(names) != Kind::Array ||
                m_plist.kind(versions) != Kind::Array)
                continue;
            // Names and versions belong together by position, and a surplus on either side is
            // ignored: three names with two versions give two pairs.
            const quint64 count = std::min(m_plist.count(names), m_plist.count(versions));
            for (quint64 i = 0; i < count; ++i) {
                const quint64 name = m_plist.reference(names, i);
                const quint64 version = m_plist.reference(versions, i);
                qint64 number = 0;
                if ((m_plist.kind(name) != Kind::String &&
                     m_plist.kind(name) != Kind::WideString) ||
                    m_plist.kind(version) != Kind::Integer)
                    continue;
                // A version too large for qint64 becomes the largest one and is then clamped to
                // int below, as 3000000000 is too: both end as 2147483647.
                if (!m_plist.integer(version, &number))
                    number = std::numeric_limits<qint64>::max();
                // The first class description that names the class wins.
                const QString text = m_plist.string(name);
                if (!m_versions.contains(text))
                    m_versions.insert(text,
                                      int(qBound(qint64(std::numeric_limits<int>::min()), number,
                                                 qint64(std::numeric_limits<int>::max()))));
            }
        }
    }
    return m_versions.value(archivedName, -1);
}

// Later errors are mostly consequences of the first, so the first stays. Nothing else has to stop
// the decoding, since lookups, claims and element charges ask hasFailed.
void KeyedUnarchiver::failWithError(const Error &error)
{
    if (m_error.isNull())
        m_error = error;
}

void KeyedUnarchiver::failWithReason(const QString &reason)
{
    failWithError(Error(PlatformErrorDomain, CoderReadCorruptError,
                        {{LocalizedDescriptionKey,
                          QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in "
                                         "the correct format.")},
                         {LocalizedFailureReasonKey, reason}}));
}

// From here on lookup finds nothing, so a late decode call yields its default without setting an
// error.
void KeyedUnarchiver::finishDecoding()
{
    m_finished = true;
}

// Visits each object that decoding allocated and kept, but not what a delegate put in its place.
// If entry 5 was replaced, its original comes from m_replaced and the replacement in m_decoded is
// skipped through the mark set here.
void KeyedUnarchiver::forEachObjectMade(const std::function<void(const ObjectPtr &)> &visit) const
{
    std::vector<bool> replaced(m_decoded.size());
    for (const ObjectPtr &original : m_replaced) {
        if (const quint64 *entry = m_entryOf.find(original.get()))
            replaced[std::size_t(*entry)] = true;
        visit(original);
    }
    for (std::size_t i = 0; i < m_decoded.size(); ++i) {
        if (m_decoded[i] && !replaced[i])
            visit(m_decoded[i]);
    }
}

// The common entrance of the keyed decode calls. It answers NoObject after a failure or after
// finishing, so a fallback returned by a decode call does not prove that the key was missing;
// hasFailed tells the two apart.
quint64 KeyedUnarchiver::lookup(const QString &key) const
{
    if (hasFailed() || m_finished)
        return NoObject;
    if (needsEscape(key)) [[unlikely]]
        return find(current(), escapedKey(key));
    return find(current(), key);
}

bool KeyedUnarchiver::containsValueForKey(const QString &key) const
{
    return lookup(key) != NoObject;
}

// Returns false so that a decoder of booleans can report the mismatch and return in one statement.
bool KeyedUnarchiver::typeMismatch(const QString &key, const char *expected)
{
    failWithReason(QStringLiteral("The value for the key \u201c%1\u201d is not %2.")
                       .arg(key, QLatin1String(expected)));
    return false;
}

bool KeyedUnarchiver::isNullReference(quint64 object) const
{
    return m_plist.kind(object) == propertylist::BinaryPropertyListIndex::Kind::UID &&
           m_plist.uid(object) == 0;
}

// Checks that an index names a dictionary in the object table and gives its view. The range comes
// first, because isDictionaryEntry needs a valid index; the text in what begins the failure
// reason.
bool KeyedUnarchiver::entryDictionary(quint64 index, const QString &what, EntryView *entry)
{
    if (index >= quint64(entryCount())) {
        failWithReason(
            QStringLiteral("%1 refers to entry %2 of %3.").arg(what).arg(index).arg(entryCount()));
        return false;
    }
    if (!isDictionaryEntry(index)) {
        failWithReason(
            QStringLiteral("%1 refers to entry %2, which is not an object.").arg(what).arg(index));
        return false;
    }
    *entry = entryView(index);
    return true;
}

// Finds the class description that an entry's "$class" refers to and reads it once per
// description; later objects of the class share the record. Returns null with the error set when
// the description is missing or malformed.
KeyedUnarchiver::ClassInfo *KeyedUnarchiver::classInfoOf(const EntryView &entry, quint64 index)
{
    using Kind = propertylist::BinaryPropertyListIndex::Kind;
    const quint64 cls = find(entry, ClassKey);
    // Anything but a reference becomes 0, and so does a reference to entry 0, the null object,
    // which cannot describe a class. One test then covers a missing, a wrong and a null "$class".
    const quint64 classIndex =
        cls != NoObject && m_plist.kind(cls) == Kind::UID ? m_plist.uid(cls) : 0;
    if (classIndex == 0) {
        failWithReason(QStringLiteral("Entry %1 names no class.").arg(index));
        return nullptr;
    }
    // The range is tested before the table is used. An index out of range falls through to
    // entryDictionary, which reports it.
    if (classIndex < quint64(entryCount()) && m_classInfoAt[std::size_t(classIndex)] >= 0)
        return &m_classInfos[std::size_t(m_classInfoAt[std::size_t(classIndex)])];
    EntryView description;
    if (!entryDictionary(classIndex, QStringLiteral("The class of entry %1").arg(index),
                         &description))
        return nullptr;
    const quint64 name = find(description, ClassNameKey);
    if (name == NoObject ||
        (m_plist.kind(name) != Kind::String && m_plist.kind(name) != Kind::WideString) ||
        m_plist.count(name) == 0) {
        failWithReason(
            QStringLiteral("The class of entry %1 is not a class description.").arg(index));
        return nullptr;
    }
    ClassInfo info;
    info.names.append(m_plist.string(name));
    const quint64 versions = find(description, ClassVersionsKey);
    if (versions != NoObject && m_plist.kind(versions) == Kind::Array &&
        m_plist.count(versions) > 0) {
        const quint64 first = m_plist.reference(versions, 0);
        qint64 version = 0;
        if (m_plist.kind(first) == Kind::Integer) {
            m_plist.integer(first, &version);
            info.versions.append(int(version));
        }
    }
    m_classInfoAt[std::size_t(classIndex)] = qint32(m_classInfos.size());
    m_classInfos.push_back(std::move(info));
    return &m_classInfos.back();
}

// Decides once what a class description stands for: a value type with a registered coding, or a
// class that is known, allowed and able to make instances. Later calls repeat the verdict from the
// record.
bool KeyedUnarchiver::resolveClass(ClassInfo &info)
{
    if (info.resolved)
        return info.cls || info.valueCoding;
    // Marked before the checks, so a refused class is not looked up again. The refusals below
    // leave cls null, which is what makes the repeated answer false.
    info.resolved = true;
    const QString &name = info.names.first();
    // A name set through setClass goes before a value coding of the same name. Value codings
    // return here and are not compared with the allowed classes.
    if (!m_substitutions.contains(name)) {
        if ((info.valueCoding = ValueCoding::named(name)))
            return true;
    }
    info.cls = classForClassName(name);
    if (!info.cls) {
        failWithError(Error::withDescription(
            PlatformErrorDomain, CoderValueNotFoundError,
            QStringLiteral("The archive holds an object of the unknown class \u201c%1\u201d.")
                .arg(name)));
        return false;
    }
    if (!isAllowed(*info.cls)) {
        failWithError(Error::withDescription(
            PlatformErrorDomain, CoderValueNotFoundError,
            QStringLiteral("The archive holds an object of the class \u201c%1\u201d, which is not "
                           "allowed here.")
                .arg(name)));
        info.cls = nullptr;
        return false;
    }
    if (!info.cls->canCreateInstances()) {
        failWithReason(
            QStringLiteral("Objects of the class \u201c%1\u201d cannot be made.").arg(name));
        info.cls = nullptr;
        return false;
    }
    return true;
}

// Two limits on recursion: a fixed depth that holds on every thread, and the stack really left,
// which catches large frames or a small thread stack before the depth does.
bool KeyedUnarchiver::haveRoomForEntry()
{
    if (m_depth >= MaximumObjectDepth) {
        failWithReason(
            QStringLiteral("Objects are nested more than %1 deep.").arg(MaximumObjectDepth));
        return false;
    }
    if (freeStack() < MinimumFreeStack) {
        failWithReason(QStringLiteral("Objects are nested too deep for the stack of the "
                                      "decoding thread (%1 deep).")
                           .arg(m_depth));
        return false;
    }
    return true;
}

// Pays for elements before they are made, so a large count in the data is refused before memory is
// reserved for it.
bool KeyedUnarchiver::chargeElements(qint64 count)
{
    if (hasFailed())
        return false;
    // Written as a subtraction so that the sum cannot overflow. With a budget of 1000 and 990
    // used, 10 more pass and 11 fail. A count beyond qint64 arrives here as a negative number.
    if (count < 0 || count > m_elementBudget - m_elementCount) {
        failWithReason(QStringLiteral("The archive would make more than %1 elements, far more "
                                      "than it holds.")
                           .arg(m_elementBudget));
        return false;
    }
    m_elementCount += count;
    return true;
}

// Gives the object of an entry, decoding it at the first reference. Index 0 is the null object and
// no error; otherwise null usually means that the error has been set, though a delegate may also
// have replaced the object with null.
ObjectPtr KeyedUnarchiver::objectAt(quint64 index)
{
    if (index == 0 || hasFailed())
        return nullptr;
    // Values hold no objects: an object inside one would escape the claims
    // of whoever holds the value.
    const quint64 holder = m_entryStack.back();
    // While an entry is being read, its object is already in m_decoded; an empty place therefore
    // means that the holder is a value.
    if (holder != NoEntry && !m_decoded[holder]) {
        failWithReason(QStringLiteral("The value in entry %1 refers to an object (entry %2).")
                           .arg(holder)
                           .arg(index));
        return nullptr;
    }
    // Also true while the entry is still being decoded: a child that refers back to its parent
    // gets the parent's instance, whose initWithCoder has not returned yet. The count stops at 2,
    // since isSharedSoFar asks only for more than one.
    if (index < m_state.size() && m_state[index] != EntryState::Untouched) {
        if (m_handedOut[index] < 2)
            ++m_handedOut[index];
        return m_decoded[index];
    }
    EntryView unframed;
    if (!entryDictionary(index, QStringLiteral("An object reference"), &unframed))
        return nullptr;
    // Its keys are noted once, for the class and for its decoder.
    const EntryView entry = framed(unframed);
    const FrameScope frame(*this, entry);
    ClassInfo *info = classInfoOf(entry, index);
    if (!info || !resolveClass(*info))
        return nullptr;
    if (!info->cls) {
        failWithReason(QStringLiteral("Entry %1 is a value of type \u201c%2\u201d, not an object.")
                           .arg(index)
                           .arg(info->names.first()));
        return nullptr;
    }
    if (!haveRoomForEntry() || !chargeElements(1))
        return nullptr;
    // Exceptions from a class's decoder end here as an error naming the class. The scopes restore
    // the stacks and the frames while the exception passes.
    try {
        ++m_handedOut[index];
        return decodeInitialized(index, entry, *info->cls);
    } catch (const std::bad_alloc &) {
        failWithReason(QStringLiteral("There is not enough memory to read the archive."));
    } catch (const Exception &exception) {
        failWithReason(QStringLiteral("An object of the class \u201c%1\u201d could not be "
                                      "decoded: %2")
                           .arg(info->cls->name(), exception.reason()));
    } catch (const std::exception &exception) {
        failWithReason(QStringLiteral("An object of the class \u201c%1\u201d could not be "
                                      "decoded: %2")
                           .arg(info->cls->name(), QString::fromLocal8Bit(exception.what())));
    }
    return nullptr;
}

// Makes the instance, registers it, lets it read its contents and then offers it to the delegate.
// The entry goes from Untouched through Decoding to Decoded; after a failure it stays at Decoding,
// which does no harm as nothing is decoded any more.
ObjectPtr KeyedUnarchiver::decodeInitialized(quint64 index, const EntryView &entry,
                                             const Class &cls)
{
    ObjectPtr object = cls.allocInstance();
    Coding *coding = codingOf(object.get());
    if (!coding) {
        failWithReason(QStringLiteral("Objects of the class \u201c%1\u201d cannot be decoded.")
                           .arg(cls.name()));
        return nullptr;
    }
    // Registered before its contents are decoded, so references back to it
    // resolve to this instance.
    m_decoded[index] = object;
    m_state[index] = EntryState::Decoding;
    // Sized for all entries at the first object, so an archive that holds no objects does not pay
    // for the table.
    if (m_entryOf.isEmpty())
        m_entryOf.reserve(m_decoded.size());
    m_entryOf.insert(object.get(), index);
    bool ok;
    {
        // The scope ends before the delegate is called, so what the delegate decodes is read from
        // the holder of this object and not from the object's own entry.
        EntryScope scope(m_stack, m_entryStack, entry, index, m_depth);
        ok = coding->initWithCoder(*this);
    }
    if (!ok && !hasFailed())
        failWithReason(QStringLiteral("An object of the class \u201c%1\u201d could not be decoded.")
                           .arg(cls.name()));
    if (hasFailed())
        return nullptr;
    if (m_delegate) {
        m_decoded[index] = m_delegate->didDecodeObject(*this, object);
        // Both addresses lead to the same entry, so a claim on either is recorded for it. If the
        // original were freed, a new object could get its address and be taken for this entry.
        if (m_decoded[index] != object) {
            // Kept, so its address stays its entry's while decoding goes on.
            m_replaced.push_back(object);
            if (m_decoded[index])
                m_entryOf.insert(m_decoded[index].get(), index);
        }
    }
    m_state[index] = EntryState::Decoded;
    noteDecoded(index);
    return m_decoded[index];
}

// Tells whether more than one reference to the object has been followed up to now. False is not
// final: a reference read later may still lead to it.
bool KeyedUnarchiver::isSharedSoFar(const ObjectPtr &object) const
{
    if (!object)
        return false;
    const quint64 *found = m_entryOf.find(object.get());
    return found && m_handedOut[std::size_t(*found)] > 1;
}

// Marks an entry as closed when everything it owns is closed, which means that no owning link
// leads from it to an entry still being decoded. Searches can then pass it by. An entry with an
// open one below it stays open, which costs only search time.
void KeyedUnarchiver::noteDecoded(quint64 index)
{
    for (quint64 link = m_ownedHead[index]; link != NoLink; link = m_ownedLinks[link].next) {
        if (!m_closed[m_ownedLinks[link].owned])
            return;
    }
    m_closed[index] = true;
}

// Records that the entry being decoded owns an object, and refuses a link that would close a cycle
// of owners. At the top level, for null and for objects not from the archive there is nothing to
// record.
bool KeyedUnarchiver::claimOwnership(const ObjectPtr &object)
{
    if (hasFailed())
        return false;
    const quint64 owner = m_entryStack.back();
    if (!object || owner == NoEntry)
        return true;
    const quint64 *found = m_entryOf.find(object.get());
    if (!found)
        return true; // not from this archive
    const quint64 owned = *found;
    // Suppose entry 3 decodes its child 5, and 5 claims 3: 3 owns nothing yet, so the link is
    // kept, and 5 stays open. When 3 then claims 5, the search from 5 reaches 3 and the claim
    // fails.
    if (owned == owner || (!m_closed[owned] && ownsTransitively(owned, owner))) {
        failWithReason(QStringLiteral("An object of the class \u201c%1\u201d would own itself "
                                      "through the archive\u2019s references (entry %2).")
                           .arg(object->className())
                           .arg(owned));
        return false;
    }
    // The links of all owners share one vector, and each owner's list runs through the next
    // indexes. A new link goes in front, so adding takes the same time however many the owner has.
    m_ownedLinks.push_back({owned, m_ownedHead[owner]});
    m_ownedHead[owner] = m_ownedLinks.size() - 1;
    return true;
}

bool KeyedUnarchiver::ownsTransitively(quint64 owned, quint64 target)
{
    // A search over the links claimed so far; closed entries lead nowhere
    // new. Searches run only where an owning link points back at an object
    // still being decoded, which archives written by the archiver do only
    // when they start below an owner (a child whose back link leads to its
    // parent); the budget bounds what an archive can make them cost.
    if (m_visited.empty())
        m_visited.assign(std::size_t(entryCount()), 0);
    // Raising the mark makes the marks of earlier searches stale without clearing the table. Only
    // when the counter wraps to 0, the value of untouched places, must the table be cleared.
    if (++m_visitMark == 0) {
        std::fill(m_visited.begin(), m_visited.end(), 0);
        m_visitMark = 1;
    }
    std::vector<quint64> pending{owned};
    m_visited[owned] = m_visitMark;
    while (!pending.empty()) {
        const quint64 entry = pending.back();
        pending.pop_back();
        if (entry == target)
            return true;
        // The steps add up over all searches of the unarchiver. Giving up returns true so that the
        // caller refuses the claim; its own reason is then dropped, as the first error stays.
        if (++m_searchSteps > m_elementBudget) {
            failWithReason(QStringLiteral("The archive\u2019s objects own each other in too many "
                                          "ways to check."));
            return true;
        }
        for (quint64 link = m_ownedHead[entry]; link != NoLink; link = m_ownedLinks[link].next) {
            const quint64 next = m_ownedLinks[link].owned;
            if (m_closed[next] || m_visited[next] == m_visitMark)
                continue;
            m_visited[next] = m_visitMark;
            pending.push_back(next);
        }
    }
    return false;
}

// Claims every object inside a value, however deep in lists and maps, for the entry being decoded.
// It walks with a list of pending elements instead of recursion; that list points into the value,
// which must not change meanwhile.
bool KeyedUnarchiver::claimOwnershipOfValue(const QVariant &value)
{
    const int valueType = typeOf(value);
    if (valueType == qMetaTypeId<ObjectPtr>())
        return claimOwnership(objectFromVariant(value));
    if (valueType != QMetaType::QVariantList && valueType != QMetaType::QVariantMap)
        return !hasFailed();
    // Lists and maps can share their data, so each is looked at once. Most
    // values hold a few containers: those seen are kept in a short list
    // (reused from call to call), and in a set once there are many.
    constexpr std::size_t ShortSeenList = 32;
    std::vector<const void *> &seenList = m_claimSeen;
    seenList.clear();
    QSet<const void *> seenSet;
    const auto firstVisit = [&](const void *data) {
        if (!seenSet.isEmpty()) {
            if (seenSet.contains(data))
                return false;
            seenSet.insert(data);
            return true;
        }
        if (std::find(seenList.cbegin(), seenList.cend(), data) != seenList.cend())
            return false;
        if (seenList.size() < ShortSeenList) {
            seenList.push_back(data);
            return true;
        }
        // The thirty-third container moves the list into a set. From then on the set is not empty
        // and answers alone, so the list is not extended further.
        seenSet = QSet<const void *>(seenList.cbegin(), seenList.cend());
        seenSet.insert(data);
        return true;
    };
    std::vector<const QVariant *> &pending = m_claimPending;
    pending.assign(1, &value);
    while (!pending.empty() && !hasFailed()) {
        const QVariant *element = pending.back();
        pending.pop_back();
        const int type = typeOf(*element);
        if (type == QMetaType::QVariantList) {
            const auto &list = *static_cast<const QVariantList *>(element->constData());
            // Empty containers hold nothing to claim and may have no data address to tell them
            // apart, so they are passed by before the check.
            if (list.isEmpty() || !firstVisit(list.constData()))
                continue;
            for (const QVariant &item : list)
                pending.push_back(&item);
        } else if (type == QMetaType::QVariantMap) {
            const auto &map = *static_cast<const QVariantMap *>(element->constData());
            // Copies of a map that share their data share the first element as well, so its
            // address serves as the identity of the map.
            if (map.isEmpty() || !firstVisit(&*map.cbegin()))
                continue;
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                pending.push_back(&it.value());
        } else if (type == qMetaTypeId<ObjectPtr>()) {
            if (!claimOwnership(objectFromVariant(*element))) {
                pending.clear();
                return false;
            }
        }
    }
    pending.clear();
    return !hasFailed();
}

// Turns one item of the property list into a value: a reference is followed, a scalar is read, a
// list or map is built. The depth counts the containers around it, and m_deepest carries back how
// far down the content reached, from which the height of shared containers is found.
QVariant KeyedUnarchiver::decodedElement(quint64 object, int depth)
{
    using Kind = propertylist::BinaryPropertyListIndex::Kind;
    if (hasFailed())
        return {};
    // Depth 400 is still accepted, 401 is not. A container that leads back to itself also ends
    // here, if the element budget does not end it first.
    if (depth > MaximumValueDepth) {
        failWithReason(
            QStringLiteral("Values are nested more than %1 deep.").arg(MaximumValueDepth));
        return {};
    }
    m_deepest = std::max(m_deepest, depth);
    const Kind kind = m_plist.kind(object);
    if (kind == Kind::UID) {
        // Decoding the entry reads values of its own, from depth 0 again.
        const int outer = m_deepest;
        QVariant value = decodedReference(m_plist.uid(object), m_plist.isShared(object));
        m_deepest = outer;
        return value;
    }
    if (!m_plist.isContainer(object))
        return m_plist.scalar(object);
    const int outer = m_deepest;
    if (!m_plist.isShared(object)) {
        // Only one place of the list holds the container: it is decoded
        // where it stands and not remembered. Reaching that place again (an
        // entry listed twice, a key decoded twice) decodes it again, paid
        // from the budget.
        m_deepest = depth;
        QVariant decoded = decodedContainer(object, depth);
        if (hasFailed())
            return {};
        m_deepest = std::max(outer, m_deepest);
        return decoded;
    }
    const auto known = m_containers.constFind(object);
    if (known != m_containers.cend()) {
        // A remembered container must fit where it is reused as well. One found at depth 2 whose
        // content reached depth 5 has height 3: at depth 397 it ends at 400 and passes, at 398 it
        // would end at 401 and fails.
        if (depth + known->height > MaximumValueDepth) {
            failWithReason(
                QStringLiteral("Values are nested more than %1 deep.").arg(MaximumValueDepth));
            return {};
        }
        m_deepest = std::max(m_deepest, depth + known->height);
        return known->value;
    }
    // Starts measuring afresh at this container, so that the difference below is its own height
    // and not that of a deeper neighbour. The outer maximum is put back afterwards.
    m_deepest = depth;
    QVariant decoded = decodedContainer(object, depth);
    if (hasFailed())
        return {};
    m_containers.insert(object, DecodedContainer{decoded, m_deepest - depth});
    m_deepest = std::max(outer, m_deepest);
    return decoded;
}

QVariant KeyedUnarchiver::decodedContainer(quint64 object, int depth)
{
    const quint64 count = m_plist.count(object);
    // Charged before the list reserves its room, so the reservation is bounded by the budget.
    // Reusing a remembered container does not come here and costs nothing.
    if (!chargeElements(qint64(count)))
        return {};
    if (m_plist.kind(object) != propertylist::BinaryPropertyListIndex::Kind::Dictionary) {
        QVariantList list;
        list.reserve(qsizetype(count));
        for (quint64 i = 0; i < count; ++i) {
            list.append(decodedElement(m_plist.reference(object, i), depth + 1));
            if (hasFailed())
                return {};
        }
        return QVariant(std::move(list));
    }
    // Built as the standard map under QVariantMap; writers store keys in
    // order, so the end is the place to look first.
    std::map<QString, QVariant> map;
    for (quint64 i = 0; i < count; ++i) {
        // The value is decoded before the key's text is fetched, so no other key is read while the
        // reference from keyText is in use.
        QVariant value = decodedElement(m_plist.reference(object, count + i), depth + 1);
        if (hasFailed())
            return {};
        // For a key that belongs at the end the hint saves the search; any other order still gives
        // the right map, only slower. Of equal keys the later value replaces the earlier.
        map.insert_or_assign(map.end(), keyText(m_plist.reference(object, i)), std::move(value));
    }
    return QVariant(QVariantMap(std::move(map)));
}

// Follows a reference found inside a value or under a key read by decodeValue. Entry 0 gives an
// invalid QVariant, a value entry its decoded value, a plain string or number itself, and an
// object is wrapped as an ObjectPtr.
QVariant KeyedUnarchiver::decodedReference(quint64 uid, bool shared)
{
    using Kind = propertylist::BinaryPropertyListIndex::Kind;
    if (uid == 0)
        return {};
    EntryView entry;
    if (uid >= quint64(entryCount())) {
        // Called for its failure reason alone, since the index is known to be out of range.
        entryDictionary(uid, QStringLiteral("A value"), &entry);
        return {};
    }
    if (!isDictionaryEntry(uid)) {
        const quint64 object = m_entries[std::size_t(uid)];
        // Another writer may keep strings, numbers, data and dates as entries
        // of their own. Arrays and references are no entries of any writer:
        // what they hold would escape decoding.
        const Kind kind = m_plist.kind(object);
        if (kind == Kind::Array || kind == Kind::Set || kind == Kind::UID) {
            failWithReason(QStringLiteral("Entry %1 is neither an object nor a value.").arg(uid));
            return {};
        }
        return m_plist.scalar(object);
    }
    // The entry is framed here only to learn its class and, for a value, to decode it. For an
    // object this frame closes at the end of the block, and objectAt opens one of its own.
    if (m_state[uid] == EntryState::Untouched) {
        entry = framed(entryView(uid));
        const FrameScope frame(*this, entry);
        ClassInfo *info = classInfoOf(entry, uid);
        if (!info || !resolveClass(*info))
            return {};
        if (info->valueCoding)
            return decodedValueEntry(uid, entry, *info, shared);
    } else if (!m_decoded[uid]) {
        // A value entry (or an object that a delegate replaced with null).
        if (m_state[uid] == EntryState::Decoding) {
            failWithReason(QStringLiteral("The value in entry %1 contains itself.").arg(uid));
            return {};
        }
        // For an object replaced with null there is no stored value, so this gives an invalid
        // QVariant, which stands for null.
        return m_values.value(uid);
    }
    const ObjectPtr object = objectAt(uid);
    return object ? toVariant(object) : QVariant();
}

// Runs the value coding with the entry on the reading stack. An invalid result counts as a
// failure, because it could not be told from a null reference later.
QVariant KeyedUnarchiver::decodedValueEntry(quint64 uid, const EntryView &entry,
                                            const ClassInfo &info, bool shared)
{
    if (!haveRoomForEntry() || !chargeElements(1))
        return {};
    QVariant value;
    m_state[uid] = EntryState::Decoding; // marks a value that holds itself
    {
        EntryScope scope(m_stack, m_entryStack, entry, uid, m_depth);
        value = info.valueCoding->decode(*this);
    }
    if (!value.isValid() && !hasFailed())
        failWithReason(QStringLiteral("A value of type \u201c%1\u201d could not be decoded.")
                           .arg(info.names.first()));
    if (hasFailed())
        return {};
    // A value has no identity: every reference to the entry gets the same.
    // One that a single reference leads to is not kept: its holder may then
    // take it over without a copy. Reaching the entry again through another
    // reference (another writer's archive) decodes it again, paid from the
    // budget.
    if (!shared) {
        // Back to Untouched, or a second visit would look for a stored value and get nothing.
        m_state[uid] = EntryState::Untouched;
        return value;
    }
    m_state[uid] = EntryState::Decoded;
    m_values.insert(uid, value);
    return value;
}

// A missing key and a null reference both give null without an error. A value stored directly
// under the key, such as a string, is a type mismatch.
ObjectPtr KeyedUnarchiver::decodeObject(const QString &key)
{
    const quint64 value = lookup(key);
    if (value == NoObject)
        return nullptr;
    if (m_plist.kind(value) != propertylist::BinaryPropertyListIndex::Kind::UID) {
        typeMismatch(key, "an object reference");
        return nullptr;
    }
    return objectAt(m_plist.uid(value));
}

// The class is checked after decoding, on the object that came out, so a delegate's replacement is
// the one examined. Subclasses pass, and so does null.
ObjectPtr KeyedUnarchiver::decodeObjectOfClass(const Class &cls, const QString &key)
{
    ObjectPtr object = decodeObject(key);
    if (object && !object->isKindOf(cls)) {
        failWithReason(QStringLiteral("The object for the key \u201c%1\u201d is of the class "
                                      "\u201c%2\u201d, not \u201c%3\u201d.")
                           .arg(key, object->className(), cls.name()));
        return nullptr;
    }
    return object;
}

bool KeyedUnarchiver::decodeBool(const QString &key)
{
    return decodeBool(key, false);
}

// The fallback is for a missing key. A value of the wrong type fails the decoding and gives false,
// whatever the fallback is.
bool KeyedUnarchiver::decodeBool(const QString &key, bool fallback)
{
    const quint64 value = lookup(key);
    return value == NoObject ? fallback : boolValue(value, key);
}

bool KeyedUnarchiver::boolValue(quint64 value, const QString &key)
{
    using Kind = propertylist::BinaryPropertyListIndex::Kind;
    switch (m_plist.kind(value)) {
    case Kind::Boolean:
        return m_plist.boolean(value);
    case Kind::Integer: {
        qint64 number = 0;
        m_plist.integer(value, &number);
        return number != 0;
    }
    default:
        return typeMismatch(key, "a boolean");
    }
}

qint64 KeyedUnarchiver::decodeInt64(const QString &key)
{
    return decodeInt64(key, 0);
}

qint64 KeyedUnarchiver::decodeInt64(const QString &key, qint64 fallback)
{
    const quint64 value = lookup(key);
    return value == NoObject ? fallback : int64Value(value, key);
}

// Takes integers, booleans as 1 or 0, and finite reals, whose fraction is cut off: 2.9 gives 2 and
// -2.9 gives -2. Other kinds are mismatches, and numbers outside 64 bits have a reason of their
// own.
qint64 KeyedUnarchiver::int64Value(quint64 value, const QString &key)
{
    using Kind = propertylist::BinaryPropertyListIndex::Kind;
    switch (m_plist.kind(value)) {
    case Kind::Integer: {
        qint64 number = 0;
        if (m_plist.integer(value, &number))
            return number;
        break; // beyond qint64
    }
    case Kind::Boolean:
        return m_plist.boolean(value) ? 1 : 0;
    case Kind::Real: {
        const double d = m_plist.real(value);
        // Both bounds are 2 to the power 63. The lower one is itself a qint64, the upper one is
        // just past the largest, hence >= on one side and < on the other. Converting a real
        // outside them would be undefined.
        if (std::isfinite(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
            return qint64(d);
        break;
    }
    default:
        typeMismatch(key, "an integer");
        return 0;
    }
    failWithReason(
        QStringLiteral("The value for the key \u201c%1\u201d is too large for 64 bits.").arg(key));
    return 0;
}

// Reads the wide number and narrows it after a range check, so 2147483648 fails instead of turning
// negative.
qint32 KeyedUnarchiver::decodeInt32(const QString &key)
{
    const qint64 value = decodeInt64(key);
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
        failWithReason(
            QStringLiteral("The value for the key \u201c%1\u201d is too large for 32 bits.")
                .arg(key));
        return 0;
    }
    return qint32(value);
}

double KeyedUnarchiver::decodeDouble(const QString &key)
{
    return decodeDouble(key, 0.0);
}

double KeyedUnarchiver::decodeDouble(const QString &key, double fallback)
{
    const quint64 value = lookup(key);
    return value == NoObject ? fallback : doubleValue(value, key);
}

double KeyedUnarchiver::doubleValue(quint64 value, const QString &key)
{
    using Kind = propertylist::BinaryPropertyListIndex::Kind;
    switch (m_plist.kind(value)) {
    case Kind::Real:
        return m_plist.real(value);
    case Kind::Integer: {
        qint64 number = 0;
        // An integer that does not fit qint64 still leaves its bits in the number; read as
        // unsigned they give the real size. 2 to the power 63 thus comes out as about 9.22e18 and
        // not as a negative number.
        if (!m_plist.integer(value, &number))
            return double(quint64(number));
        return double(number);
    }
    default:
        typeMismatch(key, "a number");
        return 0.0;
    }
}

// Goes through double, so integers and reals are both accepted, and the result is rounded to the
// nearest float.
float KeyedUnarchiver::decodeFloat(const QString &key)
{
    return float(decodeDouble(key));
}

QString KeyedUnarchiver::decodeString(const QString &key)
{
    using Kind = propertylist::BinaryPropertyListIndex::Kind;
    const quint64 value = lookup(key);
    if (value == NoObject)
        return {};
    const Kind kind = m_plist.kind(value);
    if (kind == Kind::String || kind == Kind::WideString)
        return m_plist.string(value);
    // Another writer may keep a string as an entry of "$objects" and refer to it, so one such
    // reference is followed. Entry 0 is a null string and no error; a reference to anything else
    // falls through to the mismatch.
    if (kind == Kind::UID) {
        const quint64 uid = m_plist.uid(value);
        if (uid == 0)
            return {};
        if (uid < quint64(entryCount())) {
            const quint64 entry = m_entries[std::size_t(uid)];
            if (m_plist.kind(entry) == Kind::String || m_plist.kind(entry) == Kind::WideString)
                return m_plist.string(entry);
        }
    }
    typeMismatch(key, "a string");
    return {};
}

// Expects the data directly under the key. A null reference counts as absent and gives an empty
// array.
QByteArray KeyedUnarchiver::decodeBytes(const QString &key)
{
    const quint64 value = lookup(key);
    if (value == NoObject || isNullReference(value))
        return {};
    if (m_plist.kind(value) == propertylist::BinaryPropertyListIndex::Kind::Data)
        return m_plist.data(value);
    typeMismatch(key, "data");
    return {};
}

QDateTime KeyedUnarchiver::decodeDate(const QString &key)
{
    const quint64 value = lookup(key);
    if (value == NoObject || isNullReference(value))
        return {};
    if (m_plist.kind(value) == propertylist::BinaryPropertyListIndex::Kind::Date)
        return m_plist.date(value);
    typeMismatch(key, "a date");
    return {};
}

// Finds the list or map under a key and checks its kind. NoObject covers a missing key, a null
// reference and a mismatch; only the last sets the error. A set is accepted where an array is
// expected.
quint64 KeyedUnarchiver::containerUnder(const QString &key, bool dictionary, const char *expected)
{
    using Kind = propertylist::BinaryPropertyListIndex::Kind;
    const quint64 value = lookup(key);
    if (value == NoObject || isNullReference(value))
        return NoObject;
    const Kind kind = m_plist.kind(value);
    if (dictionary ? kind != Kind::Dictionary : (kind != Kind::Array && kind != Kind::Set)) {
        typeMismatch(key, expected);
        return NoObject;
    }
    return value;
}

QVariant KeyedUnarchiver::decodeContainer(const QString &key, bool dictionary, const char *expected)
{
    const quint64 value = containerUnder(key, dictionary, expected);
    if (value == NoObject)
        return {};
    return decodedElement(value, 0);
}

// A member that is no object becomes null instead of an error, so the others keep their positions:
// a reference, a string and a reference give a list of three with null in the middle. An index
// beyond the table still goes to objectAt, which fails.
ObjectPtr KeyedUnarchiver::memberObject(quint64 member)
{
    if (m_plist.kind(member) != propertylist::BinaryPropertyListIndex::Kind::UID)
        return nullptr;
    // A string or number that another writer keeps as an entry of its own
    // is no object either.
    const quint64 uid = m_plist.uid(member);
    if (uid < quint64(entryCount()) && !isDictionaryEntry(uid))
        return nullptr;
    return objectAt(uid);
}

// Builds the list straight from the references, without a QVariant for each element. The members
// are charged here, and each object decoded for the first time is charged again in objectAt.
QList<ObjectPtr> KeyedUnarchiver::decodeObjectArray(const QString &key)
{
    const quint64 array = containerUnder(key, false, "an array");
    if (array == NoObject)
        return {};
    const quint64 count = m_plist.count(array);
    if (!chargeElements(qint64(count)))
        return {};
    QList<ObjectPtr> objects;
    objects.reserve(qsizetype(count));
    for (quint64 i = 0; i < count; ++i) {
        objects.append(memberObject(m_plist.reference(array, i)));
        // Checked after each member, since a null object alone does not tell a null reference from
        // a failure. No partly filled list is returned.
        if (hasFailed())
            return {};
    }
    return objects;
}

QMap<QString, ObjectPtr> KeyedUnarchiver::decodeObjectDictionary(const QString &key)
{
    const quint64 dictionary = containerUnder(key, true, "a dictionary");
    if (dictionary == NoObject)
        return {};
    const quint64 count = m_plist.count(dictionary);
    if (!chargeElements(qint64(count)))
        return {};
    // Of equal keys the last wins, as in decodeDictionary.
    std::map<QString, ObjectPtr> objects;
    for (quint64 i = 0; i < count; ++i) {
        ObjectPtr object = memberObject(m_plist.reference(dictionary, count + i));
        if (hasFailed())
            return {};
        objects.insert_or_assign(objects.end(), keyText(m_plist.reference(dictionary, i)),
                                 std::move(object));
    }
    return QMap<QString, ObjectPtr>(std::move(objects));
}

// An invalid QVariant converts to an empty list, so a missing key, a null reference and a failure
// look alike here. A caller that must tell them apart asks containsValueForKey or hasFailed.
QVariantList KeyedUnarchiver::decodeArray(const QString &key)
{
    return decodeContainer(key, false, "an array").toList();
}

QVariantMap KeyedUnarchiver::decodeDictionary(const QString &key)
{
    return decodeContainer(key, true, "a dictionary").toMap();
}

QVariant KeyedUnarchiver::decodeValue(const QString &key)
{
    bool found = false;
    return decodeValue(key, &found);
}

// A key holding a null reference and a missing key both return an invalid QVariant; found is true
// for the first and false for the second. It speaks of the key alone, so it stays true when
// decoding the value fails.
QVariant KeyedUnarchiver::decodeValue(const QString &key, bool *found)
{
    const quint64 value = lookup(key);
    *found = value != NoObject;
    if (value == NoObject)
        return {};
    return decodedElement(value, 0);
}

} // namespace platform
