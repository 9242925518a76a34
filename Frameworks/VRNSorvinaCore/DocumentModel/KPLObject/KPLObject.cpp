/*
 * Keeps the links between objects in both directions. An owner holds its sub-objects strongly, in
 * a list, in named links and as data, while a sub-object keeps raw and weak links back, with
 * controllers apart from other owners. Linking a named object or data leads to addOwner and
 * letting go leads to removeOwnerLink; their hooks move whole subtrees into or out of a document
 * and inform observers. Changes travel through propagate to owners, controllers and delegates.
 * Named links, the UUID and the document are guarded by a recursive lock drawn from a shared pool.
 */
#include "KPLObject.h"

#include "DocumentModel/KPLObject/KPLNamedLinks.h"
#include "DocumentModel/KPLObject/KPLObjectReasons.h"
#include "DocumentModel/KPLObjectType/KPLObjectType.h"
#include "DocumentModel/KPLObjectType/KPLObjectTypeHandler.h"

#include "Commands/VRNCommandProcessor/VRNCommandManager.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <atomic>
#include <random>
#include <utility>

// Keys into the one named-link table each object has. Two uses of the same key would get in each
// other's way, so a new key needs a text of its own.
const QString KPLObjectLinkModifier = QStringLiteral("KPLObject:Modifier");
const QString KPLObjectLinkInheritsFrom = QStringLiteral("KPLObject:InheritsFrom");
const QString KPLObjectLinkIndexConverter = QStringLiteral("KPLObject:IndexConverter");
const QString KPLObjectCacheRepository = QStringLiteral("KPLObject:CacheRepository");
const QString KPLObjectCacheCriteria = QStringLiteral("KPLObject:CacheCriterias");
const QString KPLTypedObjectLinkTypeReference = QStringLiteral("KPLTypedObjectLinkTypeReference");

const QString KPLOBJRangeException = QStringLiteral("KPLOBJRangeException");
// Texts with placeholders are completed by KPLObjectReasons::filled, which knows %ld and %@ and no
// other kind.
const QString KPLOBJRangeException_F =
    QStringLiteral("Range exception: Index %ld is out of range (0..%ld)");
const QString KPLOBJInvalRangeException = QStringLiteral("KPLOBJInvalRangeException");
const QString KPLOBJInvalRangeException_F =
    QStringLiteral("Invalid range exception. Range length is zero!");
const QString KPLOBJInvalArgException = QStringLiteral("KPLOBJInvalArgException");
const QString KPLOBJInvalArgException_F = QStringLiteral("Invalid argument exception");
const QString KPLOBJNoOwnersException = QStringLiteral("KPLOBJNoOwnersException");
const QString KPLOBJNoOwnersException_F =
    QStringLiteral("Operation failed, cause object has no owners at all.");
const QString KPLOBJCannotLinkNamed = QStringLiteral("KPLOBJCannotLinkNamed");
const QString KPLOBJCannotLinkNamed_F =
    QStringLiteral("Operation failed, cause object for key exists. Unlink existing object first.");
const QString KPLOBJCannotUnlinkNamed = QStringLiteral("KPLOBJCannotUnlinkNamed");
const QString KPLOBJCannotUnlinkNamed_F = QStringLiteral(
    "Named object could not be unlinked from receiver. Object may not be linked to receiver.");
const QString KPLOBJClassNAException = QStringLiteral("KPLOBJClassNAException");
const QString KPLOBJClassNAException_F =
    QStringLiteral("Class %@ is not available. Load module defining class first.");
const QString KPLOBJNoSingleOwnerException = QStringLiteral("KPLOBJNoSingleOwnerException");
const QString KPLOBJNoSingleOwnerException_F =
    QStringLiteral("There are more than one owners of class %@.");
const QString KPLOBJDuplicateSubObjectException =
    QStringLiteral("Sub object already exists in receiver.");
const QString KPLOBJDuplicateSubObjectException_F =
    QStringLiteral("You tried to insert an object that already is linked to receiver.");

PLATFORM_DEFINE_CLASS(KPLObject, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(KPLCacheRepository, [](platform::Class &) {})

namespace {
// One count for all objects. Relaxed order keeps the count itself exact but orders no other
// memory, so it does not replace the object lock for reading a table.
std::atomic<quint64> namedLinksGeneration{0};
} // namespace

quint64 KPLNamedLinks::generation()
{
    return namedLinksGeneration.load(std::memory_order_relaxed);
}

void KPLNamedLinks::advance()
{
    namedLinksGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Each argument replaces the leftmost placeholder left in the text, of either kind: 7 and 5 turn
// the range text into "Index 7 is out of range (0..5)". Surplus arguments are ignored and surplus
// placeholders stay in the text.
QString KPLObjectReasons::filled(QString format, const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const qsizetype ld = format.indexOf(QLatin1String("%ld"));
        const qsizetype at = format.indexOf(QLatin1String("%@"));
        qsizetype position = -1;
        qsizetype width = 0;
        // %ld is taken when it comes before %@ or when there is no %@; the width is the length of
        // the placeholder being replaced.
        if (ld >= 0 && (at < 0 || ld < at)) {
            position = ld;
            width = 3;
        } else if (at >= 0) {
            position = at;
            width = 2;
        }
        if (position < 0)
            break;
        format.replace(position, width, argument);
    }
    return format;
}

// Callers depend on this not returning: addOwner and removeOwnerLink go on to use the very pointer
// they have just found to be null.
void KPLObjectReasons::raise(const QString &name, const QString &reason)
{
    platform::raise(name, reason);
}

void KPLObjectReasons::raiseRange(qint64 index, qint64 count)
{
    platform::raise(KPLOBJRangeException, filled(KPLOBJRangeException_F,
                                                 {QString::number(index), QString::number(count)}));
}

KPLObject::KPLObject() = default;

KPLObject::~KPLObject()
{
    // Owners hold their sub-objects strongly, so nothing that is still owned
    // is destroyed: a destroyed object has no live owners and only lets go
    // of what it holds.
    std::unique_ptr<KPLObjectList> downlinks = std::move(m_downlinks);
    if (downlinks) {
        // Last first, also when they go: an object shared by many owners
        // then finds each owner at the end of its owner list.
        for (qsizetype i = downlinks->size() - 1; i >= 0; --i)
            dropSubObjectOnDestruction(downlinks->at(i));
        while (!downlinks->isEmpty())
            downlinks->removeLast();
    }
    // Emptied before the loop, like the list above, so code called back from a sub-object finds no
    // named links here. The local table keeps the values alive until their links to this owner are
    // gone.
    const KPLNamedLinkTable named = std::exchange(m_namedLinks, KPLNamedLinkTable());
    for (const platform::ObjectPtr &value : named)
        dropSubObjectOnDestruction(value);
    platform::ObjectPtr data = std::move(m_data);
    dropSubObjectOnDestruction(data);
}

// Objects share 64 mutexes, chosen by address: 0x1000 gives 64 % 64 = 0, 0x1040 gives 1, and
// 0x2000 gives 0 again. Unrelated objects can thus hold the same mutex, which is one reason it has
// to be recursive; the other is that locked methods here call each other.
std::recursive_mutex &KPLObject::objectLock() const
{
    static std::array<std::recursive_mutex, 64> pool;
    // Objects are at least 64 bytes apart: the low bits tell nothing.
    return pool[(quintptr(this) >> 6) % pool.size()];
}

// Called from the destructor, which an exception must not leave, so a platform::Exception is
// logged and the next sub-object still gets its turn. The false tells removeOwnerLink that the
// owner can no longer be asked for its class or its observer side.
void KPLObject::dropSubObjectOnDestruction(const platform::ObjectPtr &subObject)
{
    auto *child = platform::cachedCast<KPLObject>(subObject.get());
    if (!child)
        return;
    try {
        child->removeOwnerLink(this, false);
    } catch (const platform::Exception &e) {
        platform::log(QStringLiteral("KPLObject: could not release sub object %1: %2")
                          .arg(child->description(), e.reason()));
    }
}

QUuid KPLObject::makeUUID()
{
    // A random (version 4) identifier from a per-thread generator seeded by
    // the system: the identifiers tell objects apart within a run and are
    // never archived, and asking the system for every one of them made
    // building and decoding large documents slow.
    thread_local std::mt19937_64 generator = [] {
        // Each thread seeds its own generator with four words from the system, so no lock is
        // needed and the threads do not run through one common sequence.
        std::seed_seq seed{
            QRandomGenerator::system()->generate(), QRandomGenerator::system()->generate(),
            QRandomGenerator::system()->generate(), QRandomGenerator::system()->generate()};
        return std::mt19937_64(seed);
    }();
    const quint64 high = generator();
    const quint64 low = generator();
    // Byte 0 is the most significant one: the shift runs from 56 for i = 0 down to 0 for i = 7.
    const auto byte = [low](int i) { return uchar(low >> (56 - 8 * i)); };
    // The fixed bits replace random ones: a third group of 0xABCD becomes 0x4BCD, and a byte(0) of
    // 0xFF becomes 0xBF. That leaves 122 random bits.
    return QUuid(uint(high >> 32), ushort(high >> 16),
                 ushort((high & 0x0FFF) | 0x4000), // version 4
                 uchar((byte(0) & 0x3F) | 0x80),   // RFC 4122 variant
                 byte(1), byte(2), byte(3), byte(4), byte(5), byte(6), byte(7));
}

void KPLObject::init()
{
    Super::init();
}

void KPLObject::initForDocument(const KPLObjectPtr &)
{
    init();
}

void KPLObject::initWithObjectType(const std::shared_ptr<KPLObjectType> &type)
{
    init();
    setObjectType(type);
}

void KPLObject::initForDocumentWithObjectType(const KPLObjectPtr &,
                                              const std::shared_ptr<KPLObjectType> &type)
{
    initWithObjectType(type);
}

// Made at the first request and then kept. The lock makes two threads asking at once get the same
// identifier. After setUUID with a null value the next call makes a fresh one.
QUuid KPLObject::UUID() const
{
    std::lock_guard guard(objectLock());
    if (m_UUID.isNull())
        m_UUID = makeUUID();
    return m_UUID;
}

void KPLObject::setUUID(const QUuid &uuid)
{
    std::lock_guard guard(objectLock());
    m_UUID = uuid;
}

KPLObjectClassLayer KPLObject::classLayer() const
{
    // The base class has no layer of its own, so concrete classes must override this. A virtual
    // call made from ~KPLObject also ends up here, because the derived part is gone by then.
    PLATFORM_ASSERT(false,
                    QStringLiteral("You must override +(KPLObjectClassLayer)classLayer in %1")
                        .arg(className()));
    return KPLObjectServiceClassLayer;
}

// Asks the virtual classLayer() once; a negative m_classLayer means it has not been asked. The
// stored value still answers while the object is being destroyed, which the code that follows raw
// owner links relies on.
KPLObjectClassLayer KPLObject::cachedClassLayer() const
{
    if (m_classLayer < 0)
        m_classLayer = classLayer();
    return KPLObjectClassLayer(m_classLayer);
}

bool KPLObject::matchesClassLayerMask(unsigned mask) const
{
    // An object has one layer while the mask can name several, so one common bit is enough.
    switch (cachedClassLayer()) {
    case KPLObjectModelClassLayer:
        return mask & KPLObjectModelClassLayerMask;
    case KPLObjectControllerClassLayer:
        return mask & KPLObjectControllerClassLayerMask;
    case KPLObjectServiceClassLayer:
        return mask & KPLObjectServiceClassLayerMask;
    }
    return false;
}

KPLObjectPtr KPLObject::documentModel() const
{
    PLATFORM_ASSERT(cachedClassLayer() == KPLObjectModelClassLayer,
                    QStringLiteral("Cannot get document of object that does not belong to "
                                   "document model layer"));
    // The model is only held weakly: once it is destroyed this returns null, although
    // m_documentModelRaw still has its address.
    std::lock_guard guard(objectLock());
    return std::static_pointer_cast<KPLObject>(m_documentModel.lock());
}

void KPLObject::setDocumentModel(const KPLObjectPtr &documentModel)
{
    PLATFORM_ASSERT(cachedClassLayer() == KPLObjectModelClassLayer,
                    QStringLiteral("Cannot set document of object that does not belong to "
                                   "document model layer"));
    std::lock_guard guard(objectLock());
    // Three forms of the same model, to be changed together: the weak one tells whether it is
    // alive, the raw one serves for comparing addresses, and the root one saves a cast. The last
    // two may be followed only while the weak one has not expired.
    m_documentModel = documentModel;
    m_documentModelRaw = documentModel.get();
    m_documentModelRoot = platform::cachedCast<KPLDocumentModelRoot>(documentModel.get());
}

bool KPLObject::belongsToDocument() const
{
    // Tested first because documentModel() asserts on any other layer.
    if (cachedClassLayer() != KPLObjectModelClassLayer)
        return false;
    return documentModel() != nullptr;
}

platform::ObjectPtr KPLObject::commandManager() const
{
    if (cachedClassLayer() != KPLObjectModelClassLayer)
        return nullptr;
    const KPLObjectPtr model = documentModel();
    auto *root = platform::cachedCast<KPLDocumentModelRoot>(model.get());
    if (!root)
        return nullptr;
    // Held in a shared pointer so that the document outlives the cast and the caller gets a share
    // in it instead of a bare pointer.
    platform::ObjectPtr base = root->baseDocument();
    return platform::cachedCast<VRNCommandManager>(base.get()) ? base : nullptr;
}

// ---- Owners

void KPLObject::addOwner(const KPLObjectPtr &owner, int mode)
{
    if (!owner)
        KPLObjectReasons::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
    // The results are dropped on purpose: the calls fill both caches while the objects are whole.
    // When the owner is destroyed later, its layer is read again, and classLayer() would then run
    // the base version, which asserts.
    owner->cachedClassLayer();
    cachedClassLayer();
    const bool controller = owner->isControllerClass();
    // A reference to the member itself, so making or resetting the list below changes the object.
    // Links in the controller list count neither for countOwners() nor for membership in a
    // document.
    std::unique_ptr<OwnerList> &list = controller ? m_controllerUplinks : m_uplinks;
    if (!list)
        list = std::make_unique<OwnerList>();
    // Added before the hook runs, because the hook recognises a first owner by a list of one
    // entry. There is one entry for each link, so an owner that links this object twice is listed
    // twice. The raw pointer can still be compared after the weak one has expired.
    list->push_back({owner.get(), owner});
    try {
        hasBecomeSubObjectOf(owner.get(), mode);
    } catch (...) {
        // The link is not made when joining fails.
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            if (it->raw == owner.get()) {
                // The search runs from the back to hit the entry made last, not an older one of
                // the same owner. The base() of the next reverse iterator is the forward iterator
                // to the element that it points at.
                list->erase(std::next(it).base());
                break;
            }
        }
        if (list->empty())
            list.reset();
        throw;
    }
}

// Returns true for an object not seen before. Small sets stay in the array and are searched one by
// one; when its capacity is used up, the entries move into the hash set, and from then on only
// that set is asked.
bool KPLObject::SeenObjects::insert(KPLObject *object)
{
    if (!m_many.isEmpty()) {
        // Comparing the size before and after tells a new object from a known one with a single
        // look-up.
        const qsizetype before = m_many.size();
        m_many.insert(object);
        return m_many.size() != before;
    }
    if (std::find(m_few.cbegin(), m_few.cend(), object) != m_few.cend())
        return false;
    if (m_few.size() < m_few.capacity()) {
        m_few.append(object);
        return true;
    }
    m_many = QSet<KPLObject *>(m_few.cbegin(), m_few.cend());
    m_many.insert(object);
    return true;
}

// Gathers the model-layer objects below that are in no document yet, each parent before its
// children. A child of another layer or with a document is passed over together with everything
// below it. The seen set ends loops and keeps an object reached twice from being listed twice.
void KPLObject::collectSubtreeJoining(KPLObject *object, const KPLObject *model, SeenObjects &seen,
                                      KPLObjectList &collected)
{
    object->enumerateSubObjects([&](const platform::ObjectPtr &value, bool &) {
        auto child = platform::cachedPointerCast<KPLObject>(value);
        if (!child || !seen.insert(child.get()))
            return;
        if (child->cachedClassLayer() != KPLObjectModelClassLayer || child->m_documentModelRaw)
            return;
        collected.append(child);
        collectSubtreeJoining(child.get(), model, seen, collected);
    });
}

void KPLObject::hasBecomeSubObjectOf(KPLObject *owner, int)
{
    PLATFORM_ASSERT(owner != nullptr, QStringLiteral("Invalid parameter not satisfying: [anObject "
                                                     "isKindOfClass:[KPLObject class]]"));
    // Only the first owner decides on the document: addOwner has already added the link, so a size
    // of 1 means there was none before. Further owners leave the document as it is.
    if (cachedClassLayer() == KPLObjectModelClassLayer &&
        owner->cachedClassLayer() == KPLObjectModelClassLayer && m_uplinks &&
        m_uplinks->size() == 1) {
        // The owner's document or, if it has none and is a document root itself, the owner. A root
        // without a base document counts as no document.
        KPLObjectPtr model = owner->documentModel();
        if (!model && platform::cachedCast<KPLDocumentModelRoot>(owner))
            model = owner->selfObject();
        auto *root = platform::cachedCast<KPLDocumentModelRoot>(model.get());
        if (!root || !root->baseDocument())
            model = nullptr;
        if (model) {
            KPLObjectList collected{selfObject()};
            SeenObjects seen(this);
            collectSubtreeJoining(this, model.get(), seen, collected);
            // Three full passes instead of one: every object hears of the move before any has
            // changed, and when the first one hears that it has moved, the whole subtree already
            // answers with the new document.
            for (const KPLObjectPtr &object : std::as_const(collected))
                object->objectWillMoveToDocumentModel(model);
            for (const KPLObjectPtr &object : std::as_const(collected))
                object->setDocumentModel(model);
            for (const KPLObjectPtr &object : std::as_const(collected))
                object->objectDidMoveToDocumentModel(model);
        } else if (m_documentModelRaw) {
            // A document left over from earlier is dropped when the new owner is in none. Only
            // this object is reset, not its subtree.
            setDocumentModel(nullptr);
        }
    }
    // Views, controllers and their sharings have no key paths for an owner
    // to observe: linking them (a view tree holds a few for every shape it
    // shows) asks the owner nothing.
    if (cachedClassLayer() == KPLObjectControllerClassLayer)
        return;
    // The owner first: building the key paths costs more than asking it.
    if (auto *observer = platform::cachedCast<KPLSubobjectObserver>(owner);
        observer && observer->takesObservableAdded() && !observableKeyPaths().isEmpty())
        observer->observableWasAdded(this);
}

// Gathers what leaves the document along with the object. A child goes only if a single owner link
// in this model holds it; with a second one, say a style used by two layers, it stays, and nothing
// below it is looked at.
void KPLObject::collectSubtreeLeaving(KPLObject *object, const KPLObject *model, SeenObjects &seen,
                                      KPLObjectList &collected)
{
    object->enumerateSubObjects([&](const platform::ObjectPtr &value, bool &) {
        auto child = platform::cachedPointerCast<KPLObject>(value);
        if (!child || !seen.insert(child.get()))
            return;
        if (child->cachedClassLayer() != KPLObjectModelClassLayer ||
            child->m_documentModelRaw != model)
            return;
        // Only whether there is exactly one counts: stop at the second.
        qint64 inModel = 0;
        if (child->m_uplinks) {
            // The raw pointers are followed because an owner in destruction can no longer be
            // locked through its weak link. Its layer and document are still there to read.
            for (const OwnerLink &link : *child->m_uplinks) {
                if (link.raw->cachedClassLayer() == KPLObjectModelClassLayer &&
                    link.raw->m_documentModelRaw == model && ++inModel > 1)
                    break;
            }
        }
        if (inModel != 1)
            return;
        collected.append(child);
        collectSubtreeLeaving(child.get(), model, seen, collected);
    });
}

// Must run while the link still exists, as it looks for owner among the links. Only the loss of
// the last model-layer owner counts: with owners A and B, letting go of A changes nothing, and
// letting go of B afterwards takes the subtree out of the document.
void KPLObject::willBeRemovedFromOwner(KPLObject *owner)
{
    if (cachedClassLayer() == KPLObjectModelClassLayer &&
        owner->cachedClassLayer() == KPLObjectModelClassLayer && m_documentModelRaw && m_uplinks) {
        // The owners of layer 0, raw: the owner may be on its way out.
        KPLObject *lastLayerZero = nullptr;
        qint64 layerZeroOwners = 0;
        // Only whether there is exactly one counts: stop at the second.
        for (const OwnerLink &link : *m_uplinks) {
            if (link.raw->cachedClassLayer() == KPLObjectModelClassLayer) {
                lastLayerZero = link.raw;
                if (++layerZeroOwners > 1)
                    break;
            }
        }
        if (layerZeroOwners == 1 && lastLayerZero == owner) {
            // Used only to compare addresses in the walk, so it may belong to a model that no
            // longer exists.
            const KPLObject *model = m_documentModelRaw;
            KPLObjectList collected;
            // A model that is gone already (a model goes before what it
            // owned lets go of it) is in no document and may not be touched.
            const KPLDocumentModelRoot *root =
                m_documentModel.expired() ? nullptr : m_documentModelRoot;
            if (root && root->baseDocument())
                collected.append(selfObject());
            SeenObjects seen(this);
            collectSubtreeLeaving(this, model, seen, collected);
            // The same three passes as on joining, so that no object is told it has left while
            // others of the subtree still name the old document.
            for (const KPLObjectPtr &object : std::as_const(collected))
                object->objectWillMoveToDocumentModel(nullptr);
            for (const KPLObjectPtr &object : std::as_const(collected))
                object->setDocumentModel(nullptr);
            for (const KPLObjectPtr &object : std::as_const(collected))
                object->objectDidMoveToDocumentModel(documentModel());
        }
    }
}

void KPLObject::removeOwner(KPLObject *owner)
{
    PLATFORM_ASSERT(owner != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: anObject != nil"));
    removeOwnerLink(owner, true);
}

void KPLObject::removeOwnerLink(KPLObject *owner, bool ownerAlive)
{
    // The hooks below may drop the last strong reference to this object; this one keeps it until
    // the function ends.
    const platform::ObjectPtr keepAlive = shared_from_this();
    // The order matters: document and observer are dealt with while the link is still in the list,
    // and hasBeenRemovedFromOwner runs after it is gone.
    willBeRemovedFromOwner(owner);
    // An owner in destruction is not asked, since its derived part, where the observer would be,
    // no longer exists.
    if (ownerAlive && cachedClassLayer() != KPLObjectControllerClassLayer) {
        if (auto *observer = platform::cachedCast<KPLSubobjectObserver>(owner);
            observer && observer->takesObservableRemoved() && !observableKeyPaths().isEmpty())
            observer->observableWillBeRemoved(this);
    }
    bool controller = false;
    if (ownerAlive) {
        controller = owner->isControllerClass();
    } else if (m_controllerUplinks) {
        // A destroyed owner no longer answers its class: find its list.
        controller = std::any_of(m_controllerUplinks->begin(), m_controllerUplinks->end(),
                                 [owner](const OwnerLink &link) { return link.raw == owner; });
    }
    std::unique_ptr<OwnerList> &list = controller ? m_controllerUplinks : m_uplinks;
    if (!list)
        KPLObjectReasons::raise(KPLOBJNoOwnersException, KPLOBJNoOwnersException_F);
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
        if (it->raw == owner) {
            // One call removes one link, the latest of this owner. An owner that linked the object
            // twice has to let go of it twice.
            list->erase(std::next(it).base());
            break;
        }
    }
    hasBeenRemovedFromOwner(owner);
    // The hook may have let go of further owners (a frame leaving its
    // spread's registries), emptying and dropping the list itself.
    if (list && list->empty()) {
        // An object without owners has no list at all, which addOwner and the checks for null
        // elsewhere build on. Losing the last controller does not count as leaving the tree.
        list.reset();
        if (!controller)
            hasBeenRemovedFromObjectTreeWithBaseObject(owner);
    }
}

// Passes the news down only to children whose single owner link is the one from here; a child with
// another owner is still part of some tree.
void KPLObject::hasBeenRemovedFromObjectTreeWithBaseObject(KPLObject *baseObject)
{
    for (const platform::ObjectPtr &value : subobjects()) {
        auto *child = platform::cachedCast<KPLObject>(value.get());
        if (child && child->countOwners() == 1)
            child->hasBeenRemovedFromObjectTreeWithBaseObject(baseObject);
    }
}

// Lists the owners in the order they were linked, once for each link. Owners in destruction no
// longer lock and are left out, so the result can be shorter than countOwners(). An empty filter
// accepts every live owner.
KPLObjectList KPLObject::liveOwners(const OwnerList *list,
                                    const std::function<bool(KPLObject *)> &filter)
{
    KPLObjectList result;
    if (!list)
        return result;
    for (qsizetype i = 0; i < list->size(); ++i) {
        auto owner = std::static_pointer_cast<KPLObject>((*list)[i].weak.lock());
        if (owner && (!filter || filter(owner.get())))
            result.append(owner);
    }
    return result;
}

KPLObjectList KPLObject::owners() const
{
    return liveOwners(m_uplinks.get(), {});
}

qint64 KPLObject::countOwners() const
{
    return m_uplinks ? qint64(m_uplinks->size()) : 0;
}

// Looks in both lists and compares raw addresses, so it also finds an owner that is just being
// destroyed.
bool KPLObject::isSubObjectOf(const KPLObject *owner) const
{
    if (!owner)
        return false;
    for (const OwnerList *list : {m_uplinks.get(), m_controllerUplinks.get()}) {
        if (list && std::any_of(list->begin(), list->end(),
                                [owner](const OwnerLink &link) { return link.raw == owner; }))
            return true;
    }
    return false;
}

KPLObjectList KPLObject::ownersOfKind(const platform::Class &cls) const
{
    return liveOwners(m_uplinks.get(), [&cls](KPLObject *owner) { return owner->isKindOf(cls); });
}

// Compares the type objects by address, not by identifier. A null type finds the owners that have
// no type.
KPLObjectList KPLObject::ownersOfType(const KPLObjectType *type) const
{
    return liveOwners(m_uplinks.get(),
                      [type](KPLObject *owner) { return owner->objectType().get() == type; });
}

KPLObjectList KPLObject::ownersMatchingClassLayerMask(unsigned mask) const
{
    return liveOwners(m_uplinks.get(),
                      [mask](KPLObject *owner) { return owner->matchesClassLayerMask(mask); });
}

// A null model finds the model-layer owners that are in no document.
KPLObjectList KPLObject::ownersAssociatedWithDocumentModel(const KPLObject *documentModel) const
{
    return liveOwners(m_uplinks.get(), [documentModel](KPLObject *owner) {
        return owner->cachedClassLayer() == KPLObjectModelClassLayer &&
               owner->m_documentModelRaw == documentModel;
    });
}

KPLObjectList
KPLObject::filteredOwnersUsingFunction(const std::function<bool(KPLObject *)> &filter) const
{
    return liveOwners(m_uplinks.get(), filter);
}

// Null means there is none; more than one link from owners of the class raises, so a caller never
// gets an arbitrary pick.
KPLObjectPtr KPLObject::singleOwnerOfClass(const platform::Class &cls) const
{
    const KPLObjectList found = ownersOfKind(cls);
    if (found.size() > 1)
        KPLObjectReasons::raise(
            KPLOBJNoSingleOwnerException,
            KPLObjectReasons::filled(KPLOBJNoSingleOwnerException_F, {cls.name()}));
    return found.isEmpty() ? nullptr : found.first();
}

KPLObjectList KPLObject::controllers() const
{
    return liveOwners(m_controllerUplinks.get(), {});
}

qint64 KPLObject::countControllers() const
{
    return m_controllerUplinks ? qint64(m_controllerUplinks->size()) : 0;
}

KPLObjectList KPLObject::controllersOfKind(const platform::Class &cls) const
{
    return liveOwners(m_controllerUplinks.get(),
                      [&cls](KPLObject *owner) { return owner->isKindOf(cls); });
}

KPLObjectList KPLObject::controllersOfType(const KPLObjectType *type) const
{
    return liveOwners(m_controllerUplinks.get(),
                      [type](KPLObject *owner) { return owner->objectType().get() == type; });
}

KPLObjectList
KPLObject::filteredControllersUsingFunction(const std::function<bool(KPLObject *)> &filter) const
{
    return liveOwners(m_controllerUplinks.get(), filter);
}

KPLObjectPtr KPLObject::singleControllerOfClass(const platform::Class &cls) const
{
    const KPLObjectList found = controllersOfKind(cls);
    if (found.size() > 1)
        KPLObjectReasons::raise(
            KPLOBJNoSingleOwnerException,
            KPLObjectReasons::filled(KPLOBJNoSingleOwnerException_F, {cls.name()}));
    return found.isEmpty() ? nullptr : found.first();
}

// Sends to owners, then controllers, then delegates. Each receiver is held by a shared pointer
// during its call, so it cannot vanish if the call itself gives it up.
void KPLObject::propagate(const std::function<void(KPLObjectChangePropagation &)> &send)
{
    // Counts are read again after each send: receivers may change the lists.
    for (qsizetype i = 0; m_uplinks && i < m_uplinks->size(); ++i) {
        if (auto owner = std::static_pointer_cast<KPLObject>((*m_uplinks)[i].weak.lock()))
            send(*owner);
    }
    for (qsizetype i = 0; m_controllerUplinks && i < m_controllerUplinks->size(); ++i) {
        if (auto owner = std::static_pointer_cast<KPLObject>((*m_controllerUplinks)[i].weak.lock()))
            send(*owner);
    }
    for (size_t i = 0; i < m_delegates.size(); ++i) {
        platform::ObjectPtr delegate = m_delegates[i].lock();
        if (auto *receiver = platform::cachedCast<KPLObjectChangePropagation>(delegate.get()))
            send(*receiver);
    }
}

// ---- Named links

platform::ObjectPtr KPLObject::linkObject(const platform::ObjectPtr &object, const QString &key)
{
    PLATFORM_ASSERT(object != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: anObject != nil"));
    PLATFORM_ASSERT(!key.isEmpty(),
                    QStringLiteral("Invalid parameter not satisfying: aKey != nil"));
    std::lock_guard guard(objectLock());
    // A key in use is refused, not replaced; overlinkObjectForKey is there for replacing.
    if (m_namedLinks.contains(key))
        KPLObjectReasons::raise(KPLOBJCannotLinkNamed, KPLOBJCannotLinkNamed_F);
    // The entry is made before addOwner, so the hooks that run there already find the object under
    // its key. Values that are not KPLObjects are only stored and get no owner link.
    m_namedLinks.insert(key, object);
    namedLinkChanged(key);
    if (auto linked = platform::cachedPointerCast<KPLObject>(object)) {
        try {
            linked->addOwner(selfObject());
        } catch (const platform::Exception &e) {
            // addOwner leaves no owner link behind when it fails.
            m_namedLinks.remove(key);
            // The removal is a change of the table like the insertion before, so flags derived
            // from the table must be brought up to date again.
            namedLinkChanged(key);
            KPLNamedLinks::advance();
            platform::log(QStringLiteral("KPLObject Exception: -linkObject:forKey: %1")
                              .arg(QString::fromUtf8(e.what())));
            throw;
        }
    }
    return object;
}

void KPLObject::unlinkObjectForKey(const QString &key)
{
    PLATFORM_ASSERT(!key.isEmpty(),
                    QStringLiteral("Invalid parameter not satisfying: aKey != nil"));
    std::lock_guard guard(objectLock());
    if (!m_namedLinks.contains(key))
        return;
    // Taking the value out keeps it alive in the local pointer while removeOwner runs its hooks,
    // even if the table held the last reference. A key that is not there is no error and returns
    // above.
    const platform::ObjectPtr object = m_namedLinks.take(key);
    namedLinkChanged(key);
    if (auto *linked = platform::cachedCast<KPLObject>(object.get())) {
        try {
            linked->removeOwner(this);
        } catch (const platform::Exception &) {
            // When the object refuses to go, the table gets its entry back, so link and owner
            // entry do not drift apart, and the caller sees the general unlink error in place of
            // the first one.
            m_namedLinks.insert(key, object);
            namedLinkChanged(key);
            KPLNamedLinks::advance();
            KPLObjectReasons::raise(KPLOBJCannotUnlinkNamed, KPLOBJCannotUnlinkNamed_F);
        }
    }
}

void KPLObject::overlinkObjectForKey(const QString &key, const platform::ObjectPtr &object)
{
    std::lock_guard guard(objectLock());
    // Setting the same object again causes no hooks. This also covers null for a key that is not
    // in the table, since value() gives null there.
    if (m_namedLinks.value(key) == object)
        return;
    // The old object has to go first because linkObject refuses a key in use. A null object
    // therefore simply clears the key.
    unlinkObjectForKey(key);
    if (object)
        linkObject(object, key);
}

// Call this after every change of m_namedLinks, not before: the flag is read from the table as it
// stands. indexConverter() trusts the flag and would miss a converter linked without this call.
void KPLObject::namedLinkChanged(const QString &key)
{
    if (key == KPLObjectLinkIndexConverter)
        m_hasIndexConverter.store(m_namedLinks.contains(key), std::memory_order_relaxed);
    namedLinkDidChange(key);
}

platform::ObjectPtr KPLObject::linkedObjectForKey(const QString &key) const
{
    std::lock_guard guard(objectLock());
    return m_namedLinks.value(key);
}

QMap<QString, platform::ObjectPtr> KPLObject::namedLinks() const
{
    std::lock_guard guard(objectLock());
    return m_namedLinks.toMap();
}

QStringList KPLObject::namedLinksKeys() const
{
    std::lock_guard guard(objectLock());
    return m_namedLinks.keys();
}

void KPLObject::removeAllNamedLinks()
{
    std::lock_guard guard(objectLock());
    // Runs over a list of keys made beforehand, because each unlinking changes the table.
    for (const QString &key : namedLinksKeys())
        unlinkObjectForKey(key);
}

// Since this is noexcept, an exception leaving it would end the program, so every step catches all
// of them.
void KPLObject::releaseLinksOfFailedDecoding() noexcept
{
    // Each step on its own: a half-decoded object may refuse one of them.
    try {
        removeAllNamedLinks();
    } catch (...) {
        // The decoding failure is reported already; the other steps still run.
    }
    try {
        removeAllObjects();
    } catch (...) {
        // As above: the object is dropped whatever this step refuses.
    }
    try {
        setData(nullptr);
    } catch (...) {
        // As above: the object is dropped whatever this step refuses.
    }
}

// ---- Data, delegates, modifier

void KPLObject::setData(const platform::ObjectPtr &data)
{
    if (data == m_data)
        return;
    // Keeps the old data alive through its removal, for putting it back on failure and for the
    // message at the end.
    const platform::ObjectPtr oldData = m_data;
    if (auto *old = platform::cachedCast<KPLObject>(oldData.get()))
        old->removeOwner(this);
    m_data = data;
    if (auto linked = platform::cachedPointerCast<KPLObject>(data)) {
        try {
            linked->addOwner(selfObject());
        } catch (...) {
            // If the new data cannot be linked, the old data returns with its owner link, and the
            // exception goes on without a change being announced.
            m_data = oldData;
            if (auto old = platform::cachedPointerCast<KPLObject>(oldData))
                old->addOwner(selfObject());
            throw;
        }
    }
    // A view or controller is given its data as it is made, before anything
    // owns it: nobody to tell, and no message to build.
    if (m_uplinks || m_controllerUplinks || !m_delegates.empty())
        propagate([&](KPLObjectChangePropagation &receiver) {
            receiver.kplObjectDataChangedFrom(this, oldData, data);
        });
}

QList<platform::ObjectPtr> KPLObject::delegates() const
{
    QList<platform::ObjectPtr> result;
    for (const auto &delegate : m_delegates) {
        if (platform::ObjectPtr live = delegate.lock())
            result.append(live);
    }
    return result;
}

void KPLObject::addDelegate(const platform::ObjectPtr &delegate)
{
    // Held weakly, so a delegate does not live longer because of this object. Adding the same one
    // twice makes it receive each change twice.
    if (delegate)
        m_delegates.push_back(delegate);
}

void KPLObject::removeDelegate(const platform::Object *delegate)
{
    // Removes every entry of this delegate and uses the pass to drop those whose object is gone.
    std::erase_if(m_delegates, [delegate](const std::weak_ptr<platform::Object> &entry) {
        const platform::ObjectPtr live = entry.lock();
        return !live || live.get() == delegate;
    });
}

platform::ObjectPtr KPLObject::modifier() const
{
    return linkedObjectForKey(KPLObjectLinkModifier);
}

void KPLObject::setModifier(const platform::ObjectPtr &modifier)
{
    overlinkObjectForKey(KPLObjectLinkModifier, modifier);
}

// ---- Attributes

QVariantMap KPLObject::attributes() const
{
    return m_attributes ? *m_attributes : QVariantMap();
}

QVariant KPLObject::attribute(const QString &key) const
{
    return m_attributes ? m_attributes->value(key) : QVariant();
}

void KPLObject::setAttribute(const QString &key, const QVariant &value)
{
    // Only a null key is refused; an empty string that is not null is accepted as a key.
    if (key.isNull())
        KPLObjectReasons::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
    // An invalid value means removal, so attribute() returning an invalid QVariant means that the
    // key is absent.
    if (!value.isValid()) {
        removeAttribute(key);
        return;
    }
    if (!m_attributes)
        m_attributes = std::make_unique<QVariantMap>();
    m_attributes->insert(key, value);
}

void KPLObject::removeAttribute(const QString &key)
{
    if (!m_attributes)
        return;
    m_attributes->remove(key);
    // A map without entries is given up, so a null m_attributes means no attributes. Objects
    // without any pay for a pointer only.
    if (m_attributes->isEmpty())
        m_attributes.reset();
}

void KPLObject::removeAllAttributes()
{
    m_attributes.reset();
}

void KPLObject::addAttributesFromDictionary(const QVariantMap &attributes)
{
    if (attributes.isEmpty())
        return;
    if (!m_attributes)
        m_attributes = std::make_unique<QVariantMap>();
    // Keys already present get the new value; the others stay. setAttributes replaces the whole
    // map instead.
    m_attributes->insert(attributes);
}

void KPLObject::setAttributesDictionary(const QVariantMap &attributes)
{
    setAttributes(attributes);
}

QStringList KPLObject::allAttributeNames() const
{
    return m_attributes ? m_attributes->keys() : QStringList();
}

void KPLObject::setAttributes(const QVariantMap &attributes)
{
    if (attributes.isEmpty())
        m_attributes.reset();
    else
        m_attributes = std::make_unique<QVariantMap>(attributes);
}

// ---- Sub-objects as a whole

QList<platform::ObjectPtr> KPLObject::subobjects() const
{
    // The result is a copy with the list first, then named links, then data; enumerateSubObjects
    // starts with the data. An object held in two of these places appears twice.
    std::lock_guard guard(objectLock());
    QList<platform::ObjectPtr> result;
    if (m_downlinks) {
        for (const KPLObjectPtr &object : std::as_const(*m_downlinks))
            result.append(object);
    }
    for (const platform::ObjectPtr &value : m_namedLinks)
        result.append(value);
    if (m_data)
        result.append(m_data);
    return result;
}

void KPLObject::enumerateSubObjects(
    const std::function<void(const platform::ObjectPtr &, bool &stop)> &block) const
{
    // The unlocking below gives back only this call's hold: a caller that already has objectLock()
    // keeps it while the block runs.
    std::unique_lock guard(objectLock());
    // A snapshot: the block may change the tree.
    const platform::ObjectPtr data = m_data;
    const KPLObjectList listed = m_downlinks ? *m_downlinks : KPLObjectList();
    const KPLNamedLinkTable named = m_namedLinks;
    // The block runs without this object's lock: a walk of a subtree (a
    // document read on a worker looks for its media that way) would
    // otherwise hold the lock of every object on the way down while it
    // takes the next one's, and two such walks, or one and the main
    // thread, could each wait for a lock the other holds.
    guard.unlock();
    bool stop = false;
    if (data) {
        block(data, stop);
        if (stop)
            return;
    }
    for (const KPLObjectPtr &object : listed) {
        block(object, stop);
        if (stop)
            return;
    }
    for (const platform::ObjectPtr &value : named) {
        block(value, stop);
        if (stop)
            return;
    }
}

// Hands over each object before what lies below it. Setting skip leaves out that object's own
// subtree, and its siblings still follow. An object reached by two ways is handed over once for
// each.
void KPLObject::enumerateObjectsInSubtree(
    const std::function<void(const platform::ObjectPtr &, bool &skip, bool &stop)> &block) const
{
    enumerateSubObjects([&block](const platform::ObjectPtr &object, bool &stopHere) {
        bool skip = false;
        bool stop = false;
        block(object, skip, stop);
        if (stop) {
            stopHere = true;
            return;
        }
        if (skip)
            return;
        if (auto *node = platform::cachedCast<KPLObject>(object.get()))
            node->enumerateObjectsInSubtree(block);
    });
}

// ---- Object type

std::shared_ptr<KPLObjectType> KPLObject::objectType() const
{
    return platform::cachedPointerCast<KPLObjectType>(
        linkedObjectForKey(KPLTypedObjectLinkTypeReference));
}

KPLObjectTypeHandler *KPLObject::objectTypeHandler() const
{
    const auto type = objectType();
    return type ? type->typeHandler() : nullptr;
}

void KPLObject::setObjectType(const std::shared_ptr<KPLObjectType> &type)
{
    std::lock_guard guard(objectLock());
    const auto oldType = objectType();
    if (oldType == type)
        return;
    // Exchanging a type for another with an equal identifier only changes the link; neither
    // handler is told, as the object keeps its kind of type.
    const bool sameIdentifier =
        oldType && type && oldType->typeIdentifier() == type->typeIdentifier();
    if (oldType && !sameIdentifier) {
        // The old handler is called while its type is still linked, so objectType() gives the old
        // type during the call.
        if (KPLObjectTypeHandler *handler = oldType->typeHandler())
            handler->willBeRemovedFromObject(this);
    }
    if (type) {
        // The link comes first, so the new handler already finds its type through objectType().
        overlinkObjectForKey(KPLTypedObjectLinkTypeReference, type);
        if (!sameIdentifier) {
            if (KPLObjectTypeHandler *handler = type->typeHandler())
                handler->hasBeenAddedToObject(this);
        }
    } else {
        unlinkObjectForKey(KPLTypedObjectLinkTypeReference);
    }
}

QString KPLObject::description() const
{
    return QStringLiteral("<%1: 0x%2>").arg(className()).arg(quintptr(this), 0, 16);
}
