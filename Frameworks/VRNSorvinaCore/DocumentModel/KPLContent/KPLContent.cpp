/*
 * Keeps a content's bounds, caches and link to its content type, and leaves whatever depends on
 * the kind of content to that type's handler. Changes to the sub-objects go first to the handler
 * and then along the change propagation to the other receivers. Moves between document models and
 * owners are passed on through paired hooks that remember the model being left. Building views
 * walks the representations, and decoding or copying sets this class's own state before the
 * handler adds its part. A content without a type still works, with defaults chosen method by
 * method.
 */
#include "KPLContent.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentPipe/KPLPipeableContentTypeProtocol.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLMediaContentType/KPLMediaContentType.h"
#include "DocumentModel/KPLObject/KPLSendByReference.h"
#include "DocumentModel/KPLPageContainer/KPLFlowableContentTypeProtocol.h"
#include "DocumentModel/KPLRepresentation/KPLPlacementBatch.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModel/KPLView/KPXViewGeometry.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"
#include "MediaSystem/VRNURLDescriptor/VRNURLDescriptor.h"

#include "Categories/GeometryExtensions.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(KPLContent, [](platform::Class &c) { c.setVersion(2); })

namespace {

// The key under which older documents kept a content's URL descriptor.
const QString LegacyURLDescriptorKey = QStringLiteral("_contentURLDescriptor");
const QString linkBackKey = QStringLiteral("linkBack");

// One infinite or NaN component is enough to refuse the rectangle.
bool isFiniteRect(const platform::Rect &r)
{
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}
} // namespace

// ---- Creation

KPLContentPtr KPLContent::contentWithBounds(const platform::Rect &bounds)
{
    // The object belongs to a shared pointer before it is initialised, because the initialisers
    // hand it to handlers and shared_from_this does not work inside a constructor.
    auto content = std::make_shared<KPLContent>();
    content->initWithBounds(bounds);
    return content;
}

KPLContentPtr KPLContent::contentOfContentType(const std::shared_ptr<KPLContentType> &type)
{
    auto content = std::make_shared<KPLContent>();
    content->initWithContentType(type);
    return content;
}

// The content is returned even when its data could not be set; initWithContentType only logs that.
// Callers that must know should use setContentData, which reports the error.
KPLContentPtr KPLContent::contentOfContentType(const std::shared_ptr<KPLContentType> &type,
                                               const QVariant &data, const QString &dataType,
                                               const QUrl &sourceURL)
{
    auto content = std::make_shared<KPLContent>();
    content->initWithContentType(type, data, dataType, sourceURL);
    return content;
}

// The new content takes the parent's type, whose handler then sets the data with the parent at
// hand. Unlike contentOfContentType, a failure here discards the content and returns null, with
// the cause left in error.
KPLContentPtr KPLContent::subContentOfContent(KPLContent *parent, const QVariant &data,
                                              platform::Error *error)
{
    PLATFORM_ASSERT(parent != nullptr, QStringLiteral("parent content != nil"));
    auto content = std::make_shared<KPLContent>();
    content->initWithContentType(parent->contentType());
    if (!content->setContentDataAsSubContent(data, parent, error))
        return nullptr;
    return content;
}

void KPLContent::init()
{
    Super::init();
    m_bounds = platform::Rect();
    m_caches.clear();
}

void KPLContent::initWithBounds(const platform::Rect &bounds,
                                const std::shared_ptr<KPLContentType> &type)
{
    initWithObjectType(type);
    // Assigned after the base initialiser, so nothing that one resets can undo it.
    m_bounds = bounds;
}

void KPLContent::initWithContentType(const std::shared_ptr<KPLContentType> &type,
                                     const QVariant &data, const QString &dataType,
                                     const QUrl &sourceURL)
{
    initWithBounds(platform::Rect(), type);
    // An invalid variant means that no data was given: the content stays typed and without data,
    // and no warning is logged.
    if (!data.isValid())
        return;
    platform::Error error;
    if (!setContentData(data, dataType, sourceURL, &error))
        platform::log(QStringLiteral("Warning: KPLContent could not set content data of type "
                                     "during object init:%1 (%2)")
                          .arg(dataType, error.localizedDescription()));
}

QString KPLContent::defaultModelChangeNotificationName() const
{
    return QStringLiteral("KPLContentDidChangeNotification");
}

// ---- Accessors

void KPLContent::setBounds(const platform::Rect &bounds)
{
    // Equal bounds end here, so setting the same value again announces nothing.
    if (bounds == m_bounds)
        return;
    const platform::Rect old = m_bounds;
    // The new value is stored before the announcement, so a receiver that reads the bounds back
    // gets the new ones; the old ones reach it only as an argument.
    m_bounds = bounds;
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplContentDidChangeBounds(this, old, bounds);
    });
}

// Gives the type as a plain pointer without counting references, as it is asked for by nearly
// every method that needs the handler. The result of the cast is kept until namedLinkDidChange
// reports another type. A missing type is remembered as well, since the flag is separate from the
// pointer.
KPLContentType *KPLContent::knownContentType() const
{
    // This acquire pairs with the release store below: a thread that sees the flag set also sees
    // the pointer written before it, which is why the pointer itself can be read relaxed.
    if (m_typeKnown.load(std::memory_order_acquire))
        return m_knownType.load(std::memory_order_relaxed);
    // Two threads may both get here and look the type up one after the other; they store the same
    // pointer, so the flag need not be read again under the lock.
    std::lock_guard guard(objectLock());
    KPLContentType *type = platform::cachedPointerCast<KPLContentType>(objectType()).get();
    // The link holds the type for as long as it is kept here.
    m_knownType.store(type, std::memory_order_relaxed);
    m_typeKnown.store(true, std::memory_order_release);
    return type;
}

void KPLContent::namedLinkDidChange(const QString &key)
{
    Super::namedLinkDidChange(key);
    // Only the flag is cleared; the pointer is overwritten at the next lookup. Changes to other
    // named links leave the known type in place.
    if (key == KPLTypedObjectLinkTypeReference)
        m_typeKnown.store(false, std::memory_order_release);
}

std::shared_ptr<KPLContentType> KPLContent::contentType() const
{
    KPLContentType *type = knownContentType();
    // Makes an owning pointer from the plain one, so the caller can keep the type even if the link
    // changes later.
    return type ? std::static_pointer_cast<KPLContentType>(type->shared_from_this()) : nullptr;
}

KPLContentTypeHandler *KPLContent::contentTypeHandler() const
{
    KPLContentType *type = knownContentType();
    return type ? type->contentTypeHandler() : nullptr;
}

bool KPLContent::setContentData(const QVariant &data, const QString &dataType,
                                const QUrl &sourceURL, platform::Error *error)
{
    // Without a type nothing can interpret the data, so the call fails with an error of its own
    // before anything is changed.
    KPLContentTypeHandler *handler = contentTypeHandler();
    if (!handler) {
        platform::setError(error, platform::Error::withDescription(
                                      QStringLiteral("KPLContentErrorDomain"), 1,
                                      QStringLiteral("The content has no type handler.")));
        return false;
    }
    return handler->setContentData(data, dataType, sourceURL, this, error);
}

bool KPLContent::setContentDataAsSubContent(const QVariant &data, KPLContent *parent,
                                            platform::Error *error)
{
    // This is the content's own handler, not the parent's; they agree when the content was made by
    // subContentOfContent.
    KPLContentTypeHandler *handler = contentTypeHandler();
    if (!handler) {
        platform::setError(error, platform::Error::withDescription(
                                      QStringLiteral("KPLContentErrorDomain"), 1,
                                      QStringLiteral("The content has no type handler.")));
        return false;
    }
    return handler->setContentDataAsSubContent(data, parent, this, error);
}

bool KPLContent::isFlowable() const
{
    // The ability is read from the handler's class: a content is flowable when its handler
    // implements the protocol, so changing the type changes the answer.
    return platform::cachedCast<KPLFlowableContentTypeProtocol>(contentTypeHandler()) != nullptr;
}

bool KPLContent::isPipeable() const
{
    return platform::cachedCast<KPLPipeableContentTypeProtocol>(contentTypeHandler()) != nullptr;
}

bool KPLContent::isValid()
{
    KPLContentTypeHandler *handler = contentTypeHandler();
    // A content without a handler counts as valid, there being no rule it could break.
    return handler ? handler->isContentValid(this) : true;
}

bool KPLContent::isEmpty()
{
    KPLContentTypeHandler *handler = contentTypeHandler();
    // Without a handler the content counts as not empty, so it is not taken for one that can be
    // dropped.
    return handler ? handler->isContentEmpty(this) : false;
}

bool KPLContent::isShared() const
{
    // Only content representations count here; a pipe or another kind of owner does not make the
    // content shared.
    return contentRepresentations().size() > 1;
}

KPLObjectList KPLContent::contentRepresentations() const
{
    return ownersOfKind(KPLContentRepresentation::staticClass());
}

KPLObjectList KPLContent::contentPipes() const
{
    // Skips the search through the owners when the type cannot be piped at all.
    if (!isPipeable())
        return {};
    return ownersOfKind(KPLContentPipe::staticClass());
}

QVariant KPLContent::linkBackData() const
{
    return attribute(linkBackKey);
}

void KPLContent::setLinkBackData(const QVariant &data)
{
    setAttribute(linkBackKey, data);
}

// ---- Cache

QVariant KPLContent::cachedObjectForKey(const QString &key) const
{
    std::lock_guard guard(objectLock());
    // An unknown key gives an invalid variant. As setCachedObject stores no invalid ones, that
    // answer means nothing is cached.
    return m_caches.value(key);
}

void KPLContent::setCachedObject(const QVariant &object, const QString &key)
{
    std::lock_guard guard(objectLock());
    // Storing an invalid variant removes the entry instead of keeping a value that would look like
    // a missing one.
    if (object.isValid())
        m_caches.insert(key, object);
    else
        m_caches.remove(key);
}

void KPLContent::invalidateCachedObjectForKey(const QString &key)
{
    std::lock_guard guard(objectLock());
    m_caches.remove(key);
}

void KPLContent::invalidateAllCaches()
{
    // Held for the pipes too. contentPipes asks for the handler, and knownContentType may then
    // take this same lock again, so objectLock must allow its holder to lock it twice.
    std::lock_guard guard(objectLock());
    m_caches.clear();
    for (const KPLObjectPtr &pipe : contentPipes())
        static_cast<KPLContentPipe &>(*pipe).invalidateAllCaches();
}

// ---- Forwarding

bool KPLContent::respondsToSelector(const QString &selector) const
{
    // The selector is extended in the same way here and in perform, so a yes here is about the
    // very name that perform will use.
    const KPLContentTypeHandler *handler = contentTypeHandler();
    return handler &&
           handler->respondsToContentOperation(KPLContentTypeHandler::extendedSelector(selector));
}

// Runs an operation of the type handler as if it were a method of the content, which is passed
// along as the last argument. Without a handler it raises, so callers that are not sure ask
// respondsToSelector first.
QVariant KPLContent::perform(const QString &selector, const QVariantList &arguments)
{
    KPLContentTypeHandler *handler = contentTypeHandler();
    if (!handler)
        platform::raise(platform::InvalidArgumentException,
                        QStringLiteral("-[KPLContent %1]: unrecognized selector sent to instance")
                            .arg(selector));
    return handler->performContentOperation(KPLContentTypeHandler::extendedSelector(selector),
                                            arguments, this);
}

// ---- Change propagation

void KPLContent::propagateWithHandler(const std::function<void(KPLContentTypeHandler &)> &toHandler,
                                      const std::function<void(KPLObjectChangePropagation &)> &send)
{
    // Moving many representations announces each of them: a running
    // placement batch looks the handler up once.
    if (KPLContentTypeHandler *handler = KPLPlacementBatch::contentTypeHandlerOf(*this))
        toHandler(*handler);
    // Sent after the handler has run, so receivers see whatever it updated. They are told even
    // when there is no handler.
    propagate(send);
}

void KPLContent::informOwnersAboutChange()
{
    propagateWithHandler(
        [this](KPLContentTypeHandler &handler) { handler.kplContentDidChange(this); },
        [this](KPLObjectChangePropagation &receiver) { receiver.kplContentDidChange(this); });
}

// Sends one event about a sub-object to the handler and the receivers, with the same extra
// arguments for both. If the object is not a representation, otherwiseChange decides: true
// announces a plain content change, false sends nothing.
template <typename... Args>
void KPLContent::announceSubRepresentation(
    KPLObject *object, bool otherwiseChange,
    void (KPLContentTypeHandler::*toHandler)(KPLContent *, KPLRepresentation *, Args...),
    void (KPLObjectChangePropagation::*toReceiver)(KPLObject *, KPLObject *, Args...), Args... args)
{
    auto *representation = platform::cachedCast<KPLRepresentation>(object);
    if (!representation) {
        if (otherwiseChange)
            informOwnersAboutChange();
        return;
    }
    // Both functions refer to this call's locals, so they must run before the statement ends and
    // must not be kept by whoever receives them.
    propagateWithHandler(kplSendByReference([&](KPLContentTypeHandler &handler) {
                             (handler.*toHandler)(this, representation, args...);
                         }),
                         kplSendByReference([&](KPLObjectChangePropagation &receiver) {
                             (receiver.*toReceiver)(this, representation, args...);
                         }));
}

void KPLContent::didInsertSubObject(KPLObject *object, qint64 index)
{
    announceSubRepresentation<qint64>(
        object, true, &KPLContentTypeHandler::kplContentDidInsertSubRepresentation,
        &KPLObjectChangePropagation::kplContentDidInsertSubRepresentation, index);
}

void KPLContent::willRemoveSubObjectAtIndex(qint64 index)
{
    // The index is checked by the removal that calls this hook; the object
    // is read in place, its count untouched.
    announceSubRepresentation<>(downlinks()->at(index).get(), true,
                                &KPLContentTypeHandler::kplContentWillRemoveSubRepresentation,
                                &KPLObjectChangePropagation::kplContentWillRemoveSubRepresentation);
}

// The object is out of the list by now, so it is handed over by pointer and no index is given.
void KPLContent::didRemoveSubObject(KPLObject *object)
{
    announceSubRepresentation<>(object, true,
                                &KPLContentTypeHandler::kplContentDidRemoveSubRepresentation,
                                &KPLObjectChangePropagation::kplContentDidRemoveSubRepresentation);
}

// Passes false, unlike insertion and removal: an edited object that is not a representation causes
// no announcement here.
void KPLContent::kplRepresentationEdited(KPLObject *object)
{
    announceSubRepresentation<>(object, false,
                                &KPLContentTypeHandler::kplContentSubRepresentationEdited,
                                &KPLObjectChangePropagation::kplContentSubRepresentationEdited);
}

void KPLContent::kplShapeRepresentationEdited(KPLObject *shape)
{
    static const QString selector = QStringLiteral("kplShapeRepresentationEdited:");
    // Asked first because perform raises when there is no handler, and not every type takes part
    // in shape edits.
    if (respondsToSelector(selector))
        perform(selector, {QVariant::fromValue(platform::ObjectPtr(shape->selfObject()))});
}

// ---- Object-tree hooks

void KPLContent::objectWillMoveToDocumentModel(const KPLObjectPtr &model)
{
    Super::objectWillMoveToDocumentModel(model);
    KPLContentTypeHandler *handler = contentTypeHandler();
    const KPLObjectPtr old = documentModel();
    // Remembered before the handler is looked at, so objectDidMoveToDocumentModel can compare
    // models even if a type is set in between. It is held weakly and does not keep the old model
    // alive.
    m_leavingModel = old;
    if (!handler)
        return;
    handler->contentWillMoveToDocumentModel(this, model.get());
    // Going from model A to B announces the removal from A here and the addition to B after the
    // move. Going from none to B announces only the addition, from A to none only the removal, and
    // staying in A neither.
    if (old && old != model)
        handler->kplContentWillBeRemovedFromDocumentModel(this, old.get());
}

void KPLContent::objectDidMoveToDocumentModel(const KPLObjectPtr &)
{
    // The tree passes the model the content is in now (null after leaving).
    const KPLObjectPtr model = documentModel();
    const auto old = m_leavingModel.lock();
    // Cleared at once, so that a later move does not compare against this one's model.
    m_leavingModel.reset();
    if (KPLContentTypeHandler *handler = contentTypeHandler()) {
        handler->contentDidMoveToDocumentModel(this, model.get());
        if (model && model != old)
            handler->kplContentHasBeenAddedToDocumentModel(this, model.get());
    }
    // The base class comes last here but first in the hook before the move, so the two nest around
    // the handler's work.
    Super::objectDidMoveToDocumentModel(model);
}

void KPLContent::willBeRemovedFromOwner(KPLObject *owner)
{
    Super::willBeRemovedFromOwner(owner);
    // The base class has done its part by now; the owner is still passed so the handler knows
    // which one is letting go.
    if (KPLContentTypeHandler *handler = contentTypeHandler())
        handler->kplContentWillBeRemovedFromOwner(this, owner);
}

void KPLContent::hasBecomeSubObjectOf(KPLObject *owner, int mode)
{
    Super::hasBecomeSubObjectOf(owner, mode);
    if (KPLContentTypeHandler *handler = contentTypeHandler())
        handler->kplContentHasBecomeSubObjectOf(this, owner, mode);
}

// ---- View tree

void KPLContent::createAndAddSubviewsForSuperview(KPXAbstractView *superview,
                                                  const platform::Rect &rect,
                                                  const platform::ObjectPtr &documentView)
{
    // Hands each representation the union of the rectangle and its own extent, so its view tree is
    // built whole even where only a part shows.
    addSubviewsOfSubRepresentations(superview, rect, documentView, SubviewExtent::GrownToWhole);
}

void KPLContent::addSubviewsOfSubRepresentations(KPXAbstractView *superview,
                                                 const platform::Rect &rect,
                                                 const platform::ObjectPtr &documentView,
                                                 SubviewExtent extentHanded)
{
    // Trees below a root are built without the document view: they get it
    // when they are added to their superview.
    PLATFORM_ASSERT(superview != nullptr, QStringLiteral("superview != nil"));
    // An exception is logged and ends the loop: views already added stay in the superview, while
    // the remaining representations get none.
    try {
        for (const KPLObjectList listed = objects(); const KPLObjectPtr &object : listed) {
            auto *representation = platform::cachedCast<KPLRepresentation>(object.get());
            if (!representation)
                continue;
            platform::Rect local;
            // An empty rectangle means no limit: nothing is skipped, and local stays empty for the
            // representation.
            if (!rect.isEmpty()) {
                const platform::Rect extent = representation->transformedBoundsOversize();
                if (!extent.intersects(rect))
                    continue;
                // With the rectangle spanning 0 to 100 and the extent 80 to 150, WithinRect gives
                // 80 to 100 and the other choice 0 to 150. The inverse transform then takes this
                // into the representation's own coordinates.
                local = kplview::mapRect(representation->inverseTransform(),
                                         extentHanded == SubviewExtent::WithinRect
                                             ? rect.intersected(extent)
                                             : QORUnionRect(rect, extent));
            }
            if (auto view = representation->createViewTreeForDocumentView(documentView, local))
                superview->addSubview(view);
        }
    } catch (const std::exception &exception) {
        platform::log(
            QStringLiteral("KPLContent Exception: "
                           "-createAndAddSubviewsForSuperview:withRect:forDocumentView:%1")
                .arg(QString::fromUtf8(exception.what())));
    }
}

QString KPLContent::presentablePropertyNameForKey(const QString &key) const
{
    QString name = Super::presentablePropertyNameForKey(key);
    // Getting the key itself back counts as having no name, so the handler is asked only when the
    // base class knows none.
    if (name.isEmpty() || name == key) {
        if (const KPLContentTypeHandler *handler = contentTypeHandler())
            name = handler->presentableContentPropertyNameForKey(key);
    }
    // The caller gets an empty string, not a null one or the bare key, when no name was found.
    return name.isNull() || name == key ? QStringLiteral("") : name;
}

// ---- Coding and copying

void KPLContent::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    Super::encodeWithCoder(coder);
    // The bounds are the only member this method writes itself; the caches are left out and start
    // empty after decoding.
    coder.encodeString(platform::stringFromRect(m_bounds), QStringLiteral("bounds"));
}

bool KPLContent::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    const QString bounds = coder.decodeString(QStringLiteral("bounds"));
    // An empty string gives the default rectangle instead of being parsed.
    m_bounds = bounds.isEmpty() ? platform::Rect() : platform::rectFromString(bounds);
    // A damaged archive does not give the content a rectangle it cannot draw.
    if (!isFiniteRect(m_bounds))
        m_bounds = platform::Rect();
    m_caches.clear();
    // Older documents kept the placed file's address in a descriptor; an
    // address that is no file becomes the medium's source (a file is found
    // through the medium itself).
    if (coder.containsValueForKey(LegacyURLDescriptorKey)) {
        // The handler can be asked here because the base class has already restored the type. A
        // missing descriptor, a local file, a type that is not media or a missing proxy leaves the
        // content as it is.
        const auto descriptor = coder.decodeObjectOfClass<VRNURLDescriptor>(LegacyURLDescriptorKey);
        const QUrl url = descriptor ? descriptor->URL() : QUrl();
        const auto *media = platform::cachedCast<const KPLMediaContentType>(contentTypeHandler());
        if (url.isValid() && !url.isLocalFile() && media)
            if (const auto proxy = media->mediaProxyOfContent(this))
                proxy->setSourceURL(url);
    }
    // Called last, so the handler finds the bounds checked and the old source address already
    // carried over.
    if (KPLContentTypeHandler *handler = contentTypeHandler())
        handler->contentHasBeenInitedWithCoder(this, coder);
    return true;
}

QORCopySpec KPLContent::copySpec(QORCopySpec spec)
{
    // The handler may replace the requested way of copying; the base class decides only when there
    // is none.
    if (KPLContentTypeHandler *handler = contentTypeHandler())
        return handler->contentCopySpec(spec, this);
    return Super::copySpec(spec);
}

platform::ObjectPtr KPLContent::copyWithZone(void *zone, QORReferenceTable &refTable,
                                             QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr copy = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // For these two values the result goes back exactly as the base class gave it: no bounds are
    // written and the handler is not told.
    if (copySpec == 1 || copySpec == 4)
        return copy;
    if (auto content = platform::cachedPointerCast<KPLContent>(copy)) {
        // Written to the member directly, as setBounds would announce a change for a copy still
        // being made. The handler follows, so it sees the copy with its bounds in place.
        content->m_bounds = m_bounds;
        if (KPLContentTypeHandler *handler = contentTypeHandler())
            handler->contentHasBeenCopied(this, copySpec, content.get());
    }
    return copy;
}

QString KPLContent::description() const
{
    const auto type = contentType();
    // All three values go into one arg call, so a percent sign in a type identifier is not taken
    // for another placeholder.
    return QStringLiteral("<%1 %2 bounds %3>")
        .arg(className(), type ? type->typeIdentifier() : QStringLiteral("(no type)"),
             platform::stringFromRect(m_bounds));
}
