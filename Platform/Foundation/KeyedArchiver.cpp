#include "KeyedArchiver.h"

#include "ChangedContainerCopy.h"
#include "Coding.h"
#include "KeyedArchiverKeys.h"
#include "KeyedUnarchiver.h"
#include "PropertyListBinary.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"

#include <algorithm>

namespace platform {

using namespace keyedarchive;
using propertylist::ChangedContainerCopy;
using propertylist::ContainerIdentityTable;

const QString KeyedArchiveRootObjectKey = QStringLiteral("root");

ObjectPtr KeyedArchiverDelegate::willEncodeObject(KeyedArchiver &, const ObjectPtr &object)
{
    return object;
}

KeyedArchiver::KeyedArchiver()
{
    m_objects.emplace_back(); // entry 0, "$null"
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

KeyedArchiver::Entry &KeyedArchiver::current()
{
    // The entry at stack position n fills scratch n - 1; $top is position 0.
    return m_stack.size() == 1 ? m_top : m_scratch[m_stack.size() - 2];
}

void KeyedArchiver::openEntry(quint64 entry, quint64 cls)
{
    if (m_scratch.size() < m_stack.size())
        m_scratch.resize(m_stack.size());
    m_stack.push_back(qsizetype(entry));
    if (m_keyBits.size() < m_stack.size())
        m_keyBits.resize(m_stack.size());
    Entry &pairs = current();
    pairs.clear(); // left over when an encoding threw
    pairs.emplace_back(ClassKey, QVariant::fromValue(PropertyListUID{cls}));
    m_keyBits[m_stack.size() - 1] = keyBit(ClassKey);
}

void KeyedArchiver::closeEntry(bool keep)
{
    if (keep) {
        // The scratch list keeps its capacity for the next entry at this depth.
        Entry &pairs = current();
        m_objects[std::size_t(m_stack.back())] =
            storePairs(std::make_move_iterator(pairs.begin()), std::make_move_iterator(pairs.end()),
                       pairs.size());
        pairs.clear();
    }
    m_stack.pop_back();
}

void KeyedArchiver::put(const QString &key, QVariant value)
{
    if (needsEscape(key)) [[unlikely]] {
        putStored(escapedKey(key), std::move(value));
        return;
    }
    putStored(key, std::move(value));
}

void KeyedArchiver::putStored(const QString &stored, QVariant value)
{
    Entry &entry = current();
    const quint64 bit = keyBit(stored);
    quint64 &bits = m_keyBits[m_stack.size() - 1];
    if (bits & bit) {
        for (auto &pair : entry) {
            if (sameKey(pair.first, stored)) {
                pair.second = std::move(value);
                return;
            }
        }
    }
    bits |= bit;
    entry.emplace_back(stored, std::move(value));
}

void KeyedArchiver::putReferences(QVariant references, const QString &key)
{
    // Counted as encodedContainer counts the lists and maps it meets, so
    // the writer reserves the same room.
    const qsizetype size = references.userType() == QMetaType::QVariantList
                               ? static_cast<const QVariantList *>(references.constData())->size()
                               : static_cast<const QVariantMap *>(references.constData())->size();
    if (size > 0) {
        ++m_valueCounts.containers;
        m_valueCounts.elements += std::size_t(size);
    }
    put(key, std::move(references));
}

QString KeyedArchiver::escapedKey(const QString &key)
{
    // Keys of the layout begin with '$'; an object's own key that does too
    // gets one more in front.
    if (key.startsWith(QLatin1Char('$')))
        return QLatin1Char('$') + key;
    return key;
}

template <typename Iterator>
propertylist::PairSpan KeyedArchiver::storePairs(Iterator first, Iterator last, std::size_t count)
{
    constexpr std::size_t ChunkPairs = 4096;
    if (m_pairChunks.empty() ||
        m_pairChunks.back().capacity() - m_pairChunks.back().size() < count) {
        m_pairChunks.emplace_back();
        m_pairChunks.back().reserve(std::max(ChunkPairs, count));
    }
    Entry &chunk = m_pairChunks.back();
    const std::size_t start = chunk.size();
    chunk.insert(chunk.end(), first, last); // within the room reserved: nothing moves
    return {chunk.data() + start, count};
}

quint64 KeyedArchiver::beginEntry()
{
    m_objects.emplace_back();
    return quint64(m_objects.size() - 1);
}

void KeyedArchiver::setEntry(quint64 entry,
                             std::initializer_list<std::pair<QString, QVariant>> pairs)
{
    m_objects[entry] = storePairs(pairs.begin(), pairs.end(), pairs.size());
}

quint64 KeyedArchiver::classEntryNamed(const QString &name, int version)
{
    auto it = m_valueClassEntries.constFind(name);
    if (it != m_valueClassEntries.cend())
        return *it;
    const quint64 entry = beginEntry();
    setEntry(entry, {{ClassNameKey, name},
                     {ClassesKey, QVariantList{name}},
                     {ClassVersionsKey, QVariantList{qint64(version)}}});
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
    for (const Class *c = &cls; c; c = c->superclass()) {
        names.append(classNameForClass(*c));
        versions.append(qint64(c->version()));
    }
    const quint64 entry = beginEntry();
    setEntry(entry,
             {{ClassNameKey, names.first()}, {ClassesKey, names}, {ClassVersionsKey, versions}});
    m_classEntries.insert(&cls, entry);
    return entry;
}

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

quint64 KeyedArchiver::referenceTo(const ObjectPtr &object)
{
    if (!object)
        return 0;
    if (m_valueNesting > 0)
        raise(InvalidArgumentException,
              QStringLiteral("KeyedArchiver: a value holds an object of class %1; values hold "
                             "no objects")
                  .arg(object->className()));
    auto known = m_entries.constFind(object.get());
    if (known != m_entries.cend())
        return *known;

    ObjectPtr actual = m_delegate ? m_delegate->willEncodeObject(*this, object) : object;
    m_keepAlive.push_back(object);
    if (actual != object) {
        m_keepAlive.push_back(actual);
        if (!actual) {
            m_entries.insert(object.get(), 0);
            return 0;
        }
        known = m_entries.constFind(actual.get());
        if (known != m_entries.cend()) {
            const quint64 entry = *known;
            m_entries.insert(object.get(), entry);
            return entry;
        }
    }
    const Coding *coding = codingOf(actual.get());
    if (!coding)
        raise(InvalidArgumentException,
              QStringLiteral("KeyedArchiver: objects of class %1 cannot be archived")
                  .arg(actual->className()));

    const quint64 cls = classEntry(actual->objectClass());
    const quint64 entry = beginEntry();
    m_entries.insert(object.get(), entry);
    if (actual != object)
        m_entries.insert(actual.get(), entry);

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

QVariant KeyedArchiver::encodedElement(const QVariant &value, int depth, bool *changed)
{
    if (depth > MaximumValueDepth)
        raise(InvalidArgumentException,
              QStringLiteral("KeyedArchiver: values nested more than %1 deep")
                  .arg(MaximumValueDepth));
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
        if (!value.toDateTime().isValid())
            return QVariant::fromValue(PropertyListUID{0});
        *changed = false;
        return {};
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
        const int outer = m_deepest;
        const quint64 cls = classEntryNamed(coding->name, 0);
        const quint64 entry = beginEntry();
        openEntry(entry, cls);
        ++m_valueNesting;
        try {
            coding->encode(value, *this);
        } catch (...) {
            --m_valueNesting;
            closeEntry(false);
            throw;
        }
        --m_valueNesting;
        closeEntry(true);
        m_deepest = outer;
        return QVariant::fromValue(PropertyListUID{entry});
    }
    raise(InvalidArgumentException,
          QStringLiteral("KeyedArchiver: values of type %1 cannot be archived")
              .arg(QString::fromLatin1(value.typeName())));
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
            if (copy.isChanged())
                copy.out().insert(copy.out().cend(), it.key(),
                                  elementChanged ? std::move(element) : it.value());
        }
        *changed = copy.isChanged();
        if (*changed)
            encoded = QVariant(std::move(copy.out()));
    }
    m_containers.insert(key, EncodedContainer{value, encoded, m_deepest - depth, *changed});
    m_deepest = std::max(outer, m_deepest);
    return encoded;
}

void KeyedArchiver::encodeObject(const ObjectPtr &object, const QString &key)
{
    checkOpen();
    const quint64 entry = referenceTo(object);
    put(key, QVariant::fromValue(PropertyListUID{entry}));
}

void KeyedArchiver::encodeBool(bool value, const QString &key)
{
    checkOpen();
    put(key, value);
}

void KeyedArchiver::encodeInt32(qint32 value, const QString &key)
{
    checkOpen();
    put(key, qint64(value));
}

void KeyedArchiver::encodeInt64(qint64 value, const QString &key)
{
    checkOpen();
    put(key, value);
}

void KeyedArchiver::encodeDouble(double value, const QString &key)
{
    checkOpen();
    put(key, value);
}

void KeyedArchiver::encodeFloat(float value, const QString &key)
{
    checkOpen();
    put(key, double(value));
}

void KeyedArchiver::encodeString(const QString &value, const QString &key)
{
    checkOpen();
    // A null string is a null reference, so it reads back null, not empty.
    put(key, value.isNull() ? QVariant::fromValue(PropertyListUID{0}) : QVariant(value));
}

void KeyedArchiver::encodeBytes(const QByteArray &value, const QString &key)
{
    checkOpen();
    put(key, value);
}

void KeyedArchiver::encodeDate(const QDateTime &value, const QString &key)
{
    checkOpen();
    bool changed;
    QVariant element = encodedElement(value, 0, &changed);
    put(key, changed ? std::move(element) : value);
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
    put(key, changed ? std::move(element) : value);
}

void KeyedArchiver::finishEncoding()
{
    if (m_finished)
        return;
    m_finished = true;
    m_valueCounts.shared = &m_sharedContainers;
    QString reason;
    const QVariantMap topLevel{{ArchiverKey, ArchiverName}, {VersionKey, ArchiveVersion}};
    m_data = propertylist::writeBinaryArchive(topLevel, TopKey, m_top, ObjectsKey, NullObjectName,
                                              m_objects, &reason, m_valueCounts);
    // Everything put in is a property-list value by construction.
    PLATFORM_ASSERT(!m_data.isEmpty(), reason);
    m_objects.clear();
    m_pairChunks.clear();
    m_scratch.clear();
    m_entries.clear();
    m_keepAlive.clear();
    m_containers.clear();
    m_sharedContainers.clear();
    m_valueCounts = {};
}

QByteArray KeyedArchiver::encodedData()
{
    finishEncoding();
    return m_data;
}

} // namespace platform
