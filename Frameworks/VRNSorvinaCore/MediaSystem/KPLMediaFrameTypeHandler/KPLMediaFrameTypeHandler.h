#pragma once

#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLMediaContentType/KPLMediaContentType.h"
#include "DocumentModel/KPLObjectType/KPLObjectTypeHandler.h"

#include "Geometry/Size.h"

#include <functional>
#include <memory>

#include <QImage>

class VRNDocument;
class VRNMediaProxy;

namespace platform {
class GraphicsContext;
}

// What the handlers of placed pictures and placed PDF files share: the
// content keeps its medium (a VRNMediaProxy) in one attribute, the medium
// joins and leaves the document with the content and is observed for it,
// media the document already holds are reused by UUID, and the content's
// opacity and blend mode go over to a content that replaces it.
//
// A content is valid while its medium is available. Drawing helpers give
// the subclasses one way to draw into y-down (flipped) and y-up spaces and
// to draw help lines and overprint fills.
class KPLMediaFrameTypeHandler : public KPLContentTypeHandler,
                                 public KPLMediaContentType,
                                 public KPLTypedObjectObserver
{
    PLATFORM_OBJECT(KPLMediaFrameTypeHandler, KPLContentTypeHandler)

    KPLMediaFrameTypeHandler() = default;

    // The attribute of the content that holds the medium.
    virtual QString mediaAttributeKey() const { return {}; }

    // ---- The medium
    std::shared_ptr<VRNMediaProxy> mediaProxyOfContent(const KPLContent *content) const override;
    // The old medium (in a document) stops observing and leaves the
    // document; the new one is stored, the caches emptied, and in a document
    // it joins it and is observed for the content. Null removes the medium.
    void setMediaProxy(const std::shared_ptr<VRNMediaProxy> &proxy, KPLContent *content);
    // The document's medium of the same UUID that is not missing, or the
    // proposed one: one medium per file and document.
    std::shared_ptr<VRNMediaProxy>
    mediaProxyWithProposedProxy(const std::shared_ptr<VRNMediaProxy> &proposed,
                                KPLContent *content) const;
    // The document the content belongs to, or null.
    static std::shared_ptr<VRNDocument> documentOfContent(const KPLContent *content);

    // ---- Opacity and blend mode (the subclasses' attributes)
    virtual double opacityOfContent(const KPLContent *) const { return 1.0; }
    virtual void setOpacityOfContent(double, KPLContent *) {}
    // The blend mode ("TH:BlendMode"; -1, none, is not stored).
    qint64 blendModeOfContent(const KPLContent *content) const;
    void setBlendModeOfContent(qint64 mode, KPLContent *content);

    // ---- Content type handler
    bool isContentValid(KPLContent *content) override;
    bool isOriginalContentSizeAvailable(KPLContent *content) override
    {
        return isContentValid(content);
    }
    bool supportsContentAdjustment() const override { return true; }
    // Scales the representation by new / current size about its origin
    // (the content's size never changes); a content without size is left
    // alone.
    void setBoundsOfContent(const platform::Rect &bounds, KPLContent *content,
                            KPLContentRepresentation *representation) override;
    // Takes over the opacity of a content of the same type that the frame
    // showed (unless it was 0), makes the representation proportional and
    // sizes it to the medium's preferred size about its centre.
    void initContentRepresentation(KPLContentRepresentation *representation, KPLContent *content,
                                   KPLShapeRepresentation *shape) override;
    void contentRepresentationWillSetContent(KPLContentRepresentation *representation,
                                             KPLContent *newContent) override;
    void kplContentHasBeenAddedToDocumentModel(KPLContent *content, KPLObject *model) override;
    void kplContentWillBeRemovedFromDocumentModel(KPLContent *content, KPLObject *model) override;
    void contentWillMoveToDocumentModel(KPLContent *content, KPLObject *model) override;
    void contentDidMoveToDocumentModel(KPLContent *content, KPLObject *model) override;
    QStringList supportedObjectClassNamesForImport() const override;

    // A "dataVersion" change of the medium empties the content's caches and
    // redraws its frames. The four-argument form is the object's own.
    using platform::Object::observeValueForKeyPath;
    bool observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, KPLObject *typedObject,
                                void *context) override;

    // ---- Pasteboard: the medium's own bytes under its type, and a PNG
    // picture of it as well (when the medium is no PNG itself), so that
    // other programs that read no such medium still get a picture.
    QStringList writableTypesForPasteboard(const platform::Pasteboard &pasteboard,
                                           KPLContent *content) const override;
    QVariant pasteboardPropertyListForType(const QString &type, KPLContent *content) const override;
    // The picture the medium shows; null when the kind of medium has none.
    virtual QImage pictureForPasteboard(KPLContent *content) const;

    // ---- Drawing helpers
    // Whether user space runs y down on the device's page (the document
    // view's spaces), judged from the context's transform.
    static bool isFlipped(const platform::GraphicsContext &context);
    // Turns user space so that y runs up inside the rectangle (drawing then
    // puts the picture's top row at the top of the rectangle on the page).
    static void unflipRect(platform::GraphicsContext &context, const platform::Rect &rect);
    // The device pixels the rectangle covers along its longer side.
    static int deviceLongSide(const platform::GraphicsContext &context, const platform::Rect &rect);
    // The opacity for a content: its own times the drawing context's "alpha".
    double drawingAlphaForContent(const KPLContent *content) const;
    // Dashed grey help rectangle of the representation (phase 0 only, not
    // with drawing flag 0x20000000).
    void drawHelplinesRect(const platform::Rect &rect, quint64 flags, int phase,
                           KPXAbstractView *view,
                           KPLContentRepresentation *representation) override;
    // The frame's content overprint colour over the representation's bounds
    // (phase 1 with drawing flag 0x80).
    static void drawOverprintFill(quint64 flags, KPLContentRepresentation *representation);

    // ---- Inspector properties added to the model and controller classes
    // A property of another class, read and written through the functions
    // (a read-only one without setter), with the key paths it depends on.
    using PropertyGetter = std::function<QVariant(const platform::Object &)>;
    using PropertySetter = std::function<void(platform::Object &, const QVariant &)>;
    static void addInspectorProperty(const platform::Class &cls, const QString &key,
                                     PropertyGetter getter, PropertySetter setter = {},
                                     const QStringList &dependencies = {});
    // Sets the property of the object through one undoable set-property
    // command; a failure is logged with the representation it concerns.
    static void setPropertyThroughCommand(const QVariant &value, const QString &key,
                                          const platform::ObjectPtr &object,
                                          const platform::Object *representation);

protected:
    // Stores the value, or removes the attribute for the value that an
    // absent attribute stands for; then informs the content's owners.
    static void setOptionalAttribute(KPLContent *content, const QString &key, const QVariant &value,
                                     const QVariant &absentValue);
    // A new in-memory medium of the data (a QByteArray), shared with the
    // document's medium of the same UUID, set to the content; false for
    // other data (no error) or when no medium can be made.
    bool setMediumData(const QVariant &data, const QString &type, const QUrl &sourceURL,
                       KPLContent *content, platform::Error *error);
    // The same for the part of a parent content's medium that a piece of
    // the content holds; it takes the parent's name, type and source, but
    // never a file URL: a part of a file is not that file.
    bool setSubContentMediumData(const QVariant &data, KPLContent *parent, KPLContent *content,
                                 platform::Error *error);
    // The error of an import that got data of the wrong kind.
    static platform::Error wrongDataError(const QString &what);
};

// Drawing flags the media handlers read.
inline constexpr quint64 KPLDrawOverprintColors = 0x80;
inline constexpr quint64 KPLDrawNotOnScreen = 0x10000000;
inline constexpr quint64 KPLDrawNoHelplines = 0x20000000;
