#include "KeyedUnarchiver.h"

#include "ChangedContainerCopy.h"
#include "Coding.h"
#include "Foundation/PropertyList.h"
#include "KeyedArchiver.h"
#include "KeyedArchiverKeys.h"
#include "Runtime/Exception.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace platform {

using namespace keyedarchive;
using propertylist::ChangedContainerCopy;

namespace {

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

const QVariantMap *asMap(const QVariant &value)
{
    return typeOf(value) == QMetaType::QVariantMap
               ? static_cast<const QVariantMap *>(value.constData())
               : nullptr;
}

bool isUID(const QVariant &value, quint64 *uid)
{
    if (typeOf(value) != qMetaTypeId<PropertyListUID>())
        return false;
    *uid = static_cast<const PropertyListUID *>(value.constData())->value;
    return true;
}

bool isInteger(const QVariant &value)
{
    const int type = typeOf(value);
    return type == QMetaType::LongLong || type == QMetaType::ULongLong || type == QMetaType::Int ||
           type == QMetaType::UInt;
}

// Restores the unarchiver's reading position however the decoding of one
// entry ends, exceptions included.
template <typename EntryView> class EntryScope
{
public:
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
    if (!stackEnd)
        return SIZE_MAX;
    const char *here = static_cast<const char *>(__builtin_frame_address(0));
    return here > stackEnd ? std::size_t(here - stackEnd) : 0;
}

} // namespace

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

void KeyedUnarchiver::ObjectEntries::insert(const Object *object, quint64 entry)
{
    if (2 * (m_count + 1) > m_slots.size())
        rehash(m_slots.empty() ? 16 : 2 * m_slots.size());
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

void KeyedUnarchiver::ObjectEntries::rehash(std::size_t capacity)
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(capacity, Slot{});
    const std::size_t mask = capacity - 1;
    for (const Slot &slot : old) {
        if (!slot.object)
            continue;
        std::size_t i = hash(slot.object) & mask;
        while (m_slots[i].object)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

ObjectPtr KeyedUnarchiverDelegate::didDecodeObject(KeyedUnarchiver &, const ObjectPtr &object)
{
    return object;
}

KeyedUnarchiver::KeyedUnarchiver(const QByteArray &data)
{
    m_stack.push_back({});
    m_entryStack.push_back(NoEntry);
    m_elementBudget = std::max(MinimumElementBudget, ElementsPerByte * qint64(data.size()));
    try {
        load(data);
    } catch (const std::bad_alloc &) {
        failWithReason(QStringLiteral("There is not enough memory to read the archive."));
    }
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

bool KeyedUnarchiver::load(const QByteArray &data)
{
    QVariant plain;
    Error readError;
    bool read;
    if (data.startsWith("bplist")) {
        // Entries are read as pairs, without a map each.
        QString reason;
        read = propertylist::readBinaryArchive(data, ObjectsKey, &m_archive, &plain, &reason);
        if (!read)
            readError = Error(PlatformErrorDomain, PropertyListReadCorruptError,
                              {{LocalizedDescriptionKey,
                                QStringLiteral("The data couldn\u2019t be read because it "
                                               "isn\u2019t in the correct format.")},
                               {LocalizedFailureReasonKey, reason}});
    } else {
        plain = PropertyList::read(data, nullptr, &readError);
        read = plain.isValid();
    }
    if (!read) {
        failWithError(Error(PlatformErrorDomain, CoderReadCorruptError,
                            {{LocalizedDescriptionKey,
                              QStringLiteral("The data couldn\u2019t be read because it isn\u2019t "
                                             "in the correct format.")},
                             {LocalizedFailureReasonKey, readError.localizedFailureReason()},
                             {UnderlyingErrorKey, QVariant::fromValue(readError)}}));
        return false;
    }
    if (plain.isValid() && !loadFromValue(plain))
        return false;
    const QVariantMap &top = m_archive.topLevel;
    const QVariant version = top.value(VersionKey);
    if (!isInteger(version) || version.toLongLong() != ArchiveVersion) {
        failWithReason(
            QStringLiteral("The archive version is missing or not %1.").arg(ArchiveVersion));
        return false;
    }
    if (typeOf(top.value(ArchiverKey)) != QMetaType::QString) {
        failWithReason(QStringLiteral("The archive does not name its archiver."));
        return false;
    }
    const QVariant topKeys = top.value(TopKey);
    if (!plain.isValid() && !asMap(topKeys)) {
        failWithReason(QStringLiteral("The archive has no object table or no top-level keys."));
        return false;
    }
    const QVariantMap &topMap = *asMap(topKeys);
    m_top.reserve(std::size_t(topMap.size()));
    for (auto it = topMap.cbegin(); it != topMap.cend(); ++it)
        m_top.emplace_back(it.key(), it.value());
    m_stack.front() = {m_top.data(), m_top.size()};
    sortLargeEntries();
    const std::size_t count = m_archive.elements.size();
    m_decoded.resize(count);
    m_state.assign(count, EntryState::Untouched);
    m_closed.assign(count, false);
    m_ownedHead.assign(count, NoLink);
    return true;
}

bool KeyedUnarchiver::loadFromValue(const QVariant &archive)
{
    m_archive = propertylist::ReadArchive();
    const QVariantMap *top = asMap(archive);
    if (!top) {
        failWithReason(QStringLiteral("The archive is not a dictionary."));
        return false;
    }
    const QVariant objects = top->value(ObjectsKey);
    m_archive.topLevel = *top;
    m_archive.topLevel.remove(ObjectsKey);
    const QVariant version = top->value(VersionKey);
    if (!isInteger(version) || version.toLongLong() != ArchiveVersion ||
        typeOf(top->value(ArchiverKey)) != QMetaType::QString)
        return true; // load() says which
    if (typeOf(objects) != QMetaType::QVariantList || !asMap(top->value(TopKey))) {
        failWithReason(QStringLiteral("The archive has no object table or no top-level keys."));
        return false;
    }
    const QVariantList list = objects.toList();
    const std::size_t count = std::size_t(list.size());
    m_archive.elements.resize(count);
    m_archive.entries.resize(count);
    m_archive.isDictionary.assign(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        const QVariant &element = list.at(qsizetype(i));
        const QVariantMap *map = asMap(element);
        if (!map) {
            m_archive.elements[i] = element;
            continue;
        }
        m_archive.entries[i] = {m_archive.pairs.size(), std::size_t(map->size())};
        for (auto it = map->cbegin(); it != map->cend(); ++it)
            m_archive.pairs.emplace_back(it.key(), it.value());
        m_archive.isDictionary[i] = true;
    }
    return true;
}

void KeyedUnarchiver::sortLargeEntries()
{
    auto byKey = [](const std::pair<QString, QVariant> &a, const std::pair<QString, QVariant> &b) {
        return a.first < b.first;
    };
    // Stable, so the last of equal keys stays last.
    for (std::size_t i = 0; i < m_archive.entries.size(); ++i) {
        const propertylist::ArchiveEntry &entry = m_archive.entries[i];
        if (m_archive.isDictionary[i] && entry.count > SortedEntrySize) {
            auto first = m_archive.pairs.begin() + std::ptrdiff_t(entry.first);
            std::stable_sort(first, first + std::ptrdiff_t(entry.count), byKey);
        }
    }
    if (m_top.size() > SortedEntrySize)
        std::stable_sort(m_top.begin(), m_top.end(), byKey);
}

const QVariant *KeyedUnarchiver::EntryView::find(const QString &key) const
{
    if (count > SortedEntrySize) {
        const auto *end = pairs + count;
        const auto *after = std::upper_bound(
            pairs, end, key, [](const QString &k, const std::pair<QString, QVariant> &pair) {
                return k < pair.first;
            });
        if (after == pairs || !sameKey((after - 1)->first, key))
            return nullptr;
        return &(after - 1)->second;
    }
    // From the back: of equal keys (a foreign or damaged archive) the last wins.
    for (std::size_t i = count; i > 0; --i) {
        if (sameKey(pairs[i - 1].first, key))
            return &pairs[i - 1].second;
    }
    return nullptr;
}

const QVariant *KeyedUnarchiver::EntryView::find(const QString &key, const QVariant *missing) const
{
    const QVariant *value = find(key);
    return value ? value : missing;
}

KeyedUnarchiver::EntryView KeyedUnarchiver::entryView(quint64 index) const
{
    const propertylist::ArchiveEntry &entry = m_archive.entries[std::size_t(index)];
    return {m_archive.pairs.data() + entry.first, entry.count};
}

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
        if (!unarchiver.hasFailed() && !unarchiver.containsValueForKey(KeyedArchiveRootObjectKey))
            unarchiver.failWithError(
                Error::withDescription(PlatformErrorDomain, CoderValueNotFoundError,
                                       QStringLiteral("The archive holds no root object.")));
        ObjectPtr root = unarchiver.decodeObject(KeyedArchiveRootObjectKey);
        if (!root && !unarchiver.hasFailed())
            unarchiver.failWithError(
                Error::withDescription(PlatformErrorDomain, CoderValueNotFoundError,
                                       QStringLiteral("The archive\u2019s root object is null.")));
        unarchiver.finishDecoding();
        if (!unarchiver.hasFailed())
            return root;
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

bool KeyedUnarchiver::isAllowed(const Class &cls) const
{
    for (const Class *c = &cls; c; c = c->superclass()) {
        if (m_allowed.contains(c))
            return true;
    }
    return false;
}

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

int KeyedUnarchiver::versionForClassName(const QString &archivedName) const
{
    // Read once: objects ask for their versions while decoding, and the
    // object table can be long.
    if (!m_versionsRead) {
        m_versionsRead = true;
        const QVariant none;
        for (qsizetype index = 0; index < entryCount(); ++index) {
            if (!m_archive.isDictionary[std::size_t(index)])
                continue;
            const EntryView entry = entryView(quint64(index));
            if (!entry.find(ClassNameKey))
                continue;
            const QVariantList names = entry.find(ClassesKey, &none)->toList();
            const QVariantList versions = entry.find(ClassVersionsKey, &none)->toList();
            for (qsizetype i = 0; i < names.size() && i < versions.size(); ++i) {
                if (typeOf(names.at(i)) != QMetaType::QString || !isInteger(versions.at(i)))
                    continue;
                // The first class description that names the class wins.
                const QString name = names.at(i).toString();
                if (!m_versions.contains(name))
                    m_versions.insert(name, int(qBound(qint64(std::numeric_limits<int>::min()),
                                                       versions.at(i).toLongLong(),
                                                       qint64(std::numeric_limits<int>::max()))));
            }
        }
    }
    return m_versions.value(archivedName, -1);
}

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

void KeyedUnarchiver::finishDecoding()
{
    m_finished = true;
}

const KeyedUnarchiver::EntryView &KeyedUnarchiver::current() const
{
    return m_stack.back();
}

const QVariant *KeyedUnarchiver::lookup(const QString &key) const
{
    if (hasFailed() || m_finished)
        return nullptr;
    if (needsEscape(key)) [[unlikely]]
        return current().find(escapedKey(key));
    return current().find(key);
}

bool KeyedUnarchiver::containsValueForKey(const QString &key) const
{
    return lookup(key) != nullptr;
}

bool KeyedUnarchiver::typeMismatch(const QString &key, const char *expected)
{
    failWithReason(QStringLiteral("The value for the key \u201c%1\u201d is not %2.")
                       .arg(key, QLatin1String(expected)));
    return false;
}

bool KeyedUnarchiver::entryDictionary(quint64 index, const QString &what, EntryView *entry)
{
    if (index >= quint64(entryCount())) {
        failWithReason(
            QStringLiteral("%1 refers to entry %2 of %3.").arg(what).arg(index).arg(entryCount()));
        return false;
    }
    if (!m_archive.isDictionary[std::size_t(index)]) {
        failWithReason(
            QStringLiteral("%1 refers to entry %2, which is not an object.").arg(what).arg(index));
        return false;
    }
    *entry = entryView(index);
    return true;
}

KeyedUnarchiver::ClassInfo *KeyedUnarchiver::classInfoOf(const EntryView &entry, quint64 index)
{
    quint64 classIndex = 0;
    const QVariant *cls = entry.find(ClassKey);
    if (!cls || !isUID(*cls, &classIndex) || classIndex == 0) {
        failWithReason(QStringLiteral("Entry %1 names no class.").arg(index));
        return nullptr;
    }
    auto known = m_classInfos.find(classIndex);
    if (known != m_classInfos.end())
        return &known.value();
    EntryView description;
    if (!entryDictionary(classIndex, QStringLiteral("The class of entry %1").arg(index),
                         &description))
        return nullptr;
    const QVariant none;
    const QVariant &name = *description.find(ClassNameKey, &none);
    if (typeOf(name) != QMetaType::QString || name.toString().isEmpty()) {
        failWithReason(
            QStringLiteral("The class of entry %1 is not a class description.").arg(index));
        return nullptr;
    }
    ClassInfo info;
    info.names.append(name.toString());
    const QVariant &versions = *description.find(ClassVersionsKey, &none);
    if (typeOf(versions) == QMetaType::QVariantList) {
        const QVariantList list = versions.toList();
        if (!list.isEmpty() && isInteger(list.first()))
            info.versions.append(int(list.first().toLongLong()));
    }
    return &m_classInfos.insert(classIndex, info).value();
}

bool KeyedUnarchiver::resolveClass(ClassInfo &info)
{
    if (info.resolved)
        return info.cls || info.valueCoding;
    info.resolved = true;
    const QString &name = info.names.first();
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

bool KeyedUnarchiver::chargeElements(qint64 count)
{
    if (hasFailed())
        return false;
    if (count < 0 || count > m_elementBudget - m_elementCount) {
        failWithReason(QStringLiteral("The archive would make more than %1 elements, far more "
                                      "than it holds.")
                           .arg(m_elementBudget));
        return false;
    }
    m_elementCount += count;
    return true;
}

ObjectPtr KeyedUnarchiver::objectAt(quint64 index)
{
    if (index == 0 || hasFailed())
        return nullptr;
    // Values hold no objects: an object inside one would escape the claims
    // of whoever holds the value.
    const quint64 holder = m_entryStack.back();
    if (holder != NoEntry && !m_decoded[holder]) {
        failWithReason(QStringLiteral("The value in entry %1 refers to an object (entry %2).")
                           .arg(holder)
                           .arg(index));
        return nullptr;
    }
    if (index < m_state.size() && m_state[index] != EntryState::Untouched)
        return m_decoded[index];
    EntryView entry;
    if (!entryDictionary(index, QStringLiteral("An object reference"), &entry))
        return nullptr;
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
    try {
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
    if (m_entryOf.isEmpty())
        m_entryOf.reserve(m_decoded.size());
    m_entryOf.insert(object.get(), index);
    bool ok;
    {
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

void KeyedUnarchiver::noteDecoded(quint64 index)
{
    for (quint64 link = m_ownedHead[index]; link != NoLink; link = m_ownedLinks[link].next) {
        if (!m_closed[m_ownedLinks[link].owned])
            return;
    }
    m_closed[index] = true;
}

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
    if (owned == owner || (!m_closed[owned] && ownsTransitively(owned, owner))) {
        failWithReason(QStringLiteral("An object of the class \u201c%1\u201d would own itself "
                                      "through the archive\u2019s references (entry %2).")
                           .arg(object->className())
                           .arg(owned));
        return false;
    }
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
            if (list.isEmpty() || !firstVisit(list.constData()))
                continue;
            for (const QVariant &item : list)
                pending.push_back(&item);
        } else if (type == QMetaType::QVariantMap) {
            const auto &map = *static_cast<const QVariantMap *>(element->constData());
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

QVariant KeyedUnarchiver::decodedElement(const QVariant &element, int depth, bool *changed)
{
    *changed = true;
    if (hasFailed())
        return {};
    if (depth > MaximumValueDepth) {
        failWithReason(
            QStringLiteral("Values are nested more than %1 deep.").arg(MaximumValueDepth));
        return {};
    }
    m_deepest = std::max(m_deepest, depth);
    quint64 uid = 0;
    if (isUID(element, &uid)) {
        // Decoding the entry reads values of its own, from depth 0 again.
        const int outer = m_deepest;
        QVariant value = decodedReference(uid);
        m_deepest = outer;
        return value;
    }
    *changed = false;
    const int type = typeOf(element);
    if (type != QMetaType::QVariantList && type != QMetaType::QVariantMap)
        return element;
    ContainerKey key;
    bool heldOnce;
    if (type == QMetaType::QVariantList) {
        const auto &list = *static_cast<const QVariantList *>(element.constData());
        if (list.isEmpty())
            return element;
        key = {list.constData(), list.size()};
        heldOnce = element.isDetached() && list.isDetached();
    } else {
        const auto &map = *static_cast<const QVariantMap *>(element.constData());
        if (map.isEmpty())
            return element;
        key = {&*map.cbegin(), map.size()}; // the first value's node, shared with the data
        heldOnce = element.isDetached() && map.isDetached();
    }
    const int outer = m_deepest;
    if (heldOnce) {
        // Only this element holds the container: no other place of the
        // archive refers to it, so it is decoded where it stands and not
        // remembered. Reaching this element again (an entry listed twice,
        // a key decoded twice) decodes it again, paid from the budget.
        m_deepest = depth;
        QVariant decoded = decodedContainer(element, depth, changed);
        if (hasFailed())
            return {};
        m_deepest = std::max(outer, m_deepest);
        return decoded;
    }
    if (const DecodedContainer *known = m_containers.find(key)) {
        if (depth + known->height > MaximumValueDepth) {
            failWithReason(
                QStringLiteral("Values are nested more than %1 deep.").arg(MaximumValueDepth));
            return {};
        }
        m_deepest = std::max(m_deepest, depth + known->height);
        *changed = known->changed;
        return known->value;
    }
    m_deepest = depth;
    QVariant decoded = decodedContainer(element, depth, changed);
    if (hasFailed())
        return {};
    m_containers.insert(key, DecodedContainer{decoded, m_deepest - depth, *changed});
    m_deepest = std::max(outer, m_deepest);
    return decoded;
}

QVariant KeyedUnarchiver::decodedContainer(const QVariant &container, int depth, bool *changed)
{
    bool elementChanged = false;
    if (typeOf(container) == QMetaType::QVariantList) {
        const auto &list = *static_cast<const QVariantList *>(container.constData());
        if (!chargeElements(list.size()))
            return {};
        ChangedContainerCopy<QVariantList> copy(list);
        for (auto it = list.cbegin(); it != list.cend(); ++it) {
            QVariant element = decodedElement(*it, depth + 1, &elementChanged);
            if (elementChanged)
                copy.elementChanged(it);
            if (copy.isChanged())
                copy.out().append(std::move(element));
        }
        *changed = copy.isChanged();
        return *changed ? QVariant(std::move(copy.out())) : container;
    }
    const auto &map = *static_cast<const QVariantMap *>(container.constData());
    if (!chargeElements(map.size()))
        return {};
    ChangedContainerCopy<QVariantMap> copy(map);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QVariant element = decodedElement(it.value(), depth + 1, &elementChanged);
        if (elementChanged)
            copy.elementChanged(it);
        if (copy.isChanged())
            copy.out().insert(copy.out().cend(), it.key(), std::move(element));
    }
    *changed = copy.isChanged();
    return *changed ? QVariant(std::move(copy.out())) : container;
}

QVariant KeyedUnarchiver::decodedReference(quint64 uid)
{
    if (uid == 0)
        return {};
    EntryView entry;
    if (uid >= quint64(entryCount())) {
        entryDictionary(uid, QStringLiteral("A value"), &entry);
        return {};
    }
    if (!m_archive.isDictionary[std::size_t(uid)]) {
        const QVariant &entryValue = m_archive.elements[std::size_t(uid)];
        // Another writer may keep strings, numbers, data and dates as entries
        // of their own. Arrays and references are no entries of any writer:
        // what they hold would escape decoding.
        const int type = typeOf(entryValue);
        if (type == QMetaType::QVariantList || type == qMetaTypeId<PropertyListUID>()) {
            failWithReason(QStringLiteral("Entry %1 is neither an object nor a value.").arg(uid));
            return {};
        }
        return entryValue;
    }
    if (m_state[uid] == EntryState::Untouched) {
        entry = entryView(uid);
        ClassInfo *info = classInfoOf(entry, uid);
        if (!info || !resolveClass(*info))
            return {};
        if (info->valueCoding)
            return decodedValueEntry(uid, entry, *info);
    } else if (!m_decoded[uid]) {
        // A value entry (or an object that a delegate replaced with null).
        if (m_state[uid] == EntryState::Decoding) {
            failWithReason(QStringLiteral("The value in entry %1 contains itself.").arg(uid));
            return {};
        }
        return m_values.value(uid);
    }
    const ObjectPtr object = objectAt(uid);
    return object ? toVariant(object) : QVariant();
}

QVariant KeyedUnarchiver::decodedValueEntry(quint64 uid, const EntryView &entry,
                                            const ClassInfo &info)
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
    m_state[uid] = EntryState::Decoded;
    m_values.insert(uid, value);
    return value;
}

ObjectPtr KeyedUnarchiver::decodeObject(const QString &key)
{
    const QVariant *value = lookup(key);
    if (!value)
        return nullptr;
    quint64 uid = 0;
    if (!isUID(*value, &uid)) {
        typeMismatch(key, "an object reference");
        return nullptr;
    }
    return objectAt(uid);
}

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
    const QVariant *value = lookup(key);
    if (!value)
        return false;
    if (typeOf(*value) == QMetaType::Bool)
        return value->toBool();
    if (isInteger(*value))
        return value->toLongLong() != 0;
    return typeMismatch(key, "a boolean");
}

qint64 KeyedUnarchiver::decodeInt64(const QString &key)
{
    const QVariant *value = lookup(key);
    if (!value)
        return 0;
    switch (typeOf(*value)) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
        return value->toLongLong();
    case QMetaType::ULongLong:
        break; // beyond qint64
    case QMetaType::Double: {
        const double d = value->toDouble();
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
    const QVariant *value = lookup(key);
    if (!value)
        return 0.0;
    if (typeOf(*value) == QMetaType::Double || isInteger(*value))
        return value->toDouble();
    typeMismatch(key, "a number");
    return 0.0;
}

float KeyedUnarchiver::decodeFloat(const QString &key)
{
    return float(decodeDouble(key));
}

QString KeyedUnarchiver::decodeString(const QString &key)
{
    const QVariant *value = lookup(key);
    if (!value)
        return {};
    if (typeOf(*value) == QMetaType::QString)
        return *static_cast<const QString *>(value->constData());
    quint64 uid = 0;
    if (isUID(*value, &uid)) {
        if (uid == 0)
            return {};
        if (uid < quint64(entryCount()) &&
            typeOf(m_archive.elements[std::size_t(uid)]) == QMetaType::QString)
            return m_archive.elements[std::size_t(uid)].toString();
    }
    typeMismatch(key, "a string");
    return {};
}

QVariant KeyedUnarchiver::decodeInline(const QString &key, QMetaType::Type type,
                                       const char *expected)
{
    const QVariant *value = lookup(key);
    if (!value)
        return {};
    if (typeOf(*value) == type)
        return *value;
    quint64 uid = 0;
    if (!isUID(*value, &uid) || uid != 0)
        typeMismatch(key, expected);
    return {};
}

QByteArray KeyedUnarchiver::decodeBytes(const QString &key)
{
    return decodeInline(key, QMetaType::QByteArray, "data").toByteArray();
}

QDateTime KeyedUnarchiver::decodeDate(const QString &key)
{
    return decodeInline(key, QMetaType::QDateTime, "a date").toDateTime();
}

QVariant KeyedUnarchiver::decodeContainer(const QString &key, QMetaType::Type type,
                                          const char *expected)
{
    const QVariant *value = lookup(key);
    if (!value)
        return {};
    quint64 uid = 0;
    if (isUID(*value, &uid) && uid == 0)
        return {};
    if (typeOf(*value) != type) {
        typeMismatch(key, expected);
        return {};
    }
    bool changed;
    return decodedElement(*value, 0, &changed);
}

QVariantList KeyedUnarchiver::decodeArray(const QString &key)
{
    return decodeContainer(key, QMetaType::QVariantList, "an array").toList();
}

QVariantMap KeyedUnarchiver::decodeDictionary(const QString &key)
{
    return decodeContainer(key, QMetaType::QVariantMap, "a dictionary").toMap();
}

QVariant KeyedUnarchiver::decodeValue(const QString &key)
{
    const QVariant *value = lookup(key);
    if (!value)
        return {};
    bool changed;
    return decodedElement(*value, 0, &changed);
}

} // namespace platform
