/*
 * Ties the life of a content's medium to that of the content: the medium sits in one attribute and
 * joins or leaves the document, and gains or loses its observer, as the content does. Imported
 * data becomes a proxy, may be exchanged for an equal one already in use, and ends in
 * setMediaProxy, which makes the switch. A later change of the medium's data comes back through
 * observeValueForKeyPath, which empties caches and informs the owners. The remaining functions
 * carry settings over between contents, serve the pasteboard, help subclasses draw and register
 * inspector properties.
 */
#include "KPLMediaFrameTypeHandler.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLView/VRNKPLViewDrawingContext.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

#include "AppKitExtensions/BezierPathDrawing.h"
#include "Foundation/TypeIdentifier.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>

PLATFORM_DEFINE_CLASS(KPLMediaFrameTypeHandler, [](platform::Class &c) {
    c.setVersion(1);
    c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(
        KPLObjectTypeHandlerClassSide{QString(), &KPLContentType::staticClass()}));
})

namespace {

const QString DataVersionKey = QStringLiteral("dataVersion");
// Contents store their blend mode under this exact string; under another name, modes stored before
// would read as -1.
const QString BlendModeKey = QStringLiteral("TH:BlendMode");

} // namespace

// ---- The medium

std::shared_ptr<VRNMediaProxy>
KPLMediaFrameTypeHandler::mediaProxyOfContent(const KPLContent *content) const
{
    // Null is a normal argument here: mediaProxyWithProposedProxy passes the result of a cast that
    // may fail. An absent attribute, or an object of another class, also ends as null through the
    // cast.
    if (!content)
        return nullptr;
    return std::dynamic_pointer_cast<VRNMediaProxy>(
        content->attribute(mediaAttributeKey()).value<platform::ObjectPtr>());
}

namespace {

platform::ObjectPtr baseDocumentOf(KPLObject *model)
{
    // A null model passes through the cast as null, so callers need not test for a content that
    // has no model.
    const auto *root = dynamic_cast<const KPLDocumentModelRoot *>(model);
    return root ? root->baseDocument() : nullptr;
}

} // namespace

std::shared_ptr<VRNDocument> KPLMediaFrameTypeHandler::documentOfContent(const KPLContent *content)
{
    // The local pointer holds the model while its raw pointer is in use. A base document that is
    // not a VRNDocument gives null, and setMediaProxy then treats the content as being outside a
    // document.
    const KPLObjectPtr model = content ? content->documentModel() : nullptr;
    return std::dynamic_pointer_cast<VRNDocument>(baseDocumentOf(model.get()));
}

void KPLMediaFrameTypeHandler::setMediaProxy(const std::shared_ptr<VRNMediaProxy> &proxy,
                                             KPLContent *content)
{
    PLATFORM_ASSERT(content != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: aContent != nil"));
    const KPLObjectPtr model = content->documentModel();
    // A content without a model may get a medium, which joins a document later in
    // kplContentHasBeenAddedToDocumentModel. A model without a base document is refused.
    PLATFORM_ASSERT(!model || baseDocumentOf(model.get()) != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: [aContent documentModel] "
                                   "== nil || [[aContent documentModel] baseDocument] != nil"));
    const std::shared_ptr<VRNDocument> document = documentOfContent(content);
    if (document) {
        // The old medium is detached while the attribute still holds it; once the attribute is
        // overwritten it could no longer be found from the content. Its observer goes first, then
        // its membership. Setting the medium the content already has therefore leaves and joins
        // once each, and stays balanced.
        if (const auto old = mediaProxyOfContent(content)) {
            old->tearDownKVOForObserver(content);
            old->willBeRemovedFromDocument(document);
        }
    }
    if (proxy) {
        // Stored as a platform::ObjectPtr because mediaProxyOfContent asks the variant for exactly
        // that type. Caches are emptied and the document joined before the owners hear of the
        // change, so that an owner reacting at once finds the new medium in place.
        content->setAttribute(mediaAttributeKey(), QVariant::fromValue(platform::ObjectPtr(proxy)));
        content->invalidateAllCaches();
        if (document)
            proxy->hasBeenAddedToDocument(document);
        content->informOwnersAboutChange();
        if (document)
            proxy->setUpKVOForObserver(content);
    } else {
        // The old medium has already left the document above, so only the attribute and what was
        // cached from it remain to be cleared.
        content->removeAttribute(mediaAttributeKey());
        content->invalidateAllCaches();
        content->informOwnersAboutChange();
    }
}

std::shared_ptr<VRNMediaProxy> KPLMediaFrameTypeHandler::mediaProxyWithProposedProxy(
    const std::shared_ptr<VRNMediaProxy> &proposed, KPLContent *content) const
{
    PLATFORM_ASSERT(proposed != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: proposedProxy != nil"));
    PLATFORM_ASSERT(content != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: content != nil"));
    // Without a UUID there is nothing to compare, and without a content type no list of contents
    // to search; the proposed medium is then used as it is.
    const QString uuid = proposed->UUID();
    const auto type = content->contentType();
    if (!type || uuid.isEmpty())
        return proposed;
    for (const KPLObjectPtr &object : type->allObjects()) {
        const auto *other = dynamic_cast<const KPLContent *>(object.get());
        const auto existing = mediaProxyOfContent(other);
        // The first match wins. A medium that has no document is passed over even if its UUID is
        // equal, and so is a missing one, which would replace readable data with none.
        if (existing && existing != proposed && existing->document() && existing->UUID() == uuid &&
            !existing->isMissing())
            return existing;
    }
    return proposed;
}

// ---- Settings and data

qint64 KPLMediaFrameTypeHandler::blendModeOfContent(const KPLContent *content) const
{
    const QVariant value = content ? content->attribute(BlendModeKey) : QVariant();
    return value.isValid() ? value.toLongLong() : -1;
}

// Setting -1 removes the attribute, and blendModeOfContent reads an absent attribute as -1, so the
// value survives the round trip. A mode of 2 is stored as 2.
void KPLMediaFrameTypeHandler::setBlendModeOfContent(qint64 mode, KPLContent *content)
{
    setOptionalAttribute(content, BlendModeKey, mode, qint64(-1));
}

void KPLMediaFrameTypeHandler::setOptionalAttribute(KPLContent *content, const QString &key,
                                                    const QVariant &value,
                                                    const QVariant &absentValue)
{
    if (!content)
        return;
    if (value == absentValue)
        content->removeAttribute(key);
    else
        content->setAttribute(key, value);
    // Owners are informed even when the value equals the one already stored, so each call with a
    // content may cause a redraw.
    content->informOwnersAboutChange();
}

bool KPLMediaFrameTypeHandler::setMediumData(const QVariant &data, const QString &type,
                                             const QUrl &sourceURL, KPLContent *content,
                                             platform::Error *error)
{
    if (data.typeId() != QMetaType::QByteArray || !content)
        return false;
    const auto proxy =
        VRNMediaProxy::proxyWithData(data.toByteArray(), QString(), type, sourceURL, error);
    if (!proxy)
        return false;
    // When the document already holds this medium, that one is set and the proxy just made is
    // dropped on return.
    setMediaProxy(mediaProxyWithProposedProxy(proxy, content), content);
    return true;
}

bool KPLMediaFrameTypeHandler::setSubContentMediumData(const QVariant &data, KPLContent *parent,
                                                       KPLContent *content, platform::Error *error)
{
    PLATFORM_ASSERT(content != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: aContent != nil"));
    // Absent data is a caller's mistake and asserts, while data of another kind is an ordinary
    // failure and answers false further down.
    PLATFORM_ASSERT(data.isValid(),
                    QStringLiteral("Invalid parameter not satisfying: anObject != nil"));
    PLATFORM_ASSERT(parent != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: aSourceContent != nil"));
    PLATFORM_ASSERT(content->contentTypeHandler() == this,
                    QStringLiteral("Invalid parameter not satisfying: [aContent "
                                   "contentTypeHandler] == self"));
    if (data.typeId() != QMetaType::QByteArray)
        return false;
    const auto source = mediaProxyOfContent(parent);
    // Only a local file URL is cleared; a source on the network is passed on to the new medium.
    // Without a medium in the parent, name, type and source all stay empty.
    QUrl sourceURL = source ? source->sourceURL() : QUrl();
    if (sourceURL.isLocalFile())
        sourceURL.clear();
    const auto proxy =
        VRNMediaProxy::proxyWithData(data.toByteArray(), source ? source->fileName() : QString(),
                                     source ? source->mediaUTI() : QString(), sourceURL, error);
    if (!proxy)
        return false;
    // Unlike setMediumData, this sets the new medium directly, without looking for one of the same
    // UUID in the document.
    setMediaProxy(proxy, content);
    return true;
}

// ---- Content type handler

bool KPLMediaFrameTypeHandler::isContentValid(KPLContent *content)
{
    // A content without a medium is as invalid as one whose medium is in any state other than
    // available.
    const auto proxy = mediaProxyOfContent(content);
    return proxy && proxy->mediaState() == VRNMediaStateAvailable;
}

void KPLMediaFrameTypeHandler::setBoundsOfContent(const platform::Rect &bounds, KPLContent *content,
                                                  KPLContentRepresentation *representation)
{
    if (!representation)
        return;
    const platform::Rect current = boundsOfContent(content, representation);
    // A content without size (a missing medium) cannot be scaled to a size.
    if (current.width() <= 0 || current.height() <= 0 || bounds.width() <= 0 ||
        bounds.height() <= 0)
        return;
    // The two axes scale independently, and the origin of the new bounds is not used: going from
    // 100 x 100 to 200 x 100 gives the factors 2 and 1.
    representation->scaleBy(bounds.width() / current.width(), bounds.height() / current.height(),
                            {0, 0}, KPLTransformMode::Carry);
}

void KPLMediaFrameTypeHandler::initContentRepresentation(KPLContentRepresentation *representation,
                                                         KPLContent *content,
                                                         KPLShapeRepresentation *shape)
{
    if (!representation || !content)
        return;
    const auto contentPtr = std::static_pointer_cast<KPLContent>(content->selfObject());
    const auto previous = shape ? shape->contentRepresentation() : nullptr;
    const auto previousContent = previous ? previous->content() : nullptr;
    // Types are compared by identifier. If the frame showed a content of the same type at opacity
    // 0.4, the new content gets 0.4; after another type, or in an empty frame, it gets 1.0.
    if (previousContent && previousContent->contentType() && content->contentType() &&
        previousContent->contentType()->typeIdentifier() ==
            content->contentType()->typeIdentifier()) {
        // Read before setContent, since the representation may be the frame's own and would then
        // no longer hold the previous content.
        const double opacity = opacityOfContent(previousContent.get());
        representation->setContent(contentPtr);
        if (opacity != 0.0)
            setOpacityOfContent(opacity, content);
    } else {
        representation->setContent(contentPtr);
        setOpacityOfContent(1.0, content);
    }
    representation->setProportional(true);
    if (const auto proxy = mediaProxyOfContent(content)) {
        // The medium answers with a size for the space the representation has now. A size with a
        // zero or negative side is ignored and the path bounds stay as they are.
        const platform::Size size =
            proxy->preferredSizeWithProposedSize(representation->pathBounds().size);
        if (size.width > 0 && size.height > 0)
            representation->setPathBoundsKeepingPoint(8, KPLTransformMode::Keep,
                                                      {0, 0, size.width, size.height});
    }
}

void KPLMediaFrameTypeHandler::contentRepresentationWillSetContent(
    KPLContentRepresentation *representation, KPLContent *newContent)
{
    // Setting the same content again changes nothing. Otherwise both settings are copied whatever
    // the types of the two contents, and an opacity of 0 is copied too, unlike in
    // initContentRepresentation. A blend mode of -1 removes any mode the new content had.
    const auto current = representation ? representation->content() : nullptr;
    if (!current || !newContent || current.get() == newContent)
        return;
    setBlendModeOfContent(blendModeOfContent(current.get()), newContent);
    setOpacityOfContent(opacityOfContent(current.get()), newContent);
}

void KPLMediaFrameTypeHandler::kplContentHasBeenAddedToDocumentModel(KPLContent *content,
                                                                     KPLObject *model)
{
    PLATFORM_ASSERT(content != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: aContent != nil"));
    PLATFORM_ASSERT(model != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: documentModel != nil"));
    Super::kplContentHasBeenAddedToDocumentModel(content, model);
    const auto document = std::dynamic_pointer_cast<VRNDocument>(baseDocumentOf(model));
    const auto proxy = mediaProxyOfContent(content);
    // This makes up for setMediaProxy, which joins nothing while the content has no document. The
    // medium joins the document first and is observed afterwards, and removal undoes the two in
    // reverse.
    if (proxy && document) {
        proxy->hasBeenAddedToDocument(document);
        proxy->setUpKVOForObserver(content);
    }
}

void KPLMediaFrameTypeHandler::kplContentWillBeRemovedFromDocumentModel(KPLContent *content,
                                                                        KPLObject *model)
{
    PLATFORM_ASSERT(content != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: aContent != nil"));
    PLATFORM_ASSERT(model != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: documentModel != nil"));
    Super::kplContentWillBeRemovedFromDocumentModel(content, model);
    // The document comes from the model passed in, so the result does not depend on what the
    // content answers as its model at this point.
    const auto document = std::dynamic_pointer_cast<VRNDocument>(baseDocumentOf(model));
    const auto proxy = mediaProxyOfContent(content);
    if (proxy && document) {
        proxy->tearDownKVOForObserver(content);
        proxy->willBeRemovedFromDocument(document);
    } else if (proxy && proxy->usageCounter() > 0 && !proxy->document()) {
        // The document the content was shown in is gone (it was closed, and
        // its model goes after it): the content's watch of the medium, set
        // up when it joined that document, ends here.
        proxy->tearDownKVOForObserver(content);
    }
}

void KPLMediaFrameTypeHandler::contentWillMoveToDocumentModel(KPLContent *content, KPLObject *model)
{
    PLATFORM_ASSERT(content != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: aContent != nil"));
    // A model that leaves its document whole (a revert reads the file into a
    // new model) leaves its media where they are: the document's package is
    // by then the one read for the new model, which holds the same files.
    const auto *leaving = model ? nullptr : dynamic_cast<KPLDoc *>(content->documentModel().get());
    // Moves into a model are always passed on. Only a move to no model is held back, and only
    // while the KPLDoc being left says that it is leaving its document. The medium is told before
    // the superclass.
    if (const auto proxy = mediaProxyOfContent(content);
        proxy && !(leaving && leaving->isLeavingItsDocument()))
        proxy->willMoveToDocumentModel(model ? model->selfObject() : nullptr);
    Super::contentWillMoveToDocumentModel(content, model);
}

void KPLMediaFrameTypeHandler::contentDidMoveToDocumentModel(KPLContent *content, KPLObject *model)
{
    PLATFORM_ASSERT(content != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: aContent != nil"));
    // There is no check for a leaving model here, so this call also reaches a medium whose
    // willMoveToDocumentModel was held back.
    if (const auto proxy = mediaProxyOfContent(content))
        proxy->didMoveToDocumentModel();
    Super::contentDidMoveToDocumentModel(content, model);
}

QStringList KPLMediaFrameTypeHandler::supportedObjectClassNamesForImport() const
{
    return {QStringLiteral("VRNMediaProxy")};
}

bool KPLMediaFrameTypeHandler::observeValueForKeyPath(const QString &keyPath,
                                                      platform::Object *object,
                                                      const platform::KeyValueChange &change,
                                                      KPLObject *typedObject, void *)
{
    // False means that the change is not one of a medium observed for a content. For such a medium
    // the answer is true whatever the key path, even if nothing was done.
    auto *proxy = dynamic_cast<VRNMediaProxy *>(object);
    if (!proxy)
        return false;
    auto *content = dynamic_cast<KPLContent *>(typedObject);
    if (!content)
        return false;
    // A prior notification comes before the change; emptying the caches then would let them fill
    // again from the old data. The owners are informed last, so that they draw from emptied
    // caches.
    if (keyPath == DataVersionKey && !change.isPrior) {
        // Pictures decoded from the old data, shared through the medium.
        proxy->invalidateAllCaches();
        content->invalidateAllCaches();
        content->informOwnersAboutChange();
    }
    return true;
}

// ---- Pasteboard

QStringList KPLMediaFrameTypeHandler::writableTypesForPasteboard(const platform::Pasteboard &,
                                                                 KPLContent *content) const
{
    const auto proxy = mediaProxyOfContent(content);
    if (!proxy || proxy->isMissing() || proxy->mediaUTI().isEmpty())
        return {};
    // The medium's file first, then its bytes, then a picture of it.
    QStringList types = proxy->writableTypesForPasteboard();
    // A type already listed is not repeated: a PNG medium offers PNG once, a JPEG medium its own
    // type and PNG.
    for (const QString &type : {proxy->mediaUTI(), platform::TypePNG})
        if (!types.contains(type))
            types.append(type);
    return types;
}

QVariant KPLMediaFrameTypeHandler::pasteboardPropertyListForType(const QString &type,
                                                                 KPLContent *content) const
{
    const auto proxy = mediaProxyOfContent(content);
    if (!proxy || proxy->isMissing())
        return {};
    // The medium's own answer has precedence, then its bytes, then a rendered picture. A PNG
    // medium thus hands out its original bytes and never reaches the encoding below.
    if (const QVariant own = proxy->pasteboardPropertyListForType(type); own.isValid())
        return own;
    if (type == proxy->mediaUTI()) {
        const QByteArray data = proxy->data();
        return data.isEmpty() ? QVariant() : QVariant(data);
    }
    if (type != platform::TypePNG)
        return {};
    const QImage picture = pictureForPasteboard(content);
    if (picture.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return picture.save(&buffer, "PNG") ? QVariant(png) : QVariant();
}

// The PNG type is offered without asking for this picture first; as long as it is null, a request
// that needs it gets an invalid value.
QImage KPLMediaFrameTypeHandler::pictureForPasteboard(KPLContent *) const
{
    return {};
}

// ---- Drawing helpers

bool KPLMediaFrameTypeHandler::isFlipped(const platform::GraphicsContext &context)
{
    // Bitmaps put device y downwards, PDF pages upwards.
    const platform::AffineTransform m = context.ctm();
    // The sign tells whether the transform mirrors, and rotation does not change it. An identity
    // transform gives 1: flipped in a bitmap, where y then runs down, but not in a PDF context.
    const double determinant = m.m11 * m.m22 - m.m12 * m.m21;
    return context.isPDFContext() ? determinant < 0 : determinant > 0;
}

void KPLMediaFrameTypeHandler::unflipRect(platform::GraphicsContext &context,
                                          const platform::Rect &rect)
{
    if (!isFlipped(context))
        return;
    // Together the two steps map y to minY + maxY - y, so the rectangle lands on itself: with y
    // from 10 to 30, 10 becomes 30 and 30 becomes 10. The graphics state is not saved here, so the
    // caller must save and restore it around the drawing.
    context.translateCTM(0, rect.minY() + rect.maxY());
    context.scaleCTM(1, -1);
}

int KPLMediaFrameTypeHandler::deviceLongSide(const platform::GraphicsContext &context,
                                             const platform::Rect &rect)
{
    const platform::AffineTransform m = context.ctm();
    // Each side is measured as a transformed vector, which keeps the length right under rotation.
    // A 100.2 x 50 rectangle at scale 2 gives 200.4 and 100, rounded up to 201.
    const double width = std::hypot(m.m11 * rect.width(), m.m12 * rect.width());
    const double height = std::hypot(m.m21 * rect.height(), m.m22 * rect.height());
    const double side = std::ceil(std::max(width, height));
    // Zero stands for no usable size: an empty rectangle, or a side of a million pixels or more.
    // The upper limit also keeps the conversion to int in range.
    return side > 0 && side < 1e6 ? int(side) : 0;
}

double KPLMediaFrameTypeHandler::drawingAlphaForContent(const KPLContent *content) const
{
    // Without a drawing context, or without "alpha" in its state, only the content's opacity
    // counts. An alpha of 0.5 and an opacity of 0.4 give 0.2; products outside 0 to 1 are clamped.
    double alpha = 1.0;
    if (const auto context = VRNContext::currentContext()) {
        const QVariant state = context->stateForKey(QStringLiteral("alpha"));
        if (state.isValid())
            alpha = state.toDouble();
    }
    return std::clamp(alpha * opacityOfContent(content), 0.0, 1.0);
}

void KPLMediaFrameTypeHandler::drawHelplinesRect(const platform::Rect &, quint64 flags, int phase,
                                                 KPXAbstractView *,
                                                 KPLContentRepresentation *representation)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc || !representation || phase != 0 || (flags & KPLDrawNoHelplines))
        return;
    // The outline follows the representation's whole bounds, not the rectangle passed in. The
    // saved state keeps the grey stroke colour from reaching later drawing.
    platform::BezierPath path = platform::BezierPath::withRect(representation->bounds());
    path.setLineDash({1.0, 1.0}, 0);
    gc->saveGState();
    gc->setStrokeColor(platform::Color::deviceGray(0.5));
    VRNAppKit::strokeAsHelpPath(path);
    gc->restoreGState();
}

void KPLMediaFrameTypeHandler::drawOverprintFill(quint64 flags,
                                                 KPLContentRepresentation *representation)
{
    // The drawing phase is not tested here, so the caller must call this in the right one.
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc || !representation || !(flags & KPLDrawOverprintColors))
        return;
    const auto frame =
        std::dynamic_pointer_cast<KPLShapeRepresentation>(representation->shapeRepresentation());
    // The colour belongs to the frame, not to the content. Without a frame or a colour nothing is
    // drawn.
    const auto color = frame ? frame->contentOverprintColor() : nullptr;
    if (!color)
        return;
    gc->saveGState();
    // Multiplying lets the content already drawn show through the colour in PDF output. In other
    // contexts the fill uses the blend mode that is already set.
    if (gc->isPDFContext())
        gc->setBlendMode(platform::BlendMode::Multiply);
    gc->setFillColor(color->NSColorObject());
    gc->fillRect(representation->bounds());
    gc->restoreGState();
}

// ---- Inspector properties

void KPLMediaFrameTypeHandler::addInspectorProperty(const platform::Class &cls, const QString &key,
                                                    PropertyGetter getter, PropertySetter setter,
                                                    const QStringList &dependencies)
{
    // Classes are set up while the libraries load, on one thread.
    auto &mutableClass = const_cast<platform::Class &>(cls);
    mutableClass.addProperty(key, platform::PropertyAccessor{std::move(getter), std::move(setter)});
    // Links the key to the key paths its value is computed from, so that observers of the key also
    // hear of changes to those.
    if (!dependencies.isEmpty())
        mutableClass.addKeyPathsAffecting(key, dependencies);
}

void KPLMediaFrameTypeHandler::setPropertyThroughCommand(const QVariant &value, const QString &key,
                                                         const platform::ObjectPtr &object,
                                                         const platform::Object *representation)
{
    if (!object)
        return;
    platform::Error error;
    // Failure goes to the log only, and the caller gets no result to test. The representation
    // serves the message alone and may be null.
    if (!VRNSetPropertyCmd::processSetPropertyCmdWithValue(value, key, object, &error))
        platform::log(QStringLiteral("Could not set property %1 of %2. Error:%3")
                          .arg(key, representation ? representation->description() : QString(),
                               error.localizedDescription()));
}

platform::Error KPLMediaFrameTypeHandler::wrongDataError(const QString &what)
{
    // Domain and code are the same for each such error; only the description tells one from
    // another.
    return platform::Error::withDescription(QStringLiteral("KPLMediaFrameTypeHandlerErrorDomain"),
                                            1, what);
}
