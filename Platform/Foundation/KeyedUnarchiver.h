#pragma once

#include "Foundation/ContainerIdentityTable.h"
#include "Foundation/PropertyListBinary.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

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

    // The object being decoded will keep the object (decoded from this
    // archive) strongly. False, and the archive fails, when that would close
    // a cycle of owning links; the caller then keeps nothing. Null objects
    // and objects from elsewhere are always fine.
    bool claimOwnership(const ObjectPtr &object);
    // Claims every object inside the value (in lists and maps at any depth).
    bool claimOwnershipOfValue(const QVariant &value);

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
    // The data of a stored array or dictionary and its size: the property
    // list reader shares a container referenced from several places, so the
    // data identifies the stored container (and stays alive with the entries).
    using ContainerKey = std::pair<const void *, qsizetype>;
    struct DecodedContainer
    {
        QVariant value; // the stored container itself when nothing in it changed
        int height;     // how deep values nest inside it
        bool changed;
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

    // The pairs of a dictionary of the archive (an entry of "$objects", or
    // "$top"); a key stored twice reads as its last value.
    struct EntryView
    {
        const std::pair<QString, QVariant> *pairs = nullptr;
        std::size_t count = 0;
        const QVariant *find(const QString &key) const;
        const QVariant *find(const QString &key, const QVariant *missing) const;
    };
    // Dictionaries with more pairs than this are sorted by key when loaded
    // and searched by halves; smaller ones are searched in place.
    static constexpr std::size_t SortedEntrySize = 12;

    bool load(const QByteArray &data);
    // Fills the entries from a list read whole (an XML archive, or one
    // that is not laid out as an archive); false when it is no archive.
    bool loadFromValue(const QVariant &archive);
    void sortLargeEntries();
    qsizetype entryCount() const { return qsizetype(m_archive.elements.size()); }
    EntryView entryView(quint64 index) const;
    const EntryView &current() const;
    const QVariant *lookup(const QString &key) const;
    bool typeMismatch(const QString &key, const char *expected);
    // The value under key when it is stored inline with that type; a null
    // reference or a missing key gives an invalid QVariant, any other value a
    // type mismatch.
    QVariant decodeInline(const QString &key, QMetaType::Type type, const char *expected);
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
    // *changed tells whether the decoded value differs from the stored one.
    QVariant decodedElement(const QVariant &element, int depth, bool *changed);
    QVariant decodedReference(quint64 uid);
    QVariant decodedValueEntry(quint64 uid, const EntryView &entry, const ClassInfo &info);
    QVariant decodedContainer(const QVariant &container, int depth, bool *changed);
    QVariant decodeContainer(const QString &key, QMetaType::Type type, const char *expected);
    // Whether owned reaches target through owning links claimed so far.
    bool ownsTransitively(quint64 owned, quint64 target);
    void noteDecoded(quint64 index);

    // "$objects": each dictionary as pairs, anything else as a value.
    propertylist::ReadArchive m_archive;
    propertylist::Pairs m_top;
    std::vector<EntryView> m_stack;    // dictionaries being read; $top first
    std::vector<quint64> m_entryStack; // their entries; NoEntry for $top
    std::vector<ObjectPtr> m_decoded;
    std::vector<EntryState> m_state;
    QHash<quint64, QVariant> m_values; // value entries, decoded
    propertylist::ContainerIdentityTable<DecodedContainer> m_containers;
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
    // Scratch lists of claimOwnershipOfValue, kept between calls.
    std::vector<const void *> m_claimSeen;
    std::vector<const QVariant *> m_claimPending;
    std::vector<quint32> m_visited; // marks of the last ownership search
    quint32 m_visitMark = 0;
    qint64 m_searchSteps = 0;
    mutable QHash<QString, int> m_versions; // versionForClassName, filled on first use
    mutable bool m_versionsRead = false;
    QHash<quint64, ClassInfo> m_classInfos;
    QHash<QString, const Class *> m_substitutions;
    QSet<const Class *> m_allowed;
    KeyedUnarchiverDelegate *m_delegate = nullptr;
    Error m_error;
    int m_depth = 0;
    bool m_finished = false;
};

} // namespace platform
