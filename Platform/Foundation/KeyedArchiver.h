#pragma once

#include "Foundation/ContainerIdentityTable.h"
#include "Foundation/IntegerKeyTable.h"
#include "Foundation/PropertyList.h"
#include "Foundation/PropertyListBinary.h"
#include "Runtime/Object.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>
#include <vector>

namespace platform {

class KeyedArchiver;
struct ValueCoding;

// Names of the keyed-archive layout (see KeyedArchiveFormat.md).
extern const QString KeyedArchiveRootObjectKey; // "root"

// Sees each object before it is encoded and may put another in its place
// (the replacement is encoded, and every later reference to the original
// points to it).
class KeyedArchiverDelegate
{
public:
    virtual ~KeyedArchiverDelegate() = default;
    virtual ObjectPtr willEncodeObject(KeyedArchiver &archiver, const ObjectPtr &object);
};

// Writes an object graph as a keyed archive: a binary property list whose
// layout KeyedArchiveFormat.md describes. Each object is encoded once; later
// references to it (shared objects, cycles) point to that one entry.
//
// Use: make an archiver, encode the top-level values (usually one object under
// KeyedArchiveRootObjectKey), then take encodedData(). Inside
// encodeWithCoder the encode calls write into the object being encoded. An
// archiver serves one archive and one thread.
//
// Encoding an object whose class does not implement Coding is a programming
// error: it throws InvalidArgumentException; so does a graph in which objects
// nest deeper than KeyedUnarchiver::MaximumObjectDepth (an object encoded
// while encoding another, and so on), which could not be read back.
class KeyedArchiver
{
public:
    // Lists and maps nest at most this deep inside one encoded value; the
    // property-list reader accepts a little more.
    static constexpr int MaximumValueDepth = 400;

    KeyedArchiver();
    virtual ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver &) = delete;
    KeyedArchiver &operator=(const KeyedArchiver &) = delete;

    // The archive of one root object under "root".
    static QByteArray archivedData(const ObjectPtr &root);

    bool allowsKeyedCoding() const { return true; }

    void encodeObject(const ObjectPtr &object, const QString &key);
    void encodeBool(bool value, const QString &key);
    void encodeInt32(qint32 value, const QString &key);
    void encodeInt64(qint64 value, const QString &key);
    void encodeDouble(double value, const QString &key);
    void encodeFloat(float value, const QString &key);
    void encodeString(const QString &value, const QString &key);
    void encodeBytes(const QByteArray &value, const QString &key);
    void encodeDate(const QDateTime &value, const QString &key);
    // Lists and maps whose elements are objects (ObjectPtr), property-list
    // values, registered value types (ValueCoding) or further lists and maps.
    void encodeArray(const QVariantList &value, const QString &key);
    void encodeDictionary(const QVariantMap &value, const QString &key);
    // A list of objects (shared pointers to Object or a subclass; null ones
    // are null references) and a map from strings to objects: written as
    // encodeArray and encodeDictionary write lists and maps of ObjectPtr
    // values, without building those values first.
    template <typename List> void encodeObjectArray(const List &objects, const QString &key)
    {
        checkOpen();
        // The count, then each reference; objects encoded meanwhile add
        // their own references after these.
        const std::size_t start = beginReferences(std::size_t(objects.size()), 1);
        std::size_t at = start + 1;
        const auto end = objects.cend();
        for (auto it = objects.cbegin(); it != end; ++it) {
            // The next object and its place in the table of objects met are
            // fetched while this one is encoded (a large document's objects
            // and table do not stay in the cache).
            if (auto next = std::next(it); next != end)
                prefetchReference(next->get());
            const quint64 entry = referenceTo(*it);
            m_archive.references[at++] = entry;
        }
        putReferences(propertylist::ArchivedPair::UidArray, start, key);
    }
    template <typename Map> void encodeObjectDictionary(const Map &objects, const QString &key)
    {
        checkOpen();
        // The count, then the key number and reference of each member.
        const std::size_t start = beginReferences(std::size_t(objects.size()), 2);
        std::size_t at = start + 1;
        for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
            m_archive.references[at] = keyNumber(it.key());
            const quint64 entry = referenceTo(it.value());
            m_archive.references[at + 1] = entry;
            at += 2;
        }
        putReferences(propertylist::ArchivedPair::UidDictionary, start, key);
    }
    // Any of the above, chosen by the QVariant's type. An invalid QVariant
    // writes a null reference. A type with no coding throws
    // InvalidArgumentException.
    void encodeValue(const QVariant &value, const QString &key);
    // A value of a type with a registered ValueCoding, written as
    // encodeValue writes it, without copying it into a QVariant first.
    template <typename T> void encodeValueOf(const T &value, const QString &key)
    {
        encodeValueData(QMetaType::fromType<T>(), &value, key);
    }
    void encodeValueData(QMetaType type, const void *value, const QString &key);

    // The name written for a class (and looked up by the unarchiver) in place
    // of its registered name; an empty name removes the substitution.
    void setClassName(const QString &archivedName, const Class &cls);
    QString classNameForClass(const Class &cls) const;

    // Not owned; may be null.
    KeyedArchiverDelegate *delegate() const { return m_delegate; }
    void setDelegate(KeyedArchiverDelegate *delegate) { m_delegate = delegate; }

    // Completes the archive; further encoding is an error (throws
    // InternalInconsistencyException). Subclasses that keep state for the
    // length of the encoding release it here, after calling this.
    virtual void finishEncoding();
    // The archive; finishes encoding first when that has not been done.
    QByteArray encodedData();

private:
    using Pair = propertylist::ArchivedPair;
    void checkOpen() const;
    std::vector<Pair> &current();
    // The number of a key's text (one per text); the few keys met most are
    // found by the address of their data.
    quint32 keyNumber(const QString &key);
    // Sets a key of the entry being filled (a key set twice keeps the last value).
    void put(const QString &key, Pair::Kind kind, quint64 payload);
    void putStored(quint32 key, Pair::Kind kind, quint64 payload); // key already escaped
    void putVariant(const QString &key, QVariant value);
    // Room in the reference table for a count of members and their items
    // (the count is filled in); gives where it starts.
    std::size_t beginReferences(std::size_t count, std::size_t itemsPerMember);
    // A list or map of references, counted as encodedContainer counts one.
    void putReferences(Pair::Kind kind, std::size_t start, const QString &key);
    static QString escapedKey(const QString &key);
    quint64 referenceTo(const ObjectPtr &object);
    void prefetchReference(const Object *object)
    {
        if (object) {
            __builtin_prefetch(object);
            m_entries.prefetch(quint64(quintptr(object)));
        }
    }
    quint64 classEntry(const Class &cls);
    quint64 classEntryNamed(const QString &name, int version);
    quint64 beginEntry();
    // Stores the pairs of a finished entry with the others and gives where.
    propertylist::ArchivedEntry storePairs(const Pair *pairs, std::size_t count);
    // An entry written whole at once (class descriptions).
    void setClassDescription(quint64 entry, const QString &name, const QVariantList &names,
                             const QVariantList &versions);
    // An entry filled by encode calls: its class first, then what they put
    // until closeEntry (which drops it when the encoding threw).
    void openEntry(quint64 entry, quint64 cls);
    void closeEntry(bool keep);
    // The archived form of a value when *changed is set; otherwise the value
    // is written as it is (a list or map whose elements all stay as they are
    // keeps sharing its data) and what is returned is empty.
    QVariant encodedElement(const QVariant &value, int depth, bool *changed);
    QVariant encodedContainer(const QVariant &value, int depth, bool *changed);
    // The entry of a value that a ValueCoding writes with encode().
    template <typename Encode> quint64 valueEntry(const ValueCoding &coding, const Encode &encode);

    // Entries of "$objects": objects, class descriptions and values, and
    // what their pairs hold. Entry 0 stands for the "$null" string. An entry
    // being filled collects its pairs in the scratch list of its nesting
    // depth, reused from one object to the next, and stores them with the
    // others when it is done.
    propertylist::ArchiveEntries m_archive;
    std::vector<std::vector<Pair>> m_scratch;
    std::vector<qsizetype> m_stack; // entries being filled; -1 is $top
    // Per scratch list: a bit for each key it holds, by key number; a key
    // whose bit is clear is not there, and goes in without a search.
    std::vector<quint64> m_keyBits;
    // Keys by their text, and a small cache by the address of their data
    // (only addresses that cannot come back with another text: static
    // strings and the data of the keys kept in m_archive.keys).
    QHash<QString, quint32> m_keyNumbers;
    struct RecentKey
    {
        const QChar *data = nullptr;
        qsizetype size = -1;
        quint32 number = 0;
    };
    static constexpr std::size_t RecentKeyCount = 256;
    RecentKey m_recentKeys[RecentKeyCount];
    // Objects met, by address: their entry (0 for one replaced by null).
    propertylist::AddressKeyTable m_entries;
    std::vector<ObjectPtr>
        m_keepAlive; // objects encoded, kept until the end so addresses stay unique
    QHash<const Class *, quint64> m_classEntries;
    QHash<const Class *, QString> m_classNames;
    QHash<QString, quint64> m_valueClassEntries;
    // Lists and maps already encoded, by their data and size: a container
    // that a value holds in several places (Qt's containers share data when
    // copied) is encoded once, and the property-list writer stores it once.
    // The record keeps the source alive, so its data cannot be reused by
    // another container before the archive is finished.
    struct EncodedContainer
    {
        QVariant source;
        QVariant encoded; // empty when nothing in it changed (the source is written)
        int height;       // how deep lists and maps nest inside it
        bool changed;
    };
    propertylist::ContainerIdentityTable<EncodedContainer> m_containers;
    // The encoded lists and maps met more than once (by the identity of
    // their data), so the writer remembers only these.
    propertylist::ContainerIdentityTable<bool> m_sharedContainers;
    propertylist::ArchiveValueCounts m_valueCounts; // of the lists and maps encoded
    int m_deepest = 0;      // the deepest nesting met in the container being encoded
    int m_valueNesting = 0; // value codings encoding now
    KeyedArchiverDelegate *m_delegate = nullptr;
    bool m_finished = false;
    QByteArray m_data;
};

} // namespace platform
