/*
 * Archives, decodes and deep-copies tree objects. Encoding writes the listed sub-objects, named
 * links, attributes and data object but no owner links; decoding reads these into locals, checks
 * them, claims their ownership, and only then stores them and makes this object their owner again.
 * Copying passes one reference table down through the subtree, from each source to its result, so
 * that an object reached twice is copied once, while numeric specs decide whether an object is
 * shared, copied in full or copied without its links. The cache dictionary at the end takes part
 * in the same archiving and copying with its entries alone.
 */
#include "KPLObject.h"

#include "DocumentModel/KPLObjectType/KPLObjectType.h"
#include "DocumentModel/KPLObjectType/KPLObjectTypeHandler.h"

#include "Categories/MapTableExtensions.h"
#include "Categories/ObjectCopying.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <algorithm>
#include <array>

namespace {

const QString VersionKey = QStringLiteral("version");
const QString DownlinksKey = QStringLiteral("downlinks");
const QString NamedLinksKey = QStringLiteral("namedLinks");
const QString AttributesKey = QStringLiteral("attributes");
const QString DataKey = QStringLiteral("data");

// Under specs 1 and 4 copying hands back the source itself, so both holders end up with one
// object.
bool isSharingSpec(QORCopySpec spec)
{
    return spec == 1 || spec == 4;
}

// A decoded link key as one string shared with the objects decoded before:
// a document names its links with a handful of keys, and a text of its own
// per object and key would cost more than the link. The last few keys are
// kept per thread; others pass as they are.
QString sharedLinkKey(const QString &key)
{
    constexpr std::size_t Kept = 8;
    thread_local std::array<QString, Kept> recent;
    thread_local std::size_t next = 0;
    for (const QString &known : recent) {
        if (known == key)
            return known;
    }
    recent[next] = key;
    // After slot 7 the index returns to 0, so the ninth distinct key takes the place of the first.
    next = (next + 1) % Kept;
    return key;
}

} // namespace

// A part that is absent writes no key at all, so initWithCoder has to accept an archive in which
// any of the four content keys is missing.
void KPLObject::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    std::lock_guard guard(objectLock());
    coder.encodeInt64(objectClass().version(), VersionKey);
    if (m_downlinks)
        coder.encodeObjectArray(*m_downlinks, DownlinksKey);
    if (!m_namedLinks.isEmpty())
        coder.encodeObjectDictionary(m_namedLinks, NamedLinksKey);
    if (m_attributes)
        coder.encodeDictionary(*m_attributes, AttributesKey);
    if (m_data)
        coder.encodeObject(m_data, DataKey);
}

// An archive rejected by the checks returns before any link, attribute or data member is set. A
// refusal while the owner links are rebuilt comes later, when the members are already filled.
bool KPLObject::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    // The archive carries no UUID, so a decoded object gets a new one.
    setUUID(makeUUID());
    coder.decodeInt64(VersionKey);

    KPLObjectList downlinks;
    const QList<platform::ObjectPtr> listed = coder.decodeObjectArray(DownlinksKey);
    downlinks.reserve(listed.size());
    // Short lists (most) are checked for repeats in place, long ones by a set.
    constexpr qsizetype ShortList = 16;
    QSet<const KPLObject *> listedOnce;
    if (listed.size() > ShortList)
        listedOnce.reserve(listed.size());
    // The choice goes by the full length of the archived list and so stays the same for the whole
    // loop: 16 entries are searched in downlinks, 17 through the set, which is filled below in
    // step with downlinks.
    const auto listedBefore = [&](const KPLObject *object) {
        if (listed.size() > ShortList)
            return listedOnce.contains(object);
        return std::any_of(downlinks.cbegin(), downlinks.cend(),
                           [object](const KPLObjectPtr &o) { return o.get() == object; });
    };
    for (const platform::ObjectPtr &value : listed) {
        auto object = platform::cachedPointerCast<KPLObject>(value);
        if (!object) {
            coder.failWithReason(
                QStringLiteral("%1: a listed sub-object is not a tree node").arg(className()));
            return false;
        }
        if (listedBefore(object.get())) {
            coder.failWithReason(
                QStringLiteral("%1: a sub-object is listed twice").arg(className()));
            return false;
        }
        if (listed.size() > ShortList)
            listedOnce.insert(object.get());
        downlinks.append(object);
    }
    QMap<QString, platform::ObjectPtr> named;
    const QMap<QString, platform::ObjectPtr> namedValues =
        coder.decodeObjectDictionary(NamedLinksKey);
    for (auto it = namedValues.cbegin(); it != namedValues.cend(); ++it) {
        // Unlike a listed sub-object, a named link may hold an object that is not a tree node;
        // only null and an empty key are refused.
        if (!it.value() || it.key().isEmpty()) {
            coder.failWithReason(QStringLiteral("%1: named link \"%2\" is not an object")
                                     .arg(className(), it.key()));
            return false;
        }
        named.insert(sharedLinkKey(it.key()), it.value());
    }
    const QVariantMap attributes = coder.decodeDictionary(AttributesKey);
    const platform::ObjectPtr data = coder.decodeObject(DataKey);
    // Asked once after the last read, since the decode calls report their errors through the coder
    // and not through their results.
    if (coder.hasFailed())
        return false;
    // Listed sub-objects, named links, the data object and what the
    // attributes hold are owned: a damaged archive in which they own this
    // object again would make a cycle nothing frees.
    for (const KPLObjectPtr &object : std::as_const(downlinks)) {
        if (!coder.claimOwnership(object))
            return false;
    }
    for (const platform::ObjectPtr &value : std::as_const(named)) {
        if (!coder.claimOwnership(value))
            return false;
    }
    if (!coder.claimOwnership(data) || !coder.claimOwnershipOfValue(attributes))
        return false;

    // Allocated only when there is something to list: a null m_downlinks is how count() recognises
    // an object without sub-objects.
    if (!downlinks.isEmpty())
        m_downlinks = std::make_unique<KPLObjectList>(downlinks);
    if (!named.isEmpty()) {
        m_namedLinks = KPLNamedLinkTable(named);
        // Announced only when the whole table is in place, so that whatever reacts to one key
        // already finds the others.
        for (auto it = named.cbegin(); it != named.cend(); ++it)
            namedLinkChanged(it.key());
    }
    setAttributes(attributes);
    m_data = data;
    invalidateListedLinksCaches();
    // Rebuild the owner links (mode 1: restored, not newly made).
    const KPLObjectPtr self = selfObject();
    try {
        // Walks the local list and not m_downlinks, so that a change to the member during addOwner
        // cannot upset the loop.
        for (const KPLObjectPtr &object : downlinks)
            object->addOwner(self, 1);
        for (const platform::ObjectPtr &value : named) {
            if (auto object = platform::cachedPointerCast<KPLObject>(value))
                object->addOwner(self, 1);
        }
        if (auto object = platform::cachedPointerCast<KPLObject>(data))
            object->addOwner(self, 1);
    } catch (const platform::Exception &e) {
        // A refused owner thus becomes an ordinary decoding failure, reported by the coder, and
        // does not leave the initialiser as an exception.
        coder.failWithReason(QStringLiteral("%1: %2").arg(className(), e.reason()));
        return false;
    }
    return true;
}

// ---- Deep copying

KPLObjectPtr KPLObject::copy()
{
    return std::static_pointer_cast<KPLObject>(
        QORFoundation::copyWithZone(selfObject(), nullptr, 0));
}

// The steps depend on their order: look in the table, share if the spec says so, otherwise
// allocate an object of the same class, initialise it, enter it in the table, fill it, and last
// tell the type handler of the copy, which therefore sees the finished contents.
platform::ObjectPtr KPLObject::copyWithZone(void *, QORReferenceTable &refTable,
                                            QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    const platform::ObjectPtr source = shared_from_this();
    // A source already met in this operation gives the result made then, so two links to one
    // object remain two links to one object in the copy.
    if (const auto hit = refTable.find(source); hit != refTable.end())
        return hit->second;
    if (isSharingSpec(copySpec)) {
        // Entered as its own copy, so later references in the same operation resolve to it as
        // well.
        QORFoundation::setObjectIfAbsent(refTable, source, source);
        return source;
    }
    // Only objects of the model class layer are initialised with a document model; the others get
    // null.
    const KPLObjectPtr model =
        cachedClassLayer() == KPLObjectModelClassLayer ? documentModel() : nullptr;
    auto copied = platform::cachedPointerCast<KPLObject>(objectClass().allocInstance());
    PLATFORM_ASSERT(copied != nullptr,
                    QStringLiteral("KPLObject: class %1 cannot be copied").arg(className()));
    copied->initForDocument(model);
    // Entered before anything below is copied, so references back to this
    // object from inside its own subtree resolve to the copy.
    QORFoundation::setObjectIfAbsent(refTable, platform::ObjectPtr(copied), source);
    copyContentsInto(*copied, refTable, copySpec, subCopySpec);
    if (KPLObjectTypeHandler *handler = copied->objectTypeHandler())
        handler->objectHasBeenCopied(this, copied.get());
    return copied;
}

// Attributes are copied with both specs, whereas listed sub-objects and named links receive
// subCopySpec in both places, because for them the copying has already gone one level down.
void KPLObject::copyContentsInto(KPLObject &copied, QORReferenceTable &refTable,
                                 QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    if (m_attributes) {
        const QVariant attributes =
            copyAnyObject(QVariant(*m_attributes), refTable, copySpec, subCopySpec);
        copied.setAttributes(attributes.toMap());
    }
    // Spec 2 stops here: the copy has the attributes and the very same object type, but none of
    // the source's sub-objects, named links or data.
    if (copySpec == 2) {
        copied.setObjectType(objectType());
        return;
    }
    // Snapshots: copying may reach back into this object.
    const KPLObjectList listed = objects();
    const QMap<QString, platform::ObjectPtr> named = namedLinks();
    const platform::ObjectPtr data = m_data;
    KPLObjectList listedCopies;
    for (const KPLObjectPtr &object : listed) {
        // A result that is null or not a tree node is left out, so later sub-objects move up and
        // may have lower indexes than in the source.
        if (auto copy = platform::cachedPointerCast<KPLObject>(
                copyObject(object, refTable, subCopySpec, subCopySpec)))
            listedCopies.append(copy);
    }
    // Adding through the ordinary writer gives each entry its owner link. Where copying returned
    // the sub-object itself, that object gains the copy as a further owner.
    copied.addObjectsFromArray(listedCopies);
    for (auto it = named.cbegin(); it != named.cend(); ++it) {
        if (platform::ObjectPtr copy = copyObject(it.value(), refTable, subCopySpec, subCopySpec))
            copied.overlinkObjectForKey(it.key(), copy);
    }
    if (data)
        copied.setData(copyData(data, refTable, copySpec, subCopySpec));
}

// The data object counts as content below this one: the object's own spec is ignored and
// subCopySpec is used at both levels.
platform::ObjectPtr KPLObject::copyData(const platform::ObjectPtr &data,
                                        QORReferenceTable &refTable, QORCopySpec,
                                        QORCopySpec subCopySpec)
{
    return copyObject(data, refTable, subCopySpec, subCopySpec);
}

platform::ObjectPtr KPLObject::copyObject(const platform::ObjectPtr &object,
                                          QORReferenceTable &refTable, QORCopySpec copySpec,
                                          QORCopySpec subCopySpec)
{
    if (!object)
        return nullptr;
    if (const auto hit = refTable.find(object); hit != refTable.end())
        return hit->second;
    platform::ObjectPtr result;
    if (auto *copying = platform::cachedCast<QORDeepObjectCopyingProtocol>(object.get())) {
        QORCopySpec spec = copySpec;
        QORCopySpec sub = subCopySpec;
        // Specs 3 to 5 are put to the object, which may choose another: KPLNumberingStyleManager
        // answers 3 and 5 with 4, one of the sharing specs. Specs such as 0, 2 or 6 go on without
        // asking.
        if (spec >= 3 && spec <= 5)
            spec = copying->copySpec(spec);
        // The sub spec goes in by address because this call may adjust it too; the object is then
        // copied with the resulting pair.
        spec = QORFoundation::copySpecForCopySpec(spec, &sub);
        result = copying->copyWithZone(nullptr, refTable, spec, sub);
    } else {
        // An object without the copying protocol is shared between source and copy.
        result = object;
    }
    // Covers shared objects and those whose copyWithZone made no entry; an entry already made
    // stays as it is.
    if (result)
        QORFoundation::setObjectIfAbsent(refTable, result, object);
    return result;
}

// Each container uses up one level of specs. Called with specs 0 and 1 on a map, it builds a new
// map and copies the objects directly in it with 1, as well as those in lists nested deeper.
QVariant KPLObject::copyAnyObject(const QVariant &value, QORReferenceTable &refTable,
                                  QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    if (value.userType() == qMetaTypeId<platform::ObjectPtr>())
        return platform::toVariant(
            copyObject(platform::objectFromVariant(value), refTable, copySpec, subCopySpec));
    if (value.userType() == QMetaType::QVariantList) {
        QVariantList copied;
        for (const QVariant &element : value.toList()) {
            QVariant copy = copyAnyObject(element, refTable, subCopySpec, subCopySpec);
            // An element whose copy is invalid is dropped, so the list closes up: of three
            // elements with an invalid one in the middle, two remain.
            if (copy.isValid())
                copied.append(copy);
        }
        return copied;
    }
    if (value.userType() == QMetaType::QVariantMap) {
        QVariantMap copied;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            QVariant copy = copyAnyObject(it.value(), refTable, subCopySpec, subCopySpec);
            if (copy.isValid())
                copied.insert(it.key(), copy);
        }
        return copied;
    }
    // Everything else in a QVariant is a value: copying it is assigning it.
    return value;
}

// No reference table is passed, so the single copies know nothing of each other: an object reached
// from two of them is not recognised as the same one.
KPLObjectList KPLObject::arrayOfCopiedObjects(const KPLObjectList &objects, QORCopySpec spec)
{
    KPLObjectList copies;
    copies.reserve(objects.size());
    for (const KPLObjectPtr &object : objects)
        copies.append(std::static_pointer_cast<KPLObject>(
            QORFoundation::copyWithZone(object, nullptr, spec)));
    return copies;
}

KPLObjectPtr KPLObject::createInheritingCopy()
{
    auto copied =
        std::static_pointer_cast<KPLObject>(QORFoundation::copyWithZone(selfObject(), nullptr, 6));
    // Set after the copying, so that nothing copied from the source can replace this link.
    copied->setSuperObject(selfObject());
    return copied;
}

// ---- The cache dictionary

void KPLCacheRepository::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeDictionary(entries, QStringLiteral("entries"));
}

bool KPLCacheRepository::initWithCoder(platform::KeyedUnarchiver &coder)
{
    entries = coder.decodeDictionary(QStringLiteral("entries"));
    return !coder.hasFailed();
}

platform::ObjectPtr KPLCacheRepository::copyWithZone(void *, QORReferenceTable &refTable,
                                                     QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    // Not entered in the table here, unlike a shared KPLObject; copyObject makes the entry when
    // the call comes through it.
    if (isSharingSpec(copySpec))
        return shared_from_this();
    auto copied = platform::create<KPLCacheRepository>();
    // Entered before the entries are copied, so that an entry referring back to the repository
    // resolves to the copy.
    QORFoundation::setObjectIfAbsent(refTable, platform::ObjectPtr(copied), shared_from_this());
    copied->entries =
        KPLObject::copyAnyObject(QVariant(entries), refTable, copySpec, subCopySpec).toMap();
    return copied;
}
