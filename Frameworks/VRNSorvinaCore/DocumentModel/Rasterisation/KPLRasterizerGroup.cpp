/*
 * Treats the listed sub-objects that are rasterizers as one drawing effect: measuring unites what
 * the members answer, drawing hands them the path in list order, and a nested group does the same
 * for its own members. Single insertions and removals go through two indexed methods that announce
 * the first and last member, while the list hooks at the end announce the list itself. Changes
 * inside members come back through observation and leave as the group's own "needsDisplay", so a
 * change deep in a tree climbs one group at a time.
 */
#include "KPLRasterizerGroup.h"

#include "DocumentModel/Rasterisation/Rasterizers/KPLBackgroundRasterizers.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLStrokeRasterizer.h"

#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"

// Only getters are filled in here. Their unchecked casts rely on the accessors being called for
// objects of this class, and members are boxed as base object pointers, so a reader has to ask for
// that type.
PLATFORM_DEFINE_CLASS(KPLRasterizerGroup, [](platform::Class &c) {
    c.setVersion(1);
    platform::PropertyAccessor list;
    list.get = [](const platform::Object &o) {
        QVariantList members;
        for (const KPLRasterizerPtr &r :
             static_cast<const KPLRasterizerGroup &>(o).rasterizerList())
            members << QVariant::fromValue<platform::ObjectPtr>(r);
        return QVariant(members);
    };
    c.addProperty(QStringLiteral("rasterizerList"), std::move(list));
    for (const bool first : {true, false}) {
        platform::PropertyAccessor end;
        // The flag is captured by value because the stored getter outlives the loop pass that made
        // it.
        end.get = [first](const platform::Object &o) {
            const auto &group = static_cast<const KPLRasterizerGroup &>(o);
            return QVariant::fromValue<platform::ObjectPtr>(first ? group.firstRasterizer()
                                                                  : group.lastRasterizer());
        };
        c.addProperty(first ? QStringLiteral("firstRasterizer") : QStringLiteral("lastRasterizer"),
                      std::move(end));
    }
})

KPLRasterizerGroupPtr
KPLRasterizerGroup::defaultStrokeGroupForDocument(const KPLObjectPtr &document)
{
    auto group = KPLObject::createForDocument<KPLRasterizerGroup>(document);
    group->addRasterizer(KPLStrokeRasterizer::defaultStrokeForDocument(document));
    return group;
}

KPLRasterizerGroupPtr
KPLRasterizerGroup::defaultShadowGroupForDocument(const KPLObjectPtr &document)
{
    auto group = KPLObject::createForDocument<KPLRasterizerGroup>(document);
    group->addRasterizer(KPLShadowRasterizer::defaultShadowForDocument(document));
    return group;
}

// Builds a new list on every call and leaves out sub-objects that are not rasterizers, so a
// position in it equals an object index only while every listed object is a rasterizer.
QList<KPLRasterizerPtr> KPLRasterizerGroup::rasterizerList() const
{
    QList<KPLRasterizerPtr> list;
    const KPLObjectList listed = objects();
    for (const KPLObjectPtr &object : listed)
        if (auto rasterizer = platform::cachedPointerCast<KPLRasterizer>(object))
            list << rasterizer;
    return list;
}

void KPLRasterizerGroup::setRasterizerList(const QList<KPLRasterizerPtr> &list)
{
    // The comparison is by pointer and order, so setting the same members again changes and
    // announces nothing.
    if (list == rasterizerList())
        return;
    removeAllObjects();
    for (const KPLRasterizerPtr &rasterizer : list)
        addObject(rasterizer);
}

KPLRasterizerPtr KPLRasterizerGroup::objectInRasterizerListAtIndex(qint64 index) const
{
    // The cast gives null when the object at the index is not a rasterizer.
    return std::dynamic_pointer_cast<KPLRasterizer>(objectAtIndex(index));
}

void KPLRasterizerGroup::insertObjectInRasterizerListAtIndex(const KPLRasterizerPtr &rasterizer,
                                                             qint64 index)
{
    // An insertion at index 0 or at the end replaces one of these members, and in an empty group
    // both, so both are announced whatever the index. The did calls run in reverse to keep the
    // pairs nested.
    willChangeValueForKey(QStringLiteral("firstRasterizer"));
    willChangeValueForKey(QStringLiteral("lastRasterizer"));
    insertObject(rasterizer, index);
    didChangeValueForKey(QStringLiteral("lastRasterizer"));
    didChangeValueForKey(QStringLiteral("firstRasterizer"));
}

void KPLRasterizerGroup::removeObjectFromRasterizerListAtIndex(qint64 index)
{
    willChangeValueForKey(QStringLiteral("firstRasterizer"));
    willChangeValueForKey(QStringLiteral("lastRasterizer"));
    removeObjectAtIndex(index);
    didChangeValueForKey(QStringLiteral("lastRasterizer"));
    didChangeValueForKey(QStringLiteral("firstRasterizer"));
}

KPLRasterizerPtr KPLRasterizerGroup::firstRasterizer() const
{
    return count() ? objectInRasterizerListAtIndex(0) : nullptr;
}

KPLRasterizerPtr KPLRasterizerGroup::lastRasterizer() const
{
    // Without the count test an empty group would ask for index -1.
    return count() ? objectInRasterizerListAtIndex(count() - 1) : nullptr;
}

qint64 KPLRasterizerGroup::indexOfRasterizer(const KPLRasterizer *rasterizer) const
{
    const qint64 index = indexOfObjectIdenticalTo(rasterizer);
    // Whatever the lookup answers for an absent object, an index outside 0 to count - 1 becomes
    // -1, which the add and remove methods test for.
    return index >= 0 && index < count() ? index : -1;
}

KPLRasterizerPtr KPLRasterizerGroup::rasterizerWithName(const QString &name) const
{
    // The first match in list order wins, and sub-groups are not searched.
    for (const KPLRasterizerPtr &rasterizer : rasterizerList())
        if (rasterizer->name() == name)
            return rasterizer;
    return nullptr;
}

void KPLRasterizerGroup::addRasterizer(const KPLRasterizerPtr &rasterizer)
{
    // Null is ignored. The duplicate test is by identity and covers this group only, not its
    // sub-groups.
    if (rasterizer && indexOfRasterizer(rasterizer.get()) < 0)
        insertObjectInRasterizerListAtIndex(rasterizer, count());
}

void KPLRasterizerGroup::insertRasterizer(const KPLRasterizerPtr &rasterizer, qint64 index)
{
    if (rasterizer && indexOfRasterizer(rasterizer.get()) < 0)
        insertObjectInRasterizerListAtIndex(rasterizer, index);
}

void KPLRasterizerGroup::removeRasterizer(const KPLRasterizer *rasterizer)
{
    const qint64 index = indexOfRasterizer(rasterizer);
    if (index >= 0)
        removeObjectFromRasterizerListAtIndex(index);
}

void KPLRasterizerGroup::removeRasterizerAtIndex(qint64 index)
{
    if (index >= 0 && index < count())
        removeObjectFromRasterizerListAtIndex(index);
}

void KPLRasterizerGroup::moveRasterizerAtIndex(qint64 from, qint64 to)
{
    if (from == to || count() == 0)
        return;
    if (from >= count())
        from = count() - 1;
    // This reference keeps the member alive between its removal and its insertion.
    KPLRasterizerPtr rasterizer = objectInRasterizerListAtIndex(from);
    removeObjectFromRasterizerListAtIndex(from);
    // The target counts positions before the removal, so it names the gap to move into. With A B C
    // D, moving 0 to 3 leaves B C D, lowers the target to 2 and gives B C A D; a target of 4 puts
    // A last.
    if (from < to)
        --to;
    insertObjectInRasterizerListAtIndex(rasterizer, std::clamp<qint64>(to, 0, count()));
}

bool KPLRasterizerGroup::containsRasterizerOfClass(const platform::Class &cls) const
{
    for (const KPLRasterizerPtr &rasterizer : rasterizerList()) {
        if (rasterizer->isKindOf(cls))
            return true;
        if (auto group = std::dynamic_pointer_cast<KPLRasterizerGroup>(rasterizer))
            if (group->containsRasterizerOfClass(cls))
                return true;
    }
    return false;
}

QList<KPLRasterizerPtr> KPLRasterizerGroup::rasterizersOfClass(const platform::Class &cls) const
{
    QList<KPLRasterizerPtr> found;
    for (const KPLRasterizerPtr &rasterizer : rasterizerList()) {
        if (rasterizer->isKindOf(cls))
            found << rasterizer;
        // A sub-group that matches is listed itself, followed by the matches inside it.
        if (auto group = std::dynamic_pointer_cast<KPLRasterizerGroup>(rasterizer))
            found << group->rasterizersOfClass(cls);
    }
    return found;
}

void KPLRasterizerGroup::removeAllRasterizers()
{
    // Running backwards keeps the indices still to be visited valid after each removal. Sub-groups
    // stay with their contents untouched.
    for (qint64 i = count() - 1; i >= 0; --i)
        if (!std::dynamic_pointer_cast<KPLRasterizerGroup>(objectAtIndex(i)))
            removeObjectFromRasterizerListAtIndex(i);
}

void KPLRasterizerGroup::removeRasterizersOfClass(const platform::Class &cls, bool inSubgroups)
{
    for (qint64 i = count() - 1; i >= 0; --i) {
        KPLRasterizerPtr rasterizer = objectInRasterizerListAtIndex(i);
        if (!rasterizer)
            continue;
        // Comparing class addresses leaves subclasses in place, unlike the searches above, which
        // use isKindOf. A sub-group of exactly this class goes as a whole, without being searched.
        if (&rasterizer->objectClass() == &cls)
            removeObjectFromRasterizerListAtIndex(i);
        else if (auto group = std::dynamic_pointer_cast<KPLRasterizerGroup>(rasterizer);
                 group && inSubgroups)
            group->removeRasterizersOfClass(cls, true);
    }
}

bool KPLRasterizerGroup::isValid() const
{
    // One enabled, valid member is enough, so an empty group is not valid. The group's own enabled
    // flag plays no part.
    for (const KPLRasterizerPtr &rasterizer : rasterizerList())
        if (rasterizer->enabled() && rasterizer->isValid())
            return true;
    return false;
}

QString KPLRasterizerGroup::styleScript() const
{
    // Scripts are joined without a separator and include disabled members; an empty group gives
    // "{}".
    QString script = QStringLiteral("{");
    for (const KPLRasterizerPtr &rasterizer : rasterizerList())
        script += rasterizer->styleScript();
    return script + QStringLiteral("}");
}

platform::Rect KPLRasterizerGroup::boundsOversize(KPLRepresentation *representation,
                                                  const platform::Rect &proposal,
                                                  bool ignoringMitreLimit)
{
    if (!enabled())
        return proposal;
    // The members as listed (the list held while they measure), without
    // building a list of them first: every shape asks its styles once. The
    // list is held const: looping over the answer itself would copy it,
    // member by member, to write to it.
    platform::Rect result = proposal;
    const KPLObjectList listed = objects();
    // Each member gets the original proposal, not the result so far, so reaches do not add up:
    // members growing it by 2 and 5 give 5, not 7. Disabled members need no test, since they add
    // no oversize.
    for (const KPLObjectPtr &object : listed)
        if (auto *rasterizer = platform::cachedCast<KPLRasterizer>(object.get()))
            result = KPLRasterizing::unite(
                result, rasterizer->boundsOversize(representation, proposal, ignoringMitreLimit));
    return result;
}

void KPLRasterizerGroup::renderPath(const platform::BezierPath &path, KPLRenderingContext &context)
{
    if (!enabled())
        return;
    // There may be no current context; the members are still called then, only without the saved
    // state.
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (gc)
        gc->saveGState();
    // The members as listed, without building a list of them first (nor a
    // copy of it, which a loop over the answer itself would make).
    const KPLObjectList listed = objects();
    // Later members paint over earlier ones. The held list keeps the members alive while they
    // draw.
    for (const KPLObjectPtr &object : listed)
        if (auto *rasterizer = platform::cachedCast<KPLRasterizer>(object.get());
            rasterizer && rasterizer->enabled())
            rasterizer->renderPath(path, context);
    if (gc)
        gc->restoreGState();
}

QSet<QString> KPLRasterizerGroup::observableKeyPaths() const
{
    return Super::observableKeyPaths() << QStringLiteral("rasterizerList");
}

void KPLRasterizerGroup::observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                                const platform::KeyValueChange &change,
                                                void *context)
{
    if (context == observationContext()) {
        const bool isGroup = dynamic_cast<KPLRasterizerGroup *>(object) != nullptr;
        // A group is a rasterizer too, so it is told apart first. Any observed key of a plain
        // member counts as a display change, but a sub-group counts only through "needsDisplay",
        // which it already announces for its own members.
        if ((isGroup && keyPath == QLatin1String("needsDisplay")) ||
            (!isGroup && dynamic_cast<KPLRasterizer *>(object))) {
            // The notice before the change opens the pair and the one after it closes it, so the
            // group's announcement brackets the member's change.
            if (change.isPrior)
                willChangeValueForKey(QStringLiteral("needsDisplay"));
            else
                didChangeValueForKey(QStringLiteral("needsDisplay"));
            return;
        }
        // Other keys of a sub-group stop here instead of reaching the base class.
        if (isGroup)
            return;
    }
    Super::observeValueForKeyPath(keyPath, object, change, context);
}

void KPLRasterizerGroup::listWillChange(platform::KeyValueChangeKind kind, KPLObject *object,
                                        qint64 index)
{
    // The base class goes first here and last in listDidChange, so the group's announcements nest
    // inside its own.
    Super::listWillChange(kind, object, index);
    if (!hasObservers())
        return;
    // A setting concerns the whole list, so no index is used, and the ends are announced here
    // because a reorder does not pass through the indexed methods.
    if (kind == platform::KeyValueChangeKind::Setting) {
        willChangeValueForKey(QStringLiteral("firstRasterizer"));
        willChangeValueForKey(QStringLiteral("lastRasterizer"));
        willChangeValueForKey(QStringLiteral("rasterizerList"));
    } else if (platform::cachedCast<KPLRasterizer>(object)) {
        willChange(kind, platform::IndexSet(index), QStringLiteral("rasterizerList"));
    }
}

void KPLRasterizerGroup::listDidChange(platform::KeyValueChangeKind kind, KPLObject *object,
                                       qint64 index)
{
    if (hasObservers()) {
        // Mirrors the branches of listWillChange in reverse order; a key added to one must be
        // added to the other to keep the calls paired.
        if (kind == platform::KeyValueChangeKind::Setting) {
            didChangeValueForKey(QStringLiteral("rasterizerList"));
            didChangeValueForKey(QStringLiteral("lastRasterizer"));
            didChangeValueForKey(QStringLiteral("firstRasterizer"));
        } else if (platform::cachedCast<KPLRasterizer>(object)) {
            didChange(kind, platform::IndexSet(index), QStringLiteral("rasterizerList"));
        }
    }
    Super::listDidChange(kind, object, index);
}
