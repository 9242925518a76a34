/*
 * Keeps an ordered list of styles as sub-objects and tracks the current one by position, falling
 * back to a linked free style or a newly made one. Insertions, removals and exchanges are
 * announced with willChange and didChange under "styles"; a style gets type 1 when it enters the
 * list and 0 when it leaves. Moving is a removal followed by an insertion, and sorting is a series
 * of exchanges, so observers see those smaller steps. Replacement works on a style's owners and
 * leaves the list alone. A static table under one lock holds a default manager per class and keeps
 * the style registry in step.
 */
#include "KPLGenericStyleManager.h"

#include "KPLDuplicateStyleResolver.h"

#include "VRNSorvinaCore.h"

#include "Categories/ObjectCopying.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <QHash>

#include <mutex>

const QString KPLGenericStyleManagerLinkedCurrentFreeStyle =
    QStringLiteral("KPLGenericStyleManagerLinkedCurrentFreeStyle");

PLATFORM_DEFINE_CLASS(KPLGenericStyleManager, [](platform::Class &c) { c.setVersion(2); })

namespace {
const QString StylesKey = QStringLiteral("styles");
const QString CurrentStyleIndexKey = QStringLiteral("currentStyleIndex");

// Recursive because defaultStyleManagerOfClass runs virtual set-up and registration code while
// holding it; an override that asks for a default manager on the same thread would otherwise
// deadlock.
std::recursive_mutex defaultsLock;
QHash<const platform::Class *, KPLGenericStyleManagerPtr> &defaults()
{
    // Keyed by the exact class, so a subclass has a default of its own, separate from its base
    // class.
    static QHash<const platform::Class *, KPLGenericStyleManagerPtr> table;
    return table;
}
} // namespace

void KPLGenericStyleManager::init()
{
    PLATFORM_ASSERT(false, QStringLiteral("Do not use init. Use -initForDocument: instead"));
}

void KPLGenericStyleManager::initForDocument(const KPLObjectPtr &document)
{
    KPLObject::init();
    m_currentIndex = KPLStyleNotFound;
    m_initDocument = document;
}

KPLObjectPtr KPLGenericStyleManager::styleDocument() const
{
    // The model the manager belongs to wins over the document given at set-up. That one is held
    // weakly, so the manager does not keep it alive and the result can be null once it is gone.
    if (KPLObjectPtr model = documentModel())
        return model;
    return m_initDocument.lock();
}

QString KPLGenericStyleManager::localized(const QString &key, const QString &table)
{
    return VRNSorvinaCore::localizedString(key, table);
}

QString KPLGenericStyleManager::managedStyleClassName() const
{
    // The base class manages no kind of style. A subclass without its own answer throws here as
    // soon as registration, movedRowsPboardType or the making of a current style needs the name.
    platform::raise(
        platform::InvalidArgumentException,
        QStringLiteral("+[%1 managedStyleClassName]: unrecognized selector").arg(className()));
}

QString KPLGenericStyleManager::managedStyleTypeName() const
{
    platform::raise(
        platform::InvalidArgumentException,
        QStringLiteral("+[%1 managedStyleTypeName]: unrecognized selector").arg(className()));
}

QString KPLGenericStyleManager::movedRowsPboardType() const
{
    const QString name = managedStyleClassName();
    const platform::Class *cls = platform::Class::named(name);
    // The name is only a string from an override, so it is looked up before it goes into the type
    // string; an unknown class and one that is no style class both throw.
    if (!cls || !cls->isSubclassOf(KPLGenericStyle::staticClass()))
        platform::raise(QStringLiteral("invalid class"),
                        QStringLiteral("No or wrong managed style class."));
    return QStringLiteral("%1_MovedRows").arg(name);
}

bool KPLGenericStyleManager::showDoubletteAlertWithChooseButton(bool chooseButton)
{
    return KPLDuplicateStyleResolver::current()->chooseExistingStyle(chooseButton);
}

// ---- The list

QList<KPLGenericStylePtr> KPLGenericStyleManager::styles() const
{
    QList<KPLGenericStylePtr> result;
    const KPLObjectList listed = objects();
    result.reserve(listed.size());
    // The unchecked cast rests on the rule that only styles are listed, which
    // insertObjectInStylesAtIndex and initWithCoder enforce. Another way of adding objects has to
    // keep that rule too.
    for (const KPLObjectPtr &object : listed)
        result.append(std::static_pointer_cast<KPLGenericStyle>(object));
    return result;
}

QStringList KPLGenericStyleManager::arrayOfStyleNames() const
{
    QStringList names;
    for (const KPLGenericStylePtr &style : styles())
        names.append(style->name());
    return names;
}

void KPLGenericStyleManager::addStyle(const KPLGenericStylePtr &style)
{
    // Takes the path with the doublette rule, so the list may be unchanged afterwards and the
    // caller is not told.
    insertObjectInStylesAtIndex(style, count());
}

void KPLGenericStyleManager::insertObjectInStylesAtIndex(const KPLObjectPtr &object, qint64 index)
{
    auto style = platform::cachedPointerCast<KPLGenericStyle>(object);
    if (!style)
        platform::raise(KPLOBJInvalArgException, QStringLiteral("Invalid argument exception"));
    // Checked before willChange, so a dropped doublette sends no notification.
    if (!allowsDoublettes() && findStyleMatchingObject(style.get()))
        return;
    const platform::IndexSet indexes(index);
    willChange(platform::KeyValueChangeKind::Insertion, indexes, StylesKey);
    insertObject(style, index);
    // Marked before didChange, so an observer that reacts to the insertion already sees the style
    // as a listed one.
    style->setStyleType(1);
    didChange(platform::KeyValueChangeKind::Insertion, indexes, StylesKey);
}

void KPLGenericStyleManager::insertStyles(const QList<KPLGenericStylePtr> &styles,
                                          const platform::IndexSet &indexes)
{
    KPLObjectList objects;
    for (const KPLGenericStylePtr &style : styles)
        objects.append(style);
    const platform::IndexSet &changed = indexes;
    willChange(platform::KeyValueChangeKind::Insertion, changed, StylesKey);
    insertObjects(objects, indexes);
    for (const KPLGenericStylePtr &style : styles)
        style->setStyleType(1);
    didChange(platform::KeyValueChangeKind::Insertion, changed, StylesKey);
}

void KPLGenericStyleManager::removeObjectFromStylesAtIndex(qint64 index)
{
    auto style = std::static_pointer_cast<KPLGenericStyle>(objectAtIndex(index));
    if (style->isProtected())
        return;
    const platform::IndexSet indexes(index);
    willChange(platform::KeyValueChangeKind::Removal, indexes, StylesKey);
    // Tested before the removal, while count() still includes the style. With three styles and
    // current index 2, removing 2 leaves no current style; with current index 1, removing 1 keeps
    // the index, which then names the style that followed.
    if (index == m_currentIndex && index == count() - 1)
        m_currentIndex = KPLStyleNotFound;
    removeObjectAtIndex(index);
    style->setStyleType(0);
    // A style removed before the current one: the current style stays current.
    if (m_currentIndex != KPLStyleNotFound && index < m_currentIndex)
        --m_currentIndex;
    didChange(platform::KeyValueChangeKind::Removal, indexes, StylesKey);
}

void KPLGenericStyleManager::removeStyleIdenticalTo(const KPLGenericStyle *style)
{
    const qint64 index = indexOfObjectIdenticalTo(style);
    removeObjectFromStylesAtIndex(index);
}

void KPLGenericStyleManager::removeStylesAtIndexes(const platform::IndexSet &indexes)
{
    // Collected first, because after the removal the indexes no longer lead to these styles, and
    // their type must still be reset.
    const KPLObjectList removed = objectsAtIndexes(indexes);
    const platform::IndexSet &changed = indexes;
    willChange(platform::KeyValueChangeKind::Removal, changed, StylesKey);
    removeObjectsAtIndexes(indexes);
    for (const KPLObjectPtr &object : removed)
        std::static_pointer_cast<KPLGenericStyle>(object)->setStyleType(0);
    // Only brings the index back into range: with five styles and current index 4, removing two
    // leaves three and the index becomes 2. An index still in range keeps its number, so a caller
    // that needs the same style to stay current has to find it again, as moveStylesFromIndexes
    // does.
    if (m_currentIndex != KPLStyleNotFound && m_currentIndex >= count())
        m_currentIndex = count() ? count() - 1 : KPLStyleNotFound;
    didChange(platform::KeyValueChangeKind::Removal, changed, StylesKey);
}

void KPLGenericStyleManager::exchangeStyleAtIndex(qint64 index, qint64 otherIndex)
{
    // The current index is a position and is not swapped here; a caller that wants it to follow
    // the style adjusts it, as the sort does.
    platform::IndexSet indexes(index);
    indexes.add(otherIndex);
    willChange(platform::KeyValueChangeKind::Replacement, indexes, StylesKey);
    exchangeObjectAtIndex(index, otherIndex);
    didChange(platform::KeyValueChangeKind::Replacement, indexes, StylesKey);
}

void KPLGenericStyleManager::moveStyleFromIndex(qint64 from, qint64 to)
{
    moveStylesFromIndexes(platform::IndexSet(from), platform::IndexSet(to));
}

void KPLGenericStyleManager::moveStylesFromIndexes(const platform::IndexSet &from, qint64 to)
{
    // The moved styles land in one unbroken block: two sources with a target of 6 give the
    // destinations 6 and 7.
    platform::IndexSet destinations;
    for (qint64 i = 0; i < qint64(from.count()); ++i)
        destinations.add(to + i);
    moveStylesFromIndexes(from, destinations);
}

void KPLGenericStyleManager::moveStylesFromIndexes(const platform::IndexSet &from,
                                                   const platform::IndexSet &to)
{
    PLATFORM_ASSERT(from.count() == to.count(),
                    QStringLiteral("[sourceIndexes count] == [destinationIndexes count]"));
    if (from.count() == 0)
        return;
    // Remembers the style itself, since its position shifts below. currentStyle() also answers
    // when nothing listed is current, so the flag records whether there is an index to restore.
    const KPLGenericStylePtr current = currentStyle();
    const bool currentListed = m_currentIndex != KPLStyleNotFound;
    QList<KPLGenericStylePtr> taken;
    for (const KPLObjectPtr &object : objectsAtIndexes(from))
        taken.append(std::static_pointer_cast<KPLGenericStyle>(object));
    // The bulk removal ignores protection, so protected styles can be moved, and insertStyles
    // ignores the doublette rule, so a moved style that matches another is not lost. The pointers
    // in the taken list keep the styles alive in between.
    removeStylesAtIndexes(from);
    platform::IndexSet destinations;
    const qint64 firstSource = qint64(from.firstIndex());
    const qint64 firstDestination = qint64(to.firstIndex());
    for (qint64 d : to.indexes()) {
        qint64 lowered = d;
        // When the first source lies before the first destination, destinations count positions
        // before the removal, so each is lowered by the number of sources in front of it. Moving 0
        // to 3 in A B C D E first leaves B C D E; 3 becomes 2 and the result is B C A D E. Moving
        // 3 to 1 needs no correction and gives A D B C E.
        if (firstSource < firstDestination) {
            for (qint64 s : from.indexes()) {
                if (s < d)
                    --lowered;
            }
        }
        destinations.add(lowered);
    }
    insertStyles(taken, destinations);
    // Set directly and not through setIndexOfCurrentStyle: the same style is still current, so
    // currentStyleDidChange has nothing to report.
    if (currentListed && current) {
        const qint64 index = indexOfObjectIdenticalTo(current.get());
        if (index != KPLStyleNotFound)
            m_currentIndex = index;
    }
}

KPLGenericStylePtr
KPLGenericStyleManager::findStyleMatchingObject(const KPLGenericStyle *style) const
{
    if (!style)
        return nullptr;
    // The listed style does the comparing, and the first match in list order wins.
    for (const KPLGenericStylePtr &listed : styles()) {
        if (listed->matchesObject(style))
            return listed;
    }
    return nullptr;
}

// ---- The current style

void KPLGenericStyleManager::setIndexOfCurrentStyle(qint64 index)
{
    if (index == m_currentIndex)
        return;
    // An index outside the list is pulled to the last style, so 9 with four styles becomes 3. An
    // empty list turns it into KPLStyleNotFound, which keeps the rule that the index is either
    // that value or a valid position.
    if (index != KPLStyleNotFound) {
        if (count() == 0)
            index = KPLStyleNotFound;
        else if (index >= count() || index < 0)
            index = count() - 1;
    }
    willChangeValueForKey(QStringLiteral("indexOfCurrentStyle"));
    m_currentIndex = index;
    didChangeValueForKey(QStringLiteral("indexOfCurrentStyle"));
    // Called after the index is stored, so an override that asks for currentStyle() gets the new
    // one.
    currentStyleDidChange();
}

KPLGenericStylePtr KPLGenericStyleManager::currentStyle() const
{
    // Three sources in order: the listed style at the current index, then the linked free style,
    // then a new one of the managed class. The new one is neither listed nor linked here, so the
    // next call goes through creation again.
    if (count() > 0 && m_currentIndex != KPLStyleNotFound && m_currentIndex < count())
        return std::static_pointer_cast<KPLGenericStyle>(objectAtIndex(m_currentIndex));
    if (auto free = platform::cachedPointerCast<KPLGenericStyle>(
            linkedObjectForKey(KPLGenericStyleManagerLinkedCurrentFreeStyle)))
        return free;
    return KPLGenericStyle::createStyleOfClassNamed(managedStyleClassName(), styleDocument());
}

void KPLGenericStyleManager::setCurrentStyle(const KPLGenericStylePtr &style)
{
    const qint64 index = style ? indexOfObjectIdenticalTo(style.get()) : KPLStyleNotFound;
    // A listed style needs only its index. The link to an earlier free style stays, and that style
    // is current again if the index later becomes KPLStyleNotFound.
    if (index != KPLStyleNotFound) {
        setIndexOfCurrentStyle(index);
        return;
    }
    // The old free style is unlinked first because both use the same key. Passing null ends here
    // with no link, after which currentStyle() makes a style on demand.
    if (linkedObjectForKey(KPLGenericStyleManagerLinkedCurrentFreeStyle))
        unlinkObjectForKey(KPLGenericStyleManagerLinkedCurrentFreeStyle);
    if (style)
        linkObject(style, KPLGenericStyleManagerLinkedCurrentFreeStyle);
    // Comes after linking, so that currentStyleDidChange already finds the new free style.
    setIndexOfCurrentStyle(KPLStyleNotFound);
}

void KPLGenericStyleManager::setCurrentStyleIdenticalTo(const KPLGenericStyle *style)
{
    const qint64 index = indexOfObjectIdenticalTo(style);
    // A style that is not listed changes nothing here, whereas setCurrentStyle would link it as
    // the free style.
    if (index != KPLStyleNotFound)
        setIndexOfCurrentStyle(index);
}

KPLGenericStylePtr KPLGenericStyleManager::currentStyleForLinkOperation() const
{
    const KPLGenericStylePtr current = currentStyle();
    if (!current)
        return nullptr;
    return platform::cachedPointerCast<KPLGenericStyle>(
        QORFoundation::copyWithZone(current, nullptr, 3));
}

// ---- Replacement

bool KPLGenericStyleManager::shouldReplaceBeforeRemoveStyle(const KPLGenericStyle *style) const
{
    if (!style || !style->belongsToDocument())
        return false;
    // One owner that implements the usage protocol is enough; other owners cannot swap the style
    // and do not count.
    for (const KPLObjectPtr &owner : style->owners()) {
        if (platform::cachedCast<KPLGenericStyleUsageProtocol>(owner.get()))
            return true;
    }
    return false;
}

QList<KPLGenericStylePtr> KPLGenericStyleManager::stylesThatNeedReplacementBeforeRemovingStyles(
    const QList<KPLGenericStylePtr> &styles) const
{
    QList<KPLGenericStylePtr> result;
    for (const KPLGenericStylePtr &style : styles) {
        if (shouldReplaceBeforeRemoveStyle(style.get()))
            result.append(style);
    }
    return result;
}

bool KPLGenericStyleManager::canReplaceStyle(const KPLGenericStylePtr &style,
                                             const KPLGenericStylePtr &replacement,
                                             const KPLObjectList &owners) const
{
    if (!style || style->isProtected())
        return false;
    // An empty owner list stands for all owners of the style. One refusal blocks the whole
    // replacement, while owners without the usage protocol have no say; with no users at all the
    // answer is true.
    const KPLObjectList users = owners.isEmpty() ? style->owners() : owners;
    for (const KPLObjectPtr &owner : users) {
        if (auto *user = platform::cachedCast<KPLGenericStyleUsageProtocol>(owner.get())) {
            if (!user->shouldReplaceStyle(style.get(), replacement.get()))
                return false;
        }
    }
    return true;
}

bool KPLGenericStyleManager::replaceStyle(const KPLGenericStylePtr &style,
                                          const KPLGenericStylePtr &replacement,
                                          const KPLObjectList &owners,
                                          KPLObjectList *affectedOwners)
{
    // Copied before the output list is cleared, so a caller may pass the same list for both. The
    // loop below also walks this fixed list while users let go of the style.
    const KPLObjectList users = owners.isEmpty() && style ? style->owners() : owners;
    if (affectedOwners)
        affectedOwners->clear();
    // Every user is asked before the first one is changed, so a refusal leaves them all on the old
    // style, with the output list empty.
    if (!style || style->isProtected() || !canReplaceStyle(style, replacement, users))
        return false;
    QSet<KPLObject *> done;
    for (const KPLObjectPtr &owner : users) {
        auto *user = platform::cachedCast<KPLGenericStyleUsageProtocol>(owner.get());
        // An owner can occur more than once in the list; it replaces the style once and is
        // reported once.
        if (!user || done.contains(owner.get()))
            continue;
        done.insert(owner.get());
        user->replaceStyle(style.get(), replacement);
        if (affectedOwners)
            affectedOwners->append(owner);
    }
    return true;
}

// ---- Ordering

KPLGenericStyleManager::StyleComparator KPLGenericStyleManager::styleNameComparator()
{
    return [](const KPLGenericStyle *a, const KPLGenericStyle *b) { return a->nameCompareWith(b); };
}

KPLGenericStyleManager::StyleComparator KPLGenericStyleManager::styleValueComparator()
{
    return
        [](const KPLGenericStyle *a, const KPLGenericStyle *b) { return a->valueCompareWith(b); };
}

bool KPLGenericStyleManager::sortStylesUsingComparator(const StyleComparator &comparator)
{
    const qint64 n = count();
    if (n < 2)
        return false;
    bool exchanged = false;
    // The last index i that is compared with i + 1. After a pass, everything behind the last
    // exchange is in order, so the next pass stops just before it. For 3 1 2 4 the first pass
    // exchanges at 0 and 1 and gives 1 2 3 4; the bound drops from 2 to 0, and the second pass
    // exchanges nothing and ends the sort.
    qint64 bound = n - 2;
    while (true) {
        qint64 lastExchange = -1;
        for (qint64 i = 0; i <= bound; ++i) {
            auto a = std::static_pointer_cast<KPLGenericStyle>(objectAtIndex(i));
            auto b = std::static_pointer_cast<KPLGenericStyle>(objectAtIndex(i + 1));
            // Strictly greater, so styles that compare equal keep their order and the loop is sure
            // to end with a consistent comparator.
            if (comparator(a.get(), b.get()) > 0) {
                exchangeStyleAtIndex(i, i + 1);
                // The index follows the current style to its new position, so sorting does not
                // make another style current.
                if (m_currentIndex == i)
                    m_currentIndex = i + 1;
                else if (m_currentIndex == i + 1)
                    m_currentIndex = i;
                lastExchange = i;
                exchanged = true;
            }
        }
        if (lastExchange <= 0)
            break;
        bound = lastExchange - 1;
    }
    return exchanged;
}

// ---- Coding and copying

void KPLGenericStyleManager::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    KPLObject::encodeWithCoder(coder);
    // No key is written when nothing listed is current; initWithCoder reads the missing key as
    // KPLStyleNotFound.
    if (m_currentIndex != KPLStyleNotFound)
        coder.encodeInt64(m_currentIndex, CurrentStyleIndexKey);
}

bool KPLGenericStyleManager::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    if (!KPLObject::initWithCoder(coder))
        return false;
    // Archived content may hold other objects, and styles() casts without checking, so one object
    // that is no style fails the whole decoding.
    for (const KPLObjectPtr &object : objects()) {
        if (!platform::cachedCast<KPLGenericStyle>(object.get())) {
            coder.failWithReason(
                QStringLiteral("%1: a listed object is not a style").arg(className()));
            return false;
        }
    }
    m_currentIndex = KPLStyleNotFound;
    if (coder.containsValueForKey(CurrentStyleIndexKey)) {
        const qint64 index = coder.decodeInt64(CurrentStyleIndexKey);
        // Can be tested only now that the base class has restored the list. An index that does not
        // fit is dropped, not pulled to the last style.
        if (index >= 0 && index < count())
            m_currentIndex = index;
    }
    return !coder.hasFailed();
}

platform::ObjectPtr KPLGenericStyleManager::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                         QORCopySpec copySpec,
                                                         QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = KPLObject::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // The base class may answer this same object instead of a copy, and then the index must stay
    // as it is. A real copy may list fewer styles: current index 4 with three copied styles
    // becomes KPLStyleNotFound.
    if (result.get() != this) {
        auto *copied = static_cast<KPLGenericStyleManager *>(result.get());
        copied->m_currentIndex =
            m_currentIndex < copied->count() ? m_currentIndex : KPLStyleNotFound;
    }
    return result;
}

QORCopySpec KPLGenericStyleManager::copySpec(QORCopySpec spec)
{
    return (spec == 4 || spec == 5) ? 3 : spec;
}

// ---- Defaults

void KPLGenericStyleManager::registerAsDefaultInRegistry(KPLStyleManagerRegistry &registry)
{
    const QString name = managedStyleClassName();
    // The first manager registered for a name keeps it, so a replacement takes effect only after
    // the previous one is unregistered.
    if (!registry.isStyleManagerRegisteredForClass(name))
        registry.registerStyleManager(
            std::static_pointer_cast<KPLGenericStyleManager>(shared_from_this()), name);
}

void KPLGenericStyleManager::unregisterAsDefaultInRegistry(KPLStyleManagerRegistry &registry)
{
    // A copy of the table, so unregistering inside the loop does not disturb the iteration. Every
    // name that leads to this manager is removed, since a manager may be registered under several.
    const auto names = registry.registeredStyleManagers();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.value().get() == this)
            registry.unregisterStyleManagerForUsedClass(it.key());
    }
}

KPLGenericStyleManagerPtr
KPLGenericStyleManager::defaultStyleManagerOfClass(const platform::Class &cls)
{
    std::lock_guard guard(defaultsLock);
    if (KPLGenericStyleManagerPtr existing = defaults().value(&cls))
        return existing;
    auto manager = platform::cachedPointerCast<KPLGenericStyleManager>(cls.allocInstance());
    PLATFORM_ASSERT(manager != nullptr, QStringLiteral("%1 is no style manager").arg(cls.name()));
    // Stored before set-up and registration, so a nested request for the same class during those
    // calls finds this manager and does not make a second one.
    defaults().insert(&cls, manager);
    manager->initForDocument(nullptr);
    manager->registerAsDefaultInRegistry(*KPLStyleManagerRegistry::defaultStyleManagerRegistry());
    return manager;
}

KPLGenericStyleManagerPtr
KPLGenericStyleManager::existingDefaultStyleManagerOfClass(const platform::Class &cls)
{
    std::lock_guard guard(defaultsLock);
    return defaults().value(&cls);
}

void KPLGenericStyleManager::setDefaultStyleManagerOfClass(const platform::Class &cls,
                                                           const KPLGenericStyleManagerPtr &manager)
{
    // A manager of a subclass is accepted too, but it is stored under the class passed in.
    PLATFORM_ASSERT(manager && manager->isKindOf(cls),
                    QStringLiteral("[aStyleManager isKindOfClass:[%1 class]]").arg(cls.name()));
    std::lock_guard guard(defaultsLock);
    const auto registry = KPLStyleManagerRegistry::defaultStyleManagerRegistry();
    // The previous default has to leave the registry first, because registerAsDefaultInRegistry
    // skips names that are already taken. The lock covers the whole exchange, so other threads
    // asking for a default see the old or the new manager.
    if (KPLGenericStyleManagerPtr previous = defaults().value(&cls))
        previous->unregisterAsDefaultInRegistry(*registry);
    defaults().insert(&cls, manager);
    manager->registerAsDefaultInRegistry(*registry);
}
