#pragma once

#include "Foundation/BinaryPropertyListIndex.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

class KeyedUnarchiver;
struct ValueCoding;

// Sees each object once it is decoded and may put another in its place: the
// replacement is what decodeObject gives from then on. References to the
// object that were resolved while it was being decoded (cycles) keep the
// original.
class KeyedUnarchiverDelegate
{
public:
    virtual ~KeyedUnarchiverDelegate() = default;
    virtual ObjectPtr didDecodeObject(KeyedUnarchiver &unarchiver, const ObjectPtr &object);
};

// Reads a keyed archive written by KeyedArchiver (KeyedArchiveFormat.md).
//
// Archives are outside input. The unarchiver makes objects only of the classes
// the caller allows (setAllowedClasses; a subclass of an allowed class is
// allowed), checks every reference and every value's type, and reports what
// is wrong through an Error (PlatformErrorDomain; CoderReadCorruptError for a
// malformed archive, CoderValueNotFoundError for a class that is unknown or not
// allowed, naming the class). After the first failure every decode call gives
// its empty value, so decoders need not check after each call; the top-level
// call gives null and error() says why.
//
// Each archived object is decoded once: a shared object, and an object reached
// again through a cycle, decode to one instance. The instance is made with
// Class::allocInstance() and registered before its initWithCoder runs. Each
// value entry, and each stored array and dictionary that several places of
// the archive refer to, is decoded once as well, however often it is
// reached (one that a single place holds is decoded where that place is
// read, each time it is read), and decoding spends a budget of elements
// (objects, values, members of arrays and dictionaries) proportional to the
// size of the archive: no archive makes the decoder build far more than it
// holds. An archive that would overspend it fails.
//
// Owning links: shared pointers never free a cycle of objects that own each
// other, and an archive can describe one (an object that lists itself among
// its children). A class that keeps strongly what it decodes claims it
// (claimOwnership) before keeping it; a claim that would close a cycle of
// owning links fails the archive. Back links, kept weakly, need no claim.
//
// Nothing escapes unarchivedObject but its error: a class that throws while
// decoding, or memory running out, fails the archive.
//
// An unarchiver serves one archive and one thread.
class KeyedUnarchiver
{
public:
    // Objects nested deeper than this (an object decoded while decoding
    // another, and so on) fail the archive rather than the stack. The
    // archiver refuses to write deeper graphs, so what it writes reads back
    // on a thread with room for it (a few kilobytes of stack per level).
    // Nesting that would leave less than a safe reserve of the decoding
    // thread's stack fails the archive too, at any depth.
    static constexpr int MaximumObjectDepth = 2500;
    // Decoding may build this many elements per byte of the archive (and a
    // small allowance for the smallest archives). An archive holds at least
    // one byte per element it stores, so the budget only ends archives that
    // would be built up from references to one stored part.
    static constexpr qint64 ElementsPerByte = 2;
    static constexpr qint64 MinimumElementBudget = 4096;

    // Reads the property list at once; a malformed one leaves the unarchiver
    // failed (see error()).
    explicit KeyedUnarchiver(const QByteArray &data);
    virtual ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver &) = delete;
    KeyedUnarchiver &operator=(const KeyedUnarchiver &) = delete;

    // Decodes the object under "root" of an archive, allowing the given
    // classes, and finishes decoding. Null and the error when it fails.
    static ObjectPtr unarchivedObject(const QByteArray &data, const QList<const Class *> &allowed,
                                      Error *error = nullptr);

    bool allowsKeyedCoding() const { return true; }

    // Classes whose instances (and whose subclasses' instances) may be made.
    void setAllowedClasses(const QList<const Class *> &classes);
    void addAllowedClass(const Class &cls);
    bool isAllowed(const Class &cls) const;

    // The class made for an archived class name, in place of the class of
    // that name; the allow-list still applies to it.
    void setClass(const Class &cls, const QString &archivedName);
    const Class *classForClassName(const QString &archivedName) const;

    // The class version recorded for an archived class name (the class of an
    // archived object or one of its superclasses), or -1 when the archive
    // holds no class of that name.
    int versionForClassName(const QString &archivedName) const;

    // Not owned; may be null.
    KeyedUnarchiverDelegate *delegate() const { return m_delegate; }
    void setDelegate(KeyedUnarchiverDelegate *delegate) { m_delegate = delegate; }

    // Reading the object being decoded (at the top level: the archive's
    // top-level keys). A missing key gives the empty value without failing;
    // a value of the wrong type fails the archive.
    bool containsValueForKey(const QString &key) const;
    ObjectPtr decodeObject(const QString &key);
    // The object, which must be of the class (or a subclass); anything else
    // fails the archive.
    ObjectPtr decodeObjectOfClass(const Class &cls, const QString &key);
    template <typename T> std::shared_ptr<T> decodeObjectOfClass(const QString &key)
    {
        return std::static_pointer_cast<T>(decodeObjectOfClass(T::staticClass(), key));
    }
    bool decodeBool(const QString &key);
    qint32 decodeInt32(const QString &key);
    qint64 decodeInt64(const QString &key);
    double decodeDouble(const QString &key);
    float decodeFloat(const QString &key);
    QString decodeString(const QString &key);
    QByteArray decodeBytes(const QString &key);
    QDateTime decodeDate(const QString &key);
    QVariantList decodeArray(const QString &key);
    QVariantMap decodeDictionary(const QString &key);
    // Whatever encodeValue wrote: objects as ObjectPtr, lists, maps, values.
    QVariant decodeValue(const QString &key);

    // One look-up where containsValueForKey and a decode call would take
    // two: the fallback for a missing key, the value as above otherwise.
    bool decodeBool(const QString &key, bool fallback);
    qint64 decodeInt64(const QString &key, qint64 fallback);
    double decodeDouble(const QString &key, double fallback);
    // decodeValue, and whether the key is there at all (*found).
    QVariant decodeValue(const QString &key, bool *found);

    // What encodeObjectArray and encodeObjectDictionary wrote, without a
    // QVariant per member: the members' objects, in order or by key. A
    // member that is no object (a number, a string, a null reference) reads
    // as null, and the caller decides whether that fails; a reference to a
    // value entry or to no entry at all fails the archive, as
    // decodeObject does. A value of another type than asked fails it too,
    // as in decodeArray and decodeDictionary.
    QList<ObjectPtr> decodeObjectArray(const QString &key);
    QMap<QString, ObjectPtr> decodeObjectDictionary(const QString &key);

    // The object being decoded will keep the object (decoded from this
    // archive) strongly. False, and the archive fails, when that would close
    // a cycle of owning links; the caller then keeps nothing. Null objects
    // and objects from elsewhere are always fine.
    bool claimOwnership(const ObjectPtr &object);
    // Claims every object inside the value (in lists and maps at any depth).
    bool claimOwnershipOfValue(const QVariant &value);

    // Whether decoding has given out the object (decoded from this archive)
    // more than once so far: through decodeObject, or inside decoded
    // values. A class that changes what it decodes in place keeps its own
    // copy of such an object; one given out once it may keep as it is (a
    // later holder then sees it as shared and copies).
    bool isSharedSoFar(const ObjectPtr &object) const;

    // Counts elements that the object being decoded builds beyond what the
    // decode calls give it (say, a table sized by a number in the archive)
    // against the archive's budget. False, and the archive fails, when the
    // budget is spent.
    bool chargeElements(qint64 count);
    // Elements built so far, and what the archive may build in all.
    qint64 decodedElementCount() const { return m_elementCount; }
    qint64 elementBudget() const { return m_elementBudget; }

    // Fails the archive (decodingFailedWithError): the first error is kept.
    void failWithError(const Error &error);
    // Fails with CoderReadCorruptError and the reason as failure reason.
    void failWithReason(const QString &reason);
    bool hasFailed() const { return !m_error.isNull(); }
    const Error &error() const { return m_error; }

    // Ends decoding. Subclasses run their finishing pass here and call this.
    virtual void finishDecoding();

protected:
    // Calls visit with every object this archive has made so far, decoded
    // whole or not. Objects a delegate put in their place are left out: they
    // are the delegate's, and may belong to a live model.
    void forEachObjectMade(const std::function<void(const ObjectPtr &)> &visit) const;

private:
    struct ClassInfo
    {
        QStringList names; // "$classes"
        QList<int> versions;
        const Class *cls = nullptr;               // resolved on first use
        const ValueCoding *valueCoding = nullptr; // for value entries
        bool resolved = false;
    };
    enum class EntryState : unsigned char { Untouched, Decoding, Decoded };
    // An array or dictionary of the property list that more than one
    // place refers to, decoded once.
    struct DecodedContainer
    {
        QVariant value;
        int height; // how deep values nest inside it
    };
    // The entry each object made from the archive came from (replacements
    // by the delegate too): open addressing in one array of slots, sized for
    // the archive's entries when it is loaded, so recording an object
    // allocates nothing.
    class ObjectEntries
    {
    public:
        void reserve(std::size_t count);
        bool isEmpty() const { return m_count == 0; }
        // Records the entry of the object, replacing any entry it had.
        void insert(const Object *object, quint64 entry);
        // The object's entry, or null when it is not from this archive.
        const quint64 *find(const Object *object) const;

    private:
        struct Slot
        {
            const Object *object = nullptr; // null: free
            quint64 entry = 0;
        };
        static std::size_t hash(const Object *object);
        void rehash(std::size_t capacity);
        std::vector<Slot> m_slots; // a power of two, at most half full
        std::size_t m_count = 0;
    };
    // No entry: decoding is at the top level.
    static constexpr quint64 NoEntry = ~quint64(0);

    // No property-list object (a missing key).
    static constexpr quint64 NoObject = ~quint64(0);

    // A dictionary of the property list (an entry of "$objects", or "$top")
    // being read; a key stored twice reads as its last value.
    struct EntryView
    {
        quint64 object = NoObject; // NoObject: no keys at all
        quint64 count = 0;
        // Where what its keys covered up starts in m_coveredPlaces while it
        // is being read; -1 before.
        qint64 keysAt = -1;
        // The number of its frame while it is being read (see framed); 0
        // before.
        quint64 frame = 0;
    };
    // Where a key's value is in the frame that noted the key last.
    struct KeyPlace
    {
        quint64 frame = 0; // 0: in none
        quint64 value = NoObject;
    };
    // A place that a frame covered up, given back when the frame ends.
    struct CoveredPlace
    {
        qint32 number;
        KeyPlace place;
    };

    bool load(const QByteArray &data);
    // The object of the top dictionary under the key, or NoObject.
    quint64 topLevelObject(const QString &key) const;
    qsizetype entryCount() const { return qsizetype(m_entries.size()); }
    bool isDictionaryEntry(quint64 index) const
    {
        return m_plist.kind(m_entries[std::size_t(index)]) ==
               propertylist::BinaryPropertyListIndex::Kind::Dictionary;
    }
    EntryView entryView(quint64 index) const;
    EntryView dictionaryView(quint64 object) const;
    const EntryView &current() const { return m_stack.back(); }
    // The number of a key's text among the keys of the archive, or -1 when
    // no dictionary read so far has it.
    qint32 keyNumber(const QString &key) const;
    // keyNumber for a key that the place of its address does not know.
    qint32 askKey(const QString &key) const;
    // The number of the key object (a string of the property list).
    qint32 keyNumberOfObject(quint64 object) const;
    // The object stored under the key in the dictionary, or NoObject.
    quint64 find(const EntryView &entry, const QString &key) const;
    // The entry with the places of its keys' values noted by key number
    // (a frame), for reading it; unframe lets them go when reading ends.
    // Frames nest: the innermost one answers from the places alone.
    EntryView framed(const EntryView &entry);
    void unframe(const EntryView &entry);
    class FrameScope
    {
    public:
        FrameScope(KeyedUnarchiver &unarchiver, const EntryView &entry)
            : m_unarchiver(unarchiver), m_entry(entry)
        {
        }
        ~FrameScope() { m_unarchiver.unframe(m_entry); }
        FrameScope(const FrameScope &) = delete;
        FrameScope &operator=(const FrameScope &) = delete;

    private:
        KeyedUnarchiver &m_unarchiver;
        EntryView m_entry;
    };
    quint64 lookup(const QString &key) const;
    bool typeMismatch(const QString &key, const char *expected);
    // The values of the property-list object under the key (not NoObject).
    bool boolValue(quint64 value, const QString &key);
    qint64 int64Value(quint64 value, const QString &key);
    double doubleValue(quint64 value, const QString &key);
    // The object under the key if it is an array (or set) or a dictionary
    // as asked; NoObject for a missing key or a null reference, and for
    // anything else with the archive failed.
    quint64 containerUnder(const QString &key, bool dictionary, const char *expected);
    // The object a member of an object array or dictionary refers to; null
    // for a member that is no reference.
    ObjectPtr memberObject(quint64 member);
    // The text of a key object (a string of the property list), made once.
    const QString &keyText(quint64 object) const;
    // Whether the object is a reference to entry 0 (no object).
    bool isNullReference(quint64 object) const;
    // Whether the entry is a dictionary (*entry is set) and fails the
    // archive when not.
    bool entryDictionary(quint64 index, const QString &what, EntryView *entry);
    ClassInfo *classInfoOf(const EntryView &entry, quint64 index);
    // Whether one more entry may be decoded inside the current one; fails
    // the archive when not.
    bool haveRoomForEntry();
    bool resolveClass(ClassInfo &info);
    ObjectPtr objectAt(quint64 index);
    ObjectPtr decodeInitialized(quint64 index, const EntryView &entry, const Class &cls);
    // The value of a property-list object: references resolved, arrays
    // and dictionaries built.
    QVariant decodedElement(quint64 object, int depth);
    // shared: whether the reference is one of several places that lead to
    // the entry.
    QVariant decodedReference(quint64 uid, bool shared);
    QVariant decodedValueEntry(quint64 uid, const EntryView &entry, const ClassInfo &info,
                               bool shared);
    QVariant decodedContainer(quint64 object, int depth);
    QVariant decodeContainer(const QString &key, bool dictionary, const char *expected);
    // Whether owned reaches target through owning links claimed so far.
    bool ownsTransitively(quint64 owned, quint64 target);
    void noteDecoded(quint64 index);

    // The property list, read in place; "$objects" as the object of each
    // entry.
    propertylist::BinaryPropertyListIndex m_plist;
    std::vector<quint64> m_entries;
    quint64 m_topDictionary = NoObject;
    // Keys by their text: the number of each key object of the list that
    // has been looked at (-1 before), and the texts met.
    mutable std::vector<qint32> m_keyNumbers;
    mutable QHash<QString, qint32> m_keyTexts;
    mutable std::vector<QString> m_keyTextOfNumber; // the texts of m_keyTexts by number
    // By key number: where the value is in the innermost frame that has
    // the key (m_keyPlaces), what frames covered up, and the frames open,
    // innermost last.
    mutable std::vector<KeyPlace> m_keyPlaces;
    std::vector<CoveredPlace> m_coveredPlaces;
    std::vector<quint64> m_openFrames;
    quint64 m_lastFrame = 0;
    // Keys asked for lately, by the address of their text: decoders ask for
    // the same few keys of every object.
    struct AskedKey
    {
        QString text; // a copy of its own
        qint32 number = -1;
        qsizetype known = -1; // texts known when a missing key was asked for
    };
    mutable std::vector<AskedKey> m_askedKeys;
    mutable std::size_t m_askedKeyCount = 0;
    // What the slot of a key says, kept with the key's address: keyNumber
    // answers from it alone while nothing has changed.
    struct KeyAddress
    {
        const char16_t *units = nullptr;
        const char16_t *text = nullptr; // the slot's own copy of the text
        qsizetype size = -1;
        qint32 number = -1;
        qsizetype known = -1; // for a missing key: the texts known then
    };
    mutable std::vector<KeyAddress> m_keyAddresses;
    std::vector<EntryView> m_stack;    // dictionaries being read; $top first
    std::vector<quint64> m_entryStack; // their entries; NoEntry for $top
    std::vector<ObjectPtr> m_decoded;
    std::vector<EntryState> m_state;
    QHash<quint64, QVariant> m_values;             // value entries, decoded
    QHash<quint64, DecodedContainer> m_containers; // shared ones, by object
    int m_deepest = 0; // the deepest value nesting met in the container being decoded
    qint64 m_elementCount = 0;
    qint64 m_elementBudget = MinimumElementBudget;
    // Owning links claimed: entry -> entries it owns. An entry is closed when
    // it is decoded and everything it owns is closed: nothing it reaches
    // through owning links can still change, so no cycle can run through it.
    ObjectEntries m_entryOf;
    std::vector<ObjectPtr> m_replaced; // originals that a delegate replaced
    struct OwnedLink
    {
        quint64 owned;
        quint64 next; // the owner's next link, or NoLink
    };
    static constexpr quint64 NoLink = ~quint64(0);
    std::vector<quint64> m_ownedHead; // per entry: its last link, or NoLink
    std::vector<OwnedLink> m_ownedLinks;
    std::vector<bool> m_closed;
    std::vector<std::uint8_t> m_handedOut; // per entry, up to 2
    // Scratch lists of claimOwnershipOfValue, kept between calls.
    std::vector<const void *> m_claimSeen;
    std::vector<const QVariant *> m_claimPending;
    std::vector<quint32> m_visited; // marks of the last ownership search
    quint32 m_visitMark = 0;
    qint64 m_searchSteps = 0;
    mutable QHash<QString, int> m_versions; // versionForClassName, filled on first use
    mutable bool m_versionsRead = false;
    std::deque<ClassInfo> m_classInfos; // each class description read
    std::vector<qint32> m_classInfoAt;  // per entry: its description's, or -1
    QHash<QString, const Class *> m_substitutions;
    QSet<const Class *> m_allowed;
    KeyedUnarchiverDelegate *m_delegate = nullptr;
    Error m_error;
    int m_depth = 0;
    bool m_finished = false;
};

} // namespace platform
