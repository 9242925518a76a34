#pragma once

#include "DocumentModel/KPLObject/KPLNamedLinkTable.h"
#include "DocumentModel/KPLObject/KPLObjectChangePropagation.h"

#include "Categories/QORDeepObjectCopyingProtocol.h"
#include "Commands/VRNCommand/VRNCommandManagerOwner.h"
#include "Commands/VRNCommand/VRNCommandSubject.h"
#include "Foundation/Coding.h"
#include "Foundation/VRNObservableObject/VRNObservableObject.h"
#include "Runtime/IndexSet.h"
#include "Runtime/Range.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QVarLengthArray>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class KPLObject;
class KPLObjectType;
class KPLObjectTypeHandler;
class KPLIndexConverter;
class KPLObjectEnumerator;
using KPLObjectPtr = std::shared_ptr<KPLObject>;
using KPLObjectList = QList<KPLObjectPtr>;
// One way up the tree: from the topmost object reached down to a direct
// owner of the object asked (which is not part of it).
using KPLStructurePath = QList<KPLObjectPtr>;

// Which part of the system a class belongs to. Layer 0 is archived document
// data; only layer-0 objects know their document model and are deep-copied.
enum KPLObjectClassLayer : int {
    KPLObjectModelClassLayer = 0,
    KPLObjectControllerClassLayer = 1, // controllers and views
    KPLObjectServiceClassLayer = 2,    // run-time services, never archived
};
// Bits of a class-layer mask (matchesClassLayerMask).
inline constexpr unsigned KPLObjectModelClassLayerMask = 0x1000;
inline constexpr unsigned KPLObjectControllerClassLayerMask = 0x2000;
inline constexpr unsigned KPLObjectServiceClassLayerMask = 0x4000;

// Keys of the named links the tree itself uses.
extern const QString KPLObjectLinkModifier;           // "KPLObject:Modifier"
extern const QString KPLObjectLinkInheritsFrom;       // "KPLObject:InheritsFrom"
extern const QString KPLObjectLinkIndexConverter;     // "KPLObject:IndexConverter"
extern const QString KPLObjectCacheRepository;        // "KPLObject:CacheRepository"
extern const QString KPLObjectCacheCriteria;          // "KPLObject:CacheCriterias"
extern const QString KPLTypedObjectLinkTypeReference; // "KPLTypedObjectLinkTypeReference"

// Exceptions of the tree: the name (its own name as value) and the reason
// text (the same name followed by "_F").
extern const QString KPLOBJRangeException;
extern const QString KPLOBJRangeException_F; // filled with the index and the count
extern const QString KPLOBJInvalRangeException;
extern const QString KPLOBJInvalRangeException_F;
extern const QString KPLOBJInvalArgException;
extern const QString KPLOBJInvalArgException_F;
extern const QString KPLOBJNoOwnersException;
extern const QString KPLOBJNoOwnersException_F;
extern const QString KPLOBJCannotLinkNamed;
extern const QString KPLOBJCannotLinkNamed_F;
extern const QString KPLOBJCannotUnlinkNamed;
extern const QString KPLOBJCannotUnlinkNamed_F;
extern const QString KPLOBJClassNAException;
extern const QString KPLOBJClassNAException_F;
extern const QString KPLOBJNoSingleOwnerException;
extern const QString KPLOBJNoSingleOwnerException_F; // filled with the class name
// Inserting an object that is already listed.
extern const QString KPLOBJDuplicateSubObjectException;
extern const QString KPLOBJDuplicateSubObjectException_F;

// The key whose will/did-change notices frame the processing of an edit.
extern const QString VRNProcessingObjectChangesVPKey; // "processingObjectChanges"

// The node of every tree of the system: model objects, controllers, views
// and run-time registries.
//
// Ownership: a node owns its listed sub-objects, its named-link values and
// its data object (shared_ptr). It knows its owners through back links that
// never keep them alive; an owner that is destroyed unlinks its sub-objects
// on the way out, so a back link never dangles. Owners that are controllers
// sit in a separate list and never decide the document model. Delegates are
// weak too: one that is gone is skipped.
//
// Document model: a layer-0 object joins the model of its first layer-0
// owner (when that model has a base document), together with the layer-0
// objects below it, and leaves it with its last owner inside that model.
//
// Every structural change is announced to the owners, then the controller
// owners, then the delegates (KPLObjectChangePropagation), each list read
// again after every send, so receivers may change the lists.
//
// Errors: argument and range errors throw platform::Exception with the KPLOBJ
// names above, after the list, owner links and caches are restored;
// programming errors throw platform::AssertionFailure.
//
// Threads: the main thread. A recursive lock guards the object's document
// model, named links, sub-object snapshots and type; the listed sub-objects,
// owners, attributes and delegates are not locked. Objects share the locks
// of a small pool, picked by address (a document holds hundreds of
// thousands of objects): on the one thread that uses the tree a lock taken
// again is a recursion, so sharing changes nothing there.
class KPLObject : public VRNObservableObject,
                  public platform::Coding,
                  public QORDeepObjectCopyingProtocol,
                  public VRNCommandSubject,
                  public VRNCommandManagerOwner,
                  public KPLObjectChangePropagation
{
    PLATFORM_OBJECT(KPLObject, VRNObservableObject)

    KPLObject();
    ~KPLObject() override;

    // Creation. create<T>() runs init(); createForDocument<T>() runs
    // initForDocument(). A class that has nothing to do with the document
    // need not override initForDocument.
    void init() override;
    virtual void initForDocument(const KPLObjectPtr &document);
    void initWithObjectType(const std::shared_ptr<KPLObjectType> &type);
    void initForDocumentWithObjectType(const KPLObjectPtr &document,
                                       const std::shared_ptr<KPLObjectType> &type);
    template <typename T> static std::shared_ptr<T> createForDocument(const KPLObjectPtr &document)
    {
        auto object = std::make_shared<T>();
        object->initForDocument(document);
        return object;
    }
    // A new instance appended to (or inserted into) the owner's listed
    // sub-objects.
    template <typename T> static std::shared_ptr<T> createAndAddTo(const KPLObjectPtr &owner)
    {
        auto object = platform::create<T>();
        owner->addObject(object);
        return object;
    }
    template <typename T>
    static std::shared_ptr<T> createAndAddTo(const KPLObjectPtr &owner, qint64 index)
    {
        auto object = platform::create<T>();
        owner->insertObject(object, index);
        return object;
    }
    KPLObjectPtr selfObject() { return std::static_pointer_cast<KPLObject>(shared_from_this()); }

    // The object's identifier, made when first asked for: most objects
    // (the views and controllers of a document view, most of all) are
    // never asked.
    QUuid UUID() const;
    void setUUID(const QUuid &uuid);
    // A new random identifier (cheap: no system call per object).
    static QUuid makeUUID();

    // Every class answers its layer; the base class's answer is an
    // assertion failure.
    virtual KPLObjectClassLayer classLayer() const;
    bool matchesClassLayerMask(unsigned mask) const;
    // Whether the class is a controller class; controller owners sit in
    // their own list. Answered by the controller base class.
    virtual bool isControllerClass() const { return false; }

    // The document model (layer 0 only; other layers fail an assertion).
    KPLObjectPtr documentModel() const;
    void setDocumentModel(const KPLObjectPtr &documentModel);
    bool belongsToDocument() const;
    // The model's base document when it carries out commands, else null.
    platform::ObjectPtr commandManager() const override;
    virtual void objectWillMoveToDocumentModel(const KPLObjectPtr &) {}
    virtual void objectDidMoveToDocumentModel(const KPLObjectPtr &) {}
    virtual void writeToPasteboard(platform::Object *) {}
    // The presentable name of a property; null in the base class.
    virtual QString presentablePropertyNameForKey(const QString &) const { return {}; }

    // ---- Owners
    void addOwner(const KPLObjectPtr &owner, int mode = 0);
    void removeOwner(KPLObject *owner);
    // The live owners, in the order they were added.
    KPLObjectList owners() const;
    qint64 countOwners() const;
    bool isSubObjectOf(const KPLObject *owner) const;
    // Whether the candidate is an owner of this object, directly or further
    // up (inserting it below this object would close a cycle).
    bool isOwnedThrough(const KPLObject *candidate) const;
    KPLObjectList ownersOfKind(const platform::Class &cls) const;
    KPLObjectList ownersOfType(const KPLObjectType *type) const;
    KPLObjectList ownersMatchingClassLayerMask(unsigned mask) const;
    KPLObjectList ownersAssociatedWithDocumentModel(const KPLObject *documentModel) const;
    KPLObjectList filteredOwnersUsingFunction(const std::function<bool(KPLObject *)> &filter) const;
    // The only owner of the class, null when none; more than one throws
    // KPLOBJNoSingleOwnerException.
    KPLObjectPtr singleOwnerOfClass(const platform::Class &cls) const;

    // Override points of the owner protocol. Mode 0 is a live insertion,
    // mode 1 the rebuilding of owner links after decoding. The owner pointer
    // is good for the call only (during an owner's destruction only its
    // identity and layer may be used).
    virtual void hasBecomeSubObjectOf(KPLObject *owner, int mode);
    virtual void willBeRemovedFromOwner(KPLObject *owner);
    virtual void hasBeenRemovedFromOwner(KPLObject *) {}
    virtual void hasBeenRemovedFromObjectTreeWithBaseObject(KPLObject *baseObject);

    // ---- Controller owners
    KPLObjectList controllers() const;
    qint64 countControllers() const;
    KPLObjectList controllersOfKind(const platform::Class &cls) const;
    KPLObjectList controllersOfType(const KPLObjectType *type) const;
    KPLObjectList
    filteredControllersUsingFunction(const std::function<bool(KPLObject *)> &filter) const;
    KPLObjectPtr singleControllerOfClass(const platform::Class &cls) const;

    // ---- Listed sub-objects (KPLObject.ListedLinks.cpp)
    qint64 count() const;
    qint64 countOfObjects() const { return count(); }
    KPLObjectPtr objectAtIndex(qint64 index) const;
    KPLObjectPtr objectInObjectsAtIndex(qint64 index) const { return objectAtIndex(index); }
    KPLObjectPtr lastObject() const;
    // A copy of the list; empty without list.
    KPLObjectList objects() const;
    KPLObjectList arrayOfDownlinks() const { return objects(); }
    // The live list, or null when there is none.
    const KPLObjectList *downlinks() const { return m_downlinks.get(); }
    KPLObjectList objectsAtIndexes(const platform::IndexSet &indexes) const;
    KPLObjectList getObjects(const platform::Range &range) const;
    // Equality is identity for tree nodes.
    bool containsObject(const KPLObject *object) const;
    qint64 indexOfObject(const KPLObject *object) const;
    qint64 indexOfObjectIdenticalTo(const KPLObject *object) const;
    qint64 indexOfObject(const KPLObject *object, const platform::Range &range) const;
    qint64 indexOfObjectIdenticalTo(const KPLObject *object, const platform::Range &range) const;
    KPLObjectEnumerator objectEnumerator() const;
    KPLObjectEnumerator
    objectEnumeratorWithFilterFunction(std::function<bool(KPLObject *, void *)> filter,
                                       void *context) const;
    KPLObjectEnumerator objectEnumeratorWithObjectsKindOfClass(const platform::Class *cls) const;
    KPLObjectList reverseObjects() const;
    // Sub-objects kind of the class, in list order; empty when none. Caches
    // the result of one class until the list changes.
    KPLObjectList objectsOfKind(const platform::Class &cls);
    KPLObjectList objectsWhichAreMemberOfClass(const platform::Class &cls) const;
    qint64 countObjectsOfKind(const platform::Class &cls) const;
    KPLObjectPtr firstObjectOfKind(const platform::Class &cls) const;
    qint64 convertRelIndexToAbsIndexWithClass(qint64 relIndex, const platform::Class &cls) const;
    void makeListedObjectsPerform(const std::function<void(KPLObject &)> &action) const;

    // The two primitives; every other writer goes through them.
    void insertObject(const KPLObjectPtr &object, qint64 index);
    void removeObjectAtIndex(qint64 index);
    void addObject(const KPLObjectPtr &object);
    // Appends each element that is a KPLObject.
    void addObjectsFromArray(const QList<platform::ObjectPtr> &objects);
    void addObjectsFromArray(const KPLObjectList &objects);
    // Consecutive indexes starting at index.
    void insertObjects(const KPLObjectList &objects, qint64 index);
    // Objects in order, each at the lowest index not yet used.
    void insertObjects(const KPLObjectList &objects, const platform::IndexSet &indexes);
    void removeObject(const KPLObject *object);
    void removeObject(const KPLObject *object, const platform::Range &range);
    void removeObjectIdenticalTo(const KPLObject *object);
    void removeObjectIdenticalTo(const KPLObject *object, const platform::Range &range);
    void removeObjectsIdenticalToOfArray(const KPLObjectList &objects);
    void removeObjectsOfArray(const KPLObjectList &objects);
    void removeObjectsInRange(const platform::Range &range);
    void removeAllObjects();
    void removeObjectsAtIndexes(const platform::IndexSet &indexes);
    void replaceObjectAtIndex(qint64 index, const KPLObjectPtr &object);
    void replaceObjectsAtIndexes(const platform::IndexSet &indexes, const KPLObjectList &objects);
    void exchangeObjectAtIndex(qint64 index, qint64 otherIndex);
    void moveObjectFromIndex(qint64 from, qint64 to);
    // Sorts in place (a strict "less than"); sends no propagation message.
    void sortUsingComparator(const std::function<bool(KPLObject *, KPLObject *)> &less);
    void insertObjectInObjectsAtIndex(const KPLObjectPtr &object, qint64 index)
    {
        insertObject(object, index);
    }
    void removeObjectFromObjectsAtIndex(qint64 index) { removeObjectAtIndex(index); }
    void replaceObjectInObjectsAtIndex(qint64 index, const KPLObjectPtr &object)
    {
        replaceObjectAtIndex(index, object);
    }

    // Hooks of the list; they send the propagation messages.
    virtual void didInsertSubObject(KPLObject *object, qint64 index);
    virtual void willRemoveSubObjectAtIndex(qint64 index);
    virtual void didRemoveSubObject(KPLObject *object);
    virtual void subObjectAtIndexExchangedWithObjectAtIndex(qint64 index, qint64 otherIndex);
    void invalidateListedLinksCaches();
    // Around every change of the list, for key-value observers of keys that
    // present (part of) it. The two primitives bracket the insertion
    // (Insertion) or removal (Removal) of one object at a list index;
    // exchanging and sorting bracket the whole list (Setting, no object,
    // index -1). The did-change always follows its will-change, also when
    // the change fails. Nothing in the base class.
    virtual void listWillChange(platform::KeyValueChangeKind, KPLObject * /*object*/,
                                qint64 /*index*/)
    {
    }
    virtual void listDidChange(platform::KeyValueChangeKind, KPLObject * /*object*/,
                               qint64 /*index*/)
    {
    }

    // ---- Named links (under the object's lock)
    // Returns the object. A null object or empty key fails an assertion; an
    // existing link under the key throws KPLOBJCannotLinkNamed.
    platform::ObjectPtr linkObject(const platform::ObjectPtr &object, const QString &key);
    void unlinkObjectForKey(const QString &key);
    void overlinkObjectForKey(const QString &key, const platform::ObjectPtr &object);
    platform::ObjectPtr linkedObjectForKey(const QString &key) const;
    QMap<QString, platform::ObjectPtr> namedLinks() const;
    QStringList namedLinksKeys() const;
    void removeAllNamedLinks();

    // Lets go of every object this one holds (listed sub-objects, named
    // links, data), quietly and without throwing. For objects of an archive
    // that failed: damaged input can link them in cycles that would
    // otherwise never be freed.
    virtual void releaseLinksOfFailedDecoding() noexcept;

    // ---- Data object, delegates, modifier
    // Held by reference: drawing asks every view for its controller and every
    // controller for its object, and a copy would touch each one's counts.
    const platform::ObjectPtr &data() const { return m_data; }
    virtual void setData(const platform::ObjectPtr &data);
    QList<platform::ObjectPtr> delegates() const;
    // Delegates are not retained; duplicates are allowed.
    void addDelegate(const platform::ObjectPtr &delegate);
    void removeDelegate(const platform::Object *delegate);
    platform::ObjectPtr modifier() const;
    void setModifier(const platform::ObjectPtr &modifier);

    // ---- Attributes (announce nothing by themselves)
    bool hasAttributes() const { return bool(m_attributes); }
    // A copy of the dictionary; empty when there is none.
    QVariantMap attributes() const;
    QVariant attribute(const QString &key) const;
    // An invalid value removes the key; a null key throws
    // KPLOBJInvalArgException.
    void setAttribute(const QString &key, const QVariant &value);
    void removeAttribute(const QString &key);
    void removeAllAttributes();
    void addAttributesFromDictionary(const QVariantMap &attributes);
    void setAttributesDictionary(const QVariantMap &attributes);
    QStringList allAttributeNames() const;
    void setAttributes(const QVariantMap &attributes);

    // ---- Sub-objects as a whole
    // The listed sub-objects, then the named link values, then the data.
    QList<platform::ObjectPtr> subobjects() const;
    // The data object, the listed sub-objects, then the named link values;
    // the block may set stop.
    void enumerateSubObjects(
        const std::function<void(const platform::ObjectPtr &, bool &stop)> &block) const;
    // Pre-order over the subtree; skip leaves out the object's descendants,
    // stop ends the walk of the current object's remaining sub-objects.
    void enumerateObjectsInSubtree(const std::function<void(const platform::ObjectPtr &, bool &skip,
                                                            bool &stop)> &block) const;

    // ---- Object type
    std::shared_ptr<KPLObjectType> objectType() const;
    KPLObjectTypeHandler *objectTypeHandler() const;
    void setObjectType(const std::shared_ptr<KPLObjectType> &type);

    // ---- Edit brackets and change announcement (KPLObject.Editing.cpp)
    virtual void beginEditing();
    virtual void endEditing();
    bool isEditing() const { return m_editCounter > 0; }
    virtual bool shouldProcessEditing();
    virtual void abortEditing();
    void lockEditing() { ++m_editCounter; }
    void unlockEditing();
    quint64 editCounter() const { return m_editCounter; }
    virtual void addEditFlag(quint64 flags, const platform::Class &cls);
    quint64 editFlagsForClass(const platform::Class &cls) const;
    virtual void processEditing();
    virtual void processEditingLiveUpdate();
    virtual void performLiveUpdate() {}

    void change(const std::shared_ptr<VRNCommand> &command,
                const QStringList &affectedKeyPaths) override;
    void postModelChangeNotificationWithName(const QString &name, const QVariantMap &userInfo);
    platform::ObjectPtr modelChangeNotificationCenterProvider() const;
    // The base document of the object's document model (model layer only),
    // or null.
    platform::ObjectPtr baseDocumentOfModel() const;
    QString defaultModelChangeNotificationName() const override;
    // Sends kplObjectChanged (or the subclass's own message) to owners,
    // controller owners and delegates.
    virtual void informOwnersAboutChange();

    void *observationContext() const override;
    QSet<QString> observableKeyPaths() const override { return {}; }
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

    // ---- Coding and copying (KPLObject.Coding.cpp)
    // The copy of the data object in a deep copy; by default the data's own
    // copy with the sub copy spec.
    virtual platform::ObjectPtr copyData(const platform::ObjectPtr &data,
                                         QORReferenceTable &refTable, QORCopySpec copySpec,
                                         QORCopySpec subCopySpec);
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    // A full deep copy (spec 0) with a fresh reference table.
    KPLObjectPtr copy();
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec; }
    // Each element copied on its own (its own reference table).
    static KPLObjectList arrayOfCopiedObjects(const KPLObjectList &objects, QORCopySpec spec);
    // Copies any value: objects through their deep copy (or shared for
    // specs 1 and 4), lists and maps element by element. An object that has
    // no deep copy is shared: such objects are values or services here.
    static QVariant copyAnyObject(const QVariant &value, QORReferenceTable &refTable,
                                  QORCopySpec copySpec, QORCopySpec subCopySpec);
    static platform::ObjectPtr copyObject(const platform::ObjectPtr &object,
                                          QORReferenceTable &refTable, QORCopySpec copySpec,
                                          QORCopySpec subCopySpec);

    // ---- Structure paths (KPLObject.StructurePaths.cpp)
    using StructureFilter = std::function<bool(KPLObject *)>;
    using StopCheck = std::function<bool(KPLObject *, const QList<const platform::Class *> &)>;
    QList<KPLStructurePath>
    filteredStructurePaths(const StructureFilter &filter, const StopCheck &stopCheck,
                           const QList<const platform::Class *> &stopClasses) const;
    QList<KPLStructurePath>
    structurePathsWithStopAtInstanceOfClass(const platform::Class &stop) const;
    QList<KPLStructurePath>
    structurePathsWithStopAtInstanceOfClasses(const QList<const platform::Class *> &stops) const;
    QList<KPLStructurePath> structurePathsWithObjectsOfKind(const platform::Class &cls,
                                                            const platform::Class &stop) const;
    QList<KPLStructurePath>
    structurePathsWithObjectsOfKind(const platform::Class &cls,
                                    const QList<const platform::Class *> &stops) const;
    KPLObjectPtr singleSuperObjectOfClass(const platform::Class &cls,
                                          const platform::Class &stop) const;
    KPLObjectList firstSuperObjectsOfClass(const platform::Class &cls,
                                           const platform::Class &stop) const;
    QList<KPLStructurePath>
    structurePathsContainingObjectIdenticalTo(const KPLObject *object,
                                              const QList<const platform::Class *> &stops) const;
    KPLStructurePath singleStructurePathContainingObjectIdenticalTo(
        const KPLObject *object, const QList<const platform::Class *> &stops) const;
    static KPLObjectPtr nextSuperObjectInPath(const KPLStructurePath &path,
                                              const platform::Class &cls, qint64 startIndex,
                                              bool upward, qint64 *foundIndex);

    // ---- Caching: a dictionary held in a named link
    platform::ObjectPtr cacheRepository() const;
    void setCacheRepository(const platform::ObjectPtr &repository);
    void addCache(const QVariant &cache, const QString &key);
    QVariant cacheForKey(const QString &key) const;
    void clearCache();
    platform::ObjectPtr cacheCriteriaDescriptor() const;
    void setCacheCriteriaDescriptor(const platform::ObjectPtr &descriptor);

    // ---- Inheritance
    KPLObjectPtr superObject() const;
    // An object of exactly this class that is not one of its listed
    // sub-objects (else KPLOBJInvalArgException); null removes the link and
    // the index converter.
    void setSuperObject(const KPLObjectPtr &superObject);
    std::shared_ptr<KPLIndexConverter> indexConverter() const;
    void setIndexConverter(const std::shared_ptr<KPLIndexConverter> &converter);
    // A copy (spec 6: the object copied, its sub-objects shared) whose super
    // object is this object.
    KPLObjectPtr createInheritingCopy();

    QString description() const override;

protected:
    // A subclass's decoder and deep copy call these first.
    std::recursive_mutex &objectLock() const;
    // The layer of the class, answered once and kept: it is asked while
    // owners are torn down, when virtual calls no longer reach the subclass.
    KPLObjectClassLayer cachedClassLayer() const;
    // Sends one message to the owners, the controller owners and then the
    // delegates that are change-propagation receivers.
    void propagate(const std::function<void(KPLObjectChangePropagation &)> &send);
    // Called after the named link under the key was set, let go or put back
    // (under the object's lock) and for every key an archive brings (while
    // decoding), also when the linked object never hears of it. Nothing in the base class:
    // a subclass that keeps a shortcut to one of its links drops it here.
    virtual void namedLinkDidChange(const QString & /*key*/) {}

private:
    // Every change of a named link passes here: it notes whether the index
    // converter link is there and then calls namedLinkDidChange.
    void namedLinkChanged(const QString &key);
    struct OwnerLink
    {
        KPLObject *raw = nullptr; // identity; valid while weak is alive
        std::weak_ptr<platform::Object> weak;
    };
    // Most objects have one owner: its link is kept in the list's own
    // storage, so the first link costs one allocation.
    using OwnerList = QVarLengthArray<OwnerLink, 1>;

    // The objects a walk of a subtree has met: the first few inline (an
    // object joining or leaving a model mostly brings a handful), a hash set
    // past them.
    class SeenObjects
    {
    public:
        explicit SeenObjects(KPLObject *first) { m_few.append(first); }
        // False when the object was met already.
        bool insert(KPLObject *object);

    private:
        QVarLengthArray<KPLObject *, 16> m_few;
        QSet<KPLObject *> m_many;
    };

    void collectSubtreeJoining(KPLObject *object, const KPLObject *model, SeenObjects &seen,
                               KPLObjectList &collected);
    void collectSubtreeLeaving(KPLObject *object, const KPLObject *model, SeenObjects &seen,
                               KPLObjectList &collected);
    void removeOwnerLink(KPLObject *owner, bool ownerAlive);
    QList<KPLStructurePath> structurePaths(const StructureFilter &filter,
                                           const StopCheck &stopCheck,
                                           const QList<const platform::Class *> &stopClasses,
                                           QSet<const KPLObject *> &walking) const;
    void dropSubObjectOnDestruction(const platform::ObjectPtr &subObject);
    static KPLObjectList liveOwners(const OwnerList *list,
                                    const std::function<bool(KPLObject *)> &filter);
    static qint64 checkedIndex(qint64 index, qint64 count);
    void copyContentsInto(KPLObject &copy, QORReferenceTable &refTable, QORCopySpec copySpec,
                          QORCopySpec subCopySpec);

    std::unique_ptr<OwnerList> m_uplinks;
    std::unique_ptr<OwnerList> m_controllerUplinks;
    std::unique_ptr<KPLObjectList> m_downlinks;
    std::unique_ptr<QVariantMap> m_attributes;
    KPLNamedLinkTable m_namedLinks;
    platform::ObjectPtr m_data;
    quint64 m_editCounter = 0;
    // Edit flags per class level of the open bracket: a handful of entries,
    // kept in place between brackets so that editing allocates once.
    std::vector<std::pair<const platform::Class *, quint64>> m_editFlags;
    std::vector<std::weak_ptr<platform::Object>> m_delegates;
    // The sub-objects of one class (objectsOfKind), while valid.
    struct SubObjectCache
    {
        const platform::Class *cls = nullptr;
        KPLObjectList objects;
    };
    std::unique_ptr<SubObjectCache> m_subObjectCache;
    std::weak_ptr<platform::Object> m_documentModel;
    const KPLObject *m_documentModelRaw = nullptr;
    // The document model as a root (looked up once); valid while it lives.
    KPLDocumentModelRoot *m_documentModelRoot = nullptr;
    mutable QUuid m_UUID; // null until made
    mutable int m_classLayer = -1;
    // Whether an index converter is linked: every insertion, removal and
    // exchange asks for it, and nearly no object has one. Set with the link
    // (under the object's lock), read without the lock.
    std::atomic<bool> m_hasIndexConverter{false};
};

// Keeps an object's edit bracket open for a scope.
class KPLEditingScope
{
public:
    explicit KPLEditingScope(KPLObject &object) : m_object(object) { m_object.beginEditing(); }
    ~KPLEditingScope() { m_object.endEditing(); }
    KPLEditingScope(const KPLEditingScope &) = delete;
    KPLEditingScope &operator=(const KPLEditingScope &) = delete;

private:
    KPLObject &m_object;
};

// The cache dictionary of an object (the value of its cache-repository
// link): a mutable map of values, archived and deep-copied with its owner.
class KPLCacheRepository : public platform::Object,
                           public platform::Coding,
                           public QORDeepObjectCopyingProtocol
{
    PLATFORM_OBJECT(KPLCacheRepository, platform::Object)

    KPLCacheRepository() = default;

    QVariantMap entries;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec; }
};
