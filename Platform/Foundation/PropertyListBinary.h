#pragma once

#include "ContainerIdentityTable.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <utility>
#include <vector>

// The "bplist00" reader and writer behind PropertyList (not a public interface).
namespace platform::propertylist {

// A null QVariant and a reason when the bytes are not a sound binary list.
QVariant readBinary(const QByteArray &data, QString *reason);
// Empty data and a reason when the value holds something a list cannot hold.
QByteArray writeBinary(const QVariant &value, QString *reason);

// A dictionary as key-value pairs in the order written (keys unique).
using Pairs = std::vector<std::pair<QString, QVariant>>;

// One entry of an archive's object list: its pairs, entry.count of them
// from pairs[entry.first] on.
struct ArchiveEntry
{
    std::size_t first = 0;
    std::size_t count = 0;
};

// One key-value pair of an archive entry as the keyed archiver hands it to
// the writer: the key by its number in ArchiveEntries::keys, the value by
// its kind, numbers and references in place and other values by where a
// table of ArchiveEntries holds them. No QVariant is made for a pair.
struct ArchivedPair
{
    enum Kind : quint32 {
        Uid,           // payload: the UID
        Integer,       // payload: the qint64
        Real,          // payload: the bits of the double
        Boolean,       // payload: 0 or 1
        String,        // payload: index in strings
        Bytes,         // payload: index in bytes
        Variant,       // payload: index in variants (any property-list value)
        UidArray,      // payload: position in references of the count, then the UIDs
        UidDictionary, // payload: position in references of the count, then key number and
                       // UID of each member, in key order
    };
    quint32 key = 0;
    Kind kind = Uid;
    quint64 payload = 0;
};

// The pairs of one entry of a keyed archive, stored elsewhere.
struct ArchivedEntry
{
    const ArchivedPair *pairs = nullptr;
    std::size_t count = 0;
};

// The entries of a keyed archive: entry n (n >= 1) is the dictionary of
// entries[n]'s pairs; top holds the pairs of "$top".
struct ArchiveEntries
{
    std::vector<QString> keys; // by key number; each text once
    std::vector<QString> strings;
    std::vector<QByteArray> bytes;
    std::vector<QVariant> variants;
    std::vector<quint64> references;
    // The pairs of all entries, each entry's together, in blocks of room
    // reserved once: nothing is copied or moves as the archive grows, and
    // the blocks are small enough for the allocator to reuse.
    std::vector<std::vector<ArchivedPair>> pairBlocks;
    std::size_t pairCount = 0;
    std::vector<ArchivedEntry> entries;
    std::vector<ArchivedPair> top;
};

// What the archiver knows of the values of an archive's entries. The counts
// are of the arrays and dictionaries among them (nested ones too) and their
// elements: the writer reserves its room from them once, and a count that is
// off costs time, never correctness.
//
// When shared is set, it holds (by the identity of their data, see
// ContainerIdentityTable) every non-empty array and dictionary that the
// values reach in more than one place; the writer then remembers only those
// to write them once, and writes every other one where it meets it. Without
// it, the writer remembers every container it writes.
struct ArchiveValueCounts
{
    std::size_t containers = 0;
    std::size_t elements = 0;
    ContainerIdentityTable<bool> *shared = nullptr;
};

// Writes the dictionary topLevel plus two entries: topKey -> archive.top and
// listKey -> [first, entry 1, entry 2, ...] (entry 0 is not used), each entry
// a dictionary of its pairs. Lets the keyed archiver hand over its object
// table without building a QVariant for each entry or value.
QByteArray writeBinaryArchive(const QVariantMap &topLevel, const QString &topKey,
                              const QString &listKey, const QVariant &first,
                              const ArchiveEntries &archive, QString *reason,
                              const ArchiveValueCounts &counts = {});

// A keyed archive as the unarchiver reads it: the top-level dictionary
// without its object list, and the list's elements, each dictionary among
// them as its pairs in the order stored (no map per entry).
struct ReadArchive
{
    QVariantMap topLevel;
    std::vector<QVariant> elements;    // invalid where the element is a dictionary
    std::vector<ArchiveEntry> entries; // the pairs of each dictionary element
    std::vector<bool> isDictionary;
    Pairs pairs;
};

// Reads a binary list whose top is a dictionary with an array under listKey
// into *archive. A list of another shape is read whole into *plain instead
// (archive stays empty). False and a reason when the bytes are not a sound
// binary list; what is checked is what readBinary checks.
bool readBinaryArchive(const QByteArray &data, const QString &listKey, ReadArchive *archive,
                       QVariant *plain, QString *reason);

// Seconds between 1970-01-01 and 2001-01-01 (UTC), the reference date of
// binary dates.
constexpr qint64 ReferenceDateOffsetSeconds = 978307200;

// The binary format's fixed parts: "bplist00" in front, the trailer at the end.
constexpr quint64 HeaderSize = 8;
constexpr quint64 TrailerSize = 32;

} // namespace platform::propertylist
