/*
 * Keeps two views of a document's media: a hash from UUID to proxy for lookups, and an observable
 * list of tree nodes telling which frames show each medium. The first fill goes straight to
 * registerFrames. Later changes arrive in modelDidChange, which passes them to handleContentChange
 * or handleHierarchy; these work out which frames come or go and issue one command per frame. The
 * commands call back into registerShapeRepresentation or unregisterShapeRepresentation, so the
 * handlers never edit the index themselves, and undoing the commands undoes the index change.
 */
#include "VRNMediaManager.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayer.h"
#include "DocumentModel/KPLMediaContentType/KPLMediaContentType.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModelCommands/DocumentLayers/VRNDeleteDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNNewDocumentLayerCmd.h"
#include "DocumentModelCommands/Media/VRNRegisterMediaCmd.h"
#include "DocumentModelCommands/Media/VRNUnregisterMediaCmd.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNReplaceSubRepresentationCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "MediaSystem/VRNDocumentMediaEntity/VRNDocumentMediaEntity.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

#include "Commands/ApplicationCommands.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotification.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNMediaManager, [](platform::Class &) {})

namespace {

using FramePtr = std::shared_ptr<KPLShapeRepresentation>;
using ProxyPtr = std::shared_ptr<VRNMediaProxy>;

bool sameMedium(const ProxyPtr &a, const ProxyPtr &b)
{
    // Two proxy objects with one UUID count as the same medium. Two nulls do not, so a caller that
    // compares "no medium" with "no medium" has to test for that itself, as handleContentChange
    // does.
    return a && b && (a == b || a->UUID() == b->UUID());
}

// The frame and medium of a frame that shows a medium, else null.
ProxyPtr mediaProxyOfFrame(const KPLShapeRepresentation &frame)
{
    const auto representation = frame.contentRepresentation();
    const auto content = representation ? representation->content() : nullptr;
    return content ? VRNMediaManager::mediaProxyOfContent(content.get()) : nullptr;
}

// Every frame at or below the object, each once, in the order met. A frame
// met again is found in a set: searching the list instead made opening a
// document of thousands of frames take time that grew with their square.
QList<FramePtr> framesInSubtree(const platform::ObjectPtr &root)
{
    QList<FramePtr> frames;
    // The raw pointers stay valid because the list holds a strong reference to each frame put in
    // the set.
    QSet<const KPLShapeRepresentation *> met;
    const auto take = [&frames, &met](const FramePtr &frame) {
        if (frame && !met.contains(frame.get())) {
            met.insert(frame.get());
            frames.append(frame);
        }
    };
    // The root is offered first because it may itself be a frame. Should the enumeration below
    // meet it again, the set drops the repeat.
    take(platform::cachedPointerCast<KPLShapeRepresentation>(root));
    if (auto object = platform::cachedPointerCast<KPLObject>(root))
        object->enumerateObjectsInSubtree([&take](const platform::ObjectPtr &item, bool &, bool &) {
            take(platform::cachedPointerCast<KPLShapeRepresentation>(item));
        });
    return frames;
}

// The arguments of the public register and unregister calls.
void assertOccurrence(const KPLShapeRepresentation *frame, const VRNMediaProxy *proxy)
{
    PLATFORM_ASSERT(frame != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: aShapeRep != nil"));
    PLATFORM_ASSERT(proxy != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: mediaProxy != nil"));
}

} // namespace

// ---- Life

bool VRNMediaManager::initWithDocument(const std::shared_ptr<VRNDocument> &document,
                                       platform::Error *error)
{
    PLATFORM_ASSERT(document != nullptr,
                    QStringLiteral("VRNMediaManager cannot start observing document model. No "
                                   "document specified."));
    // Both views are emptied before the base class runs, so a failed initialisation leaves an
    // empty index. bootstrap comes last because it reads document().
    m_proxies.clear();
    m_entities.clear();
    if (!VRNDocumentService::initWithDocument(document, error))
        return false;
    bootstrap();
    return true;
}

void VRNMediaManager::invalidate()
{
    VRNDocumentService::invalidate();
}

std::shared_ptr<VRNMediaProxy> VRNMediaManager::mediaProxyOfContent(const KPLContent *content)
{
    if (!content)
        return nullptr;
    const auto *media =
        platform::cachedCast<const KPLMediaContentType>(content->contentTypeHandler());
    return media ? media->mediaProxyOfContent(content) : nullptr;
}

void VRNMediaManager::bootstrap()
{
    // Frames are registered directly here rather than through media commands, so opening a
    // document adds no undoable steps. Grouping them first lets registerFrames build the node of a
    // medium with many frames in one go, instead of starting with a single-frame node and
    // replacing it.
    const auto owner = document();
    const auto model = owner ? owner->model() : nullptr;
    if (!model)
        return;
    // Frames grouped by medium, in the order they are met.
    QList<ProxyPtr> order;
    // Keyed by proxy object, not by UUID. If frames A and B hold different proxy objects with one
    // UUID, they form two groups, and the second registerFrames call finds the first one's entity
    // and joins B to A there. The hash has no order of its own, so the list above supplies it and
    // also keeps the keys alive.
    QHash<VRNMediaProxy *, QList<FramePtr>> framesByProxy;
    for (const FramePtr &frame : framesInSubtree(model)) {
        const ProxyPtr proxy = mediaProxyOfFrame(*frame);
        if (!proxy)
            continue;
        if (!framesByProxy.contains(proxy.get()))
            order.append(proxy);
        framesByProxy[proxy.get()].append(frame);
    }
    for (const ProxyPtr &proxy : order)
        registerFrames(framesByProxy.value(proxy.get()), proxy);
}

// ---- Lookup

std::shared_ptr<VRNMediaProxy> VRNMediaManager::mediaProxyForUUID(const QString &uuid) const
{
    // An unknown UUID gives null, the default value of the hash.
    return m_proxies.value(uuid);
}

std::shared_ptr<VRNMediaProxy> VRNMediaManager::mediaProxyForURL(const QUrl &url,
                                                                 platform::Error *error)
{
    if (url.isLocalFile()) {
        // The UUID of a proxy made from a file is that file's URL.
        bool stale = true;
        // Going through a bookmark and back gives the resolved location of the file, and
        // normalising turns a path such as /a/../b.png into /b.png, so that the string can match a
        // registered UUID. A bookmark failure is not reported: the call goes on to create a proxy,
        // and an error is reported from there.
        const QByteArray bookmark = VRNMediaProxy::bookmarkDataForURL(url, nullptr);
        const QUrl resolved = bookmark.isEmpty()
                                  ? QUrl()
                                  : VRNMediaProxy::URLByResolvingBookmarkData(bookmark, &stale);
        if (resolved.isValid())
            if (const ProxyPtr known =
                    mediaProxyForUUID(resolved.adjusted(QUrl::NormalizePathSegments).toString()))
                return known;
    }
    // The new proxy is not entered in m_proxies here. That happens in registerFrames, once a frame
    // is registered for it.
    return VRNMediaProxy::proxyWithURL(url, error);
}

std::shared_ptr<VRNMediaProxy>
VRNMediaManager::registeredMediaProxyMatching(const std::shared_ptr<VRNMediaProxy> &proxy) const
{
    if (!proxy)
        return nullptr;
    const ProxyPtr known = mediaProxyForUUID(proxy->UUID());
    return known ? known : proxy;
}

// ---- The tree

void VRNMediaManager::setMediaEntities(const QList<VRNDocumentMediaEntityPtr> &entities)
{
    // Announces the whole list as changed, unlike the three methods below, which name the affected
    // index. All four touch the tree alone; registerFrames and unregisterFrames keep m_proxies in
    // step with it.
    willChangeValueForKey(QStringLiteral("mediaEntities"));
    m_entities = entities;
    didChangeValueForKey(QStringLiteral("mediaEntities"));
}

void VRNMediaManager::insertObjectInMediaEntitiesAtIndex(const VRNDocumentMediaEntityPtr &entity,
                                                         qint64 index)
{
    const platform::IndexSet indexes(index);
    willChange(platform::KeyValueChangeKind::Insertion, indexes, QStringLiteral("mediaEntities"));
    // The index may equal the size, which appends; registerFrames relies on this to keep
    // registration order.
    m_entities.insert(index, entity);
    didChange(platform::KeyValueChangeKind::Insertion, indexes, QStringLiteral("mediaEntities"));
}

void VRNMediaManager::removeObjectFromMediaEntitiesAtIndex(qint64 index)
{
    const platform::IndexSet indexes(index);
    willChange(platform::KeyValueChangeKind::Removal, indexes, QStringLiteral("mediaEntities"));
    m_entities.removeAt(index);
    didChange(platform::KeyValueChangeKind::Removal, indexes, QStringLiteral("mediaEntities"));
}

void VRNMediaManager::replaceMediaEntitiesAtIndex(qint64 index,
                                                  const VRNDocumentMediaEntityPtr &entity)
{
    const platform::IndexSet indexes(index);
    willChange(platform::KeyValueChangeKind::Replacement, indexes, QStringLiteral("mediaEntities"));
    m_entities[index] = entity;
    didChange(platform::KeyValueChangeKind::Replacement, indexes, QStringLiteral("mediaEntities"));
}

qint64
VRNMediaManager::indexOfMediaEntityForMediaProxy(const std::shared_ptr<VRNMediaProxy> &proxy) const
{
    // Compares by UUID through sameMedium, so a proxy object other than the registered one still
    // finds its medium. A null proxy finds nothing.
    for (qint64 index = 0; index < m_entities.size(); ++index)
        if (sameMedium(m_entities[index]->representedObject(), proxy))
            return index;
    return -1;
}

QList<qint64> VRNMediaManager::indexPathOfMediaEntityForShapeRepresentation(
    const KPLShapeRepresentation *frame, const std::shared_ptr<VRNMediaProxy> &proxy) const
{
    const qint64 index = indexOfMediaEntityForMediaProxy(proxy);
    // The null check matters: an entity with several children holds no frame of its own, so a null
    // frame would compare equal to it and return a path. A frame registered under some other
    // medium gives an empty path too, since just the entity of the given proxy is searched.
    if (index < 0 || !frame)
        return {};
    const VRNDocumentMediaEntityPtr &entity = m_entities[index];
    if (entity->shapeRepresentation().get() == frame)
        return {index};
    // For a medium at index 2 whose children show frames A and B, asking for B gives {2, 1}.
    const QList<VRNDocumentMediaEntityPtr> children = entity->childNodes();
    for (qint64 child = 0; child < children.size(); ++child)
        if (children[child]->shapeRepresentation().get() == frame)
            return {index, child};
    return {};
}

VRNDocumentMediaEntityPtr VRNMediaManager::mediaEntityForShapeRepresentation(
    const KPLShapeRepresentation *frame, const std::shared_ptr<VRNMediaProxy> &proxy) const
{
    const QList<qint64> path = indexPathOfMediaEntityForShapeRepresentation(frame, proxy);
    if (path.isEmpty())
        return nullptr;
    const VRNDocumentMediaEntityPtr entity = m_entities[path[0]];
    return path.size() == 1 ? entity : entity->childNodes().at(path[1]);
}

// ---- Registering

void VRNMediaManager::registerShapeRepresentation(
    const std::shared_ptr<KPLShapeRepresentation> &frame,
    const std::shared_ptr<VRNMediaProxy> &proxy)
{
    // Checked here because registerFrames dereferences the proxy without a test of its own.
    assertOccurrence(frame.get(), proxy.get());
    registerFrames({frame}, proxy);
}

void VRNMediaManager::unregisterShapeRepresentation(
    const std::shared_ptr<KPLShapeRepresentation> &frame,
    const std::shared_ptr<VRNMediaProxy> &proxy)
{
    assertOccurrence(frame.get(), proxy.get());
    unregisterFrames({frame}, proxy);
}

// An entity has one of two shapes: a leaf that holds its frame directly, or a parent that holds
// none and has one child per frame. For a new medium, registering A gives a leaf with A,
// registering B replaces it with a parent of A and B, and registering C appends a third child to
// that parent.
void VRNMediaManager::registerFrames(const QList<std::shared_ptr<KPLShapeRepresentation>> &frames,
                                     const std::shared_ptr<VRNMediaProxy> &proxy)
{
    if (frames.isEmpty())
        return;
    const QString uuid = proxy->UUID();
    // The hash is filled before the tree announces the insertion, so an observer of mediaEntities
    // can already look the proxy up by UUID.
    if (!m_proxies.contains(uuid)) {
        m_proxies.insert(uuid, proxy);
        insertObjectInMediaEntitiesAtIndex(
            VRNDocumentMediaEntity::treeNodeWithRepresentedObject(proxy), m_entities.size());
    }
    // The hash may know a UUID for which the tree has no entity, for example after
    // setMediaEntities was given another list, so a missing index is possible here.
    const qint64 index = indexOfMediaEntityForMediaProxy(proxy);
    if (index < 0)
        return;
    const VRNDocumentMediaEntityPtr entity = m_entities[index];
    // New nodes take the proxy already in the tree, not the argument, which may be another object
    // with the same UUID. All nodes of a medium then share one proxy.
    const ProxyPtr registered = entity->representedObject();
    if (!entity->childNodes().isEmpty()) {
        // Frames that already have a child are skipped, so registering one again adds no
        // duplicate.
        for (const FramePtr &frame : frames)
            if (indexPathOfMediaEntityForShapeRepresentation(frame.get(), registered).isEmpty()) {
                const auto child =
                    VRNDocumentMediaEntity::treeNodeWithRepresentedObject(registered);
                child->setShapeRepresentation(frame);
                entity->mutableChildNodes().append(child);
            }
        // Nothing is assigned between the two calls. They tell observers of mediaName to read it
        // again now that the children have been gone through.
        entity->willChangeValueForKey(QStringLiteral("mediaName"));
        entity->didChangeValueForKey(QStringLiteral("mediaName"));
        return;
    }
    if (frames.size() == 1 && !entity->shapeRepresentation()) {
        entity->setShapeRepresentation(frames.first());
        return;
    }
    // Reached when the leaf already holds a frame or when several frames arrive at once. The
    // leaf's own frame goes first, which keeps the children in registration order.
    QList<FramePtr> all;
    if (const FramePtr own = entity->shapeRepresentation())
        all.append(own);
    for (const FramePtr &frame : frames)
        if (!all.contains(frame))
            all.append(frame);
    // Registering the frame that the leaf already holds leaves one entry in the list, and the leaf
    // stays as it is.
    if (all.size() == 1)
        return;
    // The old leaf gives up its frame before the parent takes its place, so code that still holds
    // the old node does not see the frame in two places.
    entity->setShapeRepresentation(nullptr);
    const auto parent = VRNDocumentMediaEntity::treeNodeWithRepresentedObject(registered);
    for (const FramePtr &frame : all) {
        const auto child = VRNDocumentMediaEntity::treeNodeWithRepresentedObject(registered);
        child->setShapeRepresentation(frame);
        parent->mutableChildNodes().append(child);
    }
    // The parent takes the leaf's index, so the medium keeps its position among the others.
    replaceMediaEntitiesAtIndex(index, parent);
}

// Reverses the shapes built by registerFrames: a leaf disappears together with its medium, and a
// parent left with one child collapses back into a leaf.
void VRNMediaManager::unregisterFrames(const QList<std::shared_ptr<KPLShapeRepresentation>> &frames,
                                       const std::shared_ptr<VRNMediaProxy> &proxy)
{
    if (frames.isEmpty())
        return;
    const qint64 index = indexOfMediaEntityForMediaProxy(proxy);
    if (index < 0)
        return;
    // A strong copy, not a reference into the list, because the entity is still used after the
    // calls below take it out of m_entities.
    const VRNDocumentMediaEntityPtr entity = m_entities[index];
    if (entity->childNodes().isEmpty()) {
        // The medium leaves the index only when its one frame (or no frame)
        // is the one unregistered: a frame that does not show the medium
        // never takes it out for the frames that do.
        const FramePtr own = entity->shapeRepresentation();
        if (own && !frames.contains(own))
            return;
        entity->setShapeRepresentation(nullptr);
        // The UUID comes from the entity's own proxy. As in registerFrames, the hash changes
        // first, so an observer of the removal no longer finds the medium by UUID.
        m_proxies.remove(entity->representedObject()->UUID());
        removeObjectFromMediaEntitiesAtIndex(index);
        return;
    }
    QList<VRNDocumentMediaEntityPtr> &children = entity->mutableChildNodes();
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [&frames](const VRNDocumentMediaEntityPtr &child) {
                                      return frames.contains(child->shapeRepresentation());
                                  }),
                   children.end());
    // The public call passes one frame at a time, so a parent of A and B that loses B arrives here
    // with A alone. The child becomes the level-one entity at the same index.
    if (children.size() == 1) {
        // Copying the pointer keeps the child alive when the children are cleared on the next
        // line.
        const VRNDocumentMediaEntityPtr remaining = children.first();
        children.clear();
        replaceMediaEntitiesAtIndex(index, remaining);
        return;
    }
    entity->willChangeValueForKey(QStringLiteral("mediaName"));
    entity->didChangeValueForKey(QStringLiteral("mediaName"));
}

// ---- Following the model

void VRNMediaManager::processMediaCommand(bool registering,
                                          const std::shared_ptr<KPLShapeRepresentation> &frame,
                                          const std::shared_ptr<VRNMediaProxy> &proxy)
{
    // The manager holds the document weakly, so it may already be gone; the change is then
    // ignored.
    const auto owner = document();
    if (!owner || !frame || !proxy)
        return;
    // shared_from_this requires that the manager is itself owned by a shared_ptr.
    const auto self = std::static_pointer_cast<VRNMediaManager>(shared_from_this());
    const platform::Class &cls =
        registering ? VRNRegisterMediaCmd::staticClass() : VRNUnregisterMediaCmd::staticClass();
    // A command that cannot be prepared or processed is dropped: the index
    // then misses that change, the model change itself stands.
    VRNAppKit::createAndProcessCommandOfClass(
        cls,
        [&](const VRNCommandPtr &command, platform::Error *error) {
            command->setTarget(owner);
            // The cast is unchecked, so both classes chosen above must derive from
            // VRNMediaRegistrationCmd.
            return std::static_pointer_cast<VRNMediaRegistrationCmd>(command)
                ->prepareWithShapeRepresentation(frame, proxy, self, error);
        },
        nullptr);
}

void VRNMediaManager::walk(const platform::ObjectPtr &root, bool adding)
{
    // The frames are collected into a list before the first command runs, so the commands cannot
    // disturb the enumeration. The proxy is read from the frame's present content, so a frame
    // about to leave must still have its content at this point.
    for (const FramePtr &frame : framesInSubtree(root))
        if (const ProxyPtr proxy = mediaProxyOfFrame(*frame))
            processMediaCommand(adding, frame, proxy);
}

void VRNMediaManager::modelDidChange(const platform::NotificationPtr &notification)
{
    // Notifications of other kinds, and changes that no command caused, are ignored.
    const auto change = platform::cachedPointerCast<VRNModelChangeNotification>(notification);
    if (!change)
        return;
    const VRNCommandPtr command = change->modifier();
    if (!command)
        return;
    const QStringList keyPaths = change->affectedKeyPaths();
    // The prefix test also accepts longer key paths that start with contentRepresentation. The
    // first match ends the method, so a notification naming several such paths is handled once and
    // does not reach handleHierarchy.
    if (auto frame = platform::cachedPointerCast<KPLShapeRepresentation>(change->object()))
        for (const QString &keyPath : keyPaths)
            if (keyPath.startsWith(QStringLiteral("contentRepresentation"))) {
                handleContentChange(command, frame);
                return;
            }
    handleHierarchy(command, keyPaths);
}

std::shared_ptr<VRNMediaProxy>
VRNMediaManager::registeredMediaProxyOfFrame(const KPLShapeRepresentation *frame) const
{
    // Searches all media, unlike indexPathOfMediaEntityForShapeRepresentation, because the caller
    // does not know the medium. The frame must not be null, or it would match a parent entity,
    // which holds no frame.
    for (const VRNDocumentMediaEntityPtr &entity : m_entities) {
        if (entity->shapeRepresentation().get() == frame)
            return entity->representedObject();
        for (const VRNDocumentMediaEntityPtr &child : entity->childNodes())
            if (child->shapeRepresentation().get() == frame)
                return entity->representedObject();
    }
    return nullptr;
}

void VRNMediaManager::handleContentChange(const std::shared_ptr<VRNCommand> &command,
                                          const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    // Announced once the frame shows its new content.
    if (command->commandState() != VRNCommandStateDone)
        return;
    // The frame already shows its new content, so the old medium can be learned only from the
    // index.
    const ProxyPtr oldProxy = registeredMediaProxyOfFrame(frame.get());
    const ProxyPtr newProxy = mediaProxyOfFrame(*frame);
    // The second test covers a frame that had no medium and still has none, which sameMedium does
    // not report as equal. Going from an image to content without a medium passes and only
    // unregisters; the opposite change only registers.
    if (sameMedium(oldProxy, newProxy) || (!oldProxy && !newProxy))
        return;
    // Unregistering and registering undo and redo together.
    const VRNCommandSequencePtr sequence = VRNAppKit::beginCommandSequence();
    if (!sequence)
        return;
    sequence->setTarget(command->target());
    if (oldProxy)
        processMediaCommand(false, frame, oldProxy);
    if (newProxy)
        processMediaCommand(true, frame, newProxy);
    VRNAppKit::endCommandSequence(sequence, nullptr);
}

// Additions are handled when the command is done and removals while it is being done. Other states
// are ignored, since the media commands issued here are undone and redone as commands themselves.
// The key paths are tested in order, sub-representations, then layers, then pages, and the first
// group that matches is the one used.
void VRNMediaManager::handleHierarchy(const std::shared_ptr<VRNCommand> &command,
                                      const QStringList &keyPaths)
{
    const quint64 state = quint64(command->commandState());
    // The state is part of the test because one command passes through here both as Doing and as
    // Done, and a replacement needs both. Holding the command weakly means that a destroyed one
    // locks to null and cannot be mistaken for a new command at the same address.
    if (m_lastCommand.lock() == command && m_lastState == state)
        return;
    const bool doing = command->commandState() == VRNCommandStateDoing;
    const bool done = command->commandState() == VRNCommandStateDone;
    if (!doing && !done)
        return;
    // Called just in the branches that act, so a notification that leads to nothing does not use
    // up the step. It runs before the frames are walked, so a repeat of the step that arrives
    // while the media commands run is already refused.
    const auto handled = [&] {
        m_lastCommand = command;
        m_lastState = state;
    };
    if (keyPaths.contains(KPLSubRepresentationsKey)) {
        if (auto add = platform::cachedPointerCast<VRNAddSubRepresentationCmd>(command)) {
            if (done) {
                handled();
                walk(add->representation(), true);
            }
        } else if (auto remove =
                       platform::cachedPointerCast<VRNRemoveSubRepresentationCmd>(command)) {
            if (doing) {
                handled();
                walk(remove->representation(), false);
            }
        } else if (auto replace =
                       platform::cachedPointerCast<VRNReplaceSubRepresentationCmd>(command)) {
            handled();
            // While doing, this walks the old representation with adding false; when done, it
            // walks the new one with adding true.
            walk(doing ? replace->oldRepresentation() : replace->representation(), done);
        }
        return;
    }
    if (keyPaths.contains(QStringLiteral("documentLayers"))) {
        const bool adding = command->isKindOf(VRNNewDocumentLayerCmd::staticClass());
        if (!adding && !command->isKindOf(VRNDeleteDocumentLayerCmd::staticClass()))
            return;
        // Only Doing and Done get this far, so the comparison lets through a new layer that is
        // done and a deletion that is being done, and rejects the other two pairs.
        if (adding != done)
            return;
        handled();
        QList<platform::ObjectPtr> layers = command->items();
        // For a new layer just the first item of the command is walked, while a deletion walks all
        // of its items. The empty check is needed because first() requires a non-empty list.
        if (adding && !layers.isEmpty())
            layers = {layers.first()};
        for (const platform::ObjectPtr &item : layers)
            if (auto layer = platform::cachedPointerCast<KPLDocumentLayer>(item))
                for (const auto &containerLayer : layer->allPageContainerLayerRepresentations())
                    walk(containerLayer, adding);
        return;
    }
    if (keyPaths.contains(QStringLiteral("pageRepresentations")) ||
        keyPaths.contains(QStringLiteral("pageContainerRepresentations"))) {
        // These classes are looked up by name at run time, so each pointer is tested before use; a
        // class that is not found simply never matches.
        const platform::Class *newPage = platform::Class::named(QStringLiteral("VRNNewPageCmd"));
        const platform::Class *newMaster =
            platform::Class::named(QStringLiteral("VRNNewMasterSpreadCmd"));
        const platform::Class *deleteMaster =
            platform::Class::named(QStringLiteral("VRNDeleteMasterSpreadCmd"));
        const bool adding = (newPage && command->isKindOf(*newPage)) ||
                            (newMaster && command->isKindOf(*newMaster));
        const bool removing = command->isKindOf(VRNDeletePageCmd::staticClass()) ||
                              (deleteMaster && command->isKindOf(*deleteMaster));
        if ((adding && !done) || (removing && !doing) || (!adding && !removing))
            return;
        handled();
        QList<KPLPageRepresentationPtr> pages;
        for (const platform::ObjectPtr &item : command->items()) {
            if (auto page = platform::cachedPointerCast<KPLPageRepresentation>(item))
                pages.append(page);
            else
                walk(item, adding); // a whole spread
        }
        // The frames of each page's spread that stand on that page, and
        // those that come or go with the pages as the cut takes them (the
        // pasteboard of a spread all of whose pages are given), each once.
        const KPLPageLayoutManagerPtr manager =
            pages.isEmpty() ? nullptr
                            : KPLPageLayoutManager::pageLayoutManagerOfObject(*pages.first());
        // Null when the command listed no pages. Whole spreads have already been walked above, so
        // nothing is left to do.
        if (!manager)
            return;
        QList<FramePtr> frames;
        QSet<const KPLShapeRepresentation *> seen;
        const auto take = [&](const FramePtr &frame) {
            if (!seen.contains(frame.get())) {
                seen.insert(frame.get());
                frames.append(frame);
            }
        };
        // Frames are reached through the spread, which may hold more pages than the command names.
        // If a spread has pages 2 and 3 and only page 2 is deleted, the walk meets the frames of
        // both, and the page comparison leaves those on page 3 registered.
        for (const KPLPageRepresentationPtr &page : pages) {
            const auto spread = manager->pageContainerRepresentationOfPage(*page);
            if (!spread)
                continue;
            for (const FramePtr &frame : framesInSubtree(spread)) {
                // Only frames showing media matter: the page of every other
                // frame is not looked for.
                if (!mediaProxyOfFrame(*frame))
                    continue;
                KPLPageRepresentationPtr framePage;
                // framePage stays null when no page is reported for the frame, so it matches no
                // page here; the loop over the representations going with the pages can still take
                // it.
                manager->pageInfosForRepresentation(*frame, nullptr, nullptr, &framePage);
                if (framePage == page)
                    take(frame);
            }
        }
        for (const KPLRepresentationPtr &representation :
             manager->representationsGoingWithPageRepresentations(pages))
            for (const FramePtr &frame : framesInSubtree(representation))
                take(frame);
        // Commands start only after all frames are gathered, so the layout manager is not queried
        // while they run. The medium is tested again because the second loop also takes frames
        // without one.
        for (const FramePtr &frame : frames)
            if (const ProxyPtr proxy = mediaProxyOfFrame(*frame))
                processMediaCommand(adding, frame, proxy);
    }
}
