// The image settings as inspector properties of contents, content
// representations and their controllers: the model side asks the shared
// handler (neutral values for other contents), the controller side changes
// values through undoable set-property commands.

#include "KPLImageFrameTypeHandler.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"
#include "DocumentModel/KPLFrameController/KPLFrameController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include <QSizeF>

namespace {

KPLImageFrameTypeHandler *imageHandlerOf(const KPLContent *content)
{
    return content ? dynamic_cast<KPLImageFrameTypeHandler *>(content->contentTypeHandler())
                   : nullptr;
}

KPLContent *contentOf(const platform::Object &object)
{
    return const_cast<KPLContent *>(static_cast<const KPLContent *>(&object));
}

KPLContentRepresentation *representationOf(const platform::Object &object)
{
    return const_cast<KPLContentRepresentation *>(
        static_cast<const KPLContentRepresentation *>(&object));
}

// The content representation a controller shows: its own, or its frame's.
KPLContentRepresentationPtr controlledRepresentation(const platform::Object &controller)
{
    if (const auto *own = dynamic_cast<const KPLContentRepresentationController *>(&controller))
        return own->contentRepresentation();
    const auto *frameController = dynamic_cast<const KPLFrameController *>(&controller);
    const auto frame = frameController ? frameController->shapeRepresentation() : nullptr;
    return frame ? frame->contentRepresentation() : nullptr;
}

QVariant contentValue(const platform::Object &controller, const QString &key)
{
    const auto representation = controlledRepresentation(controller);
    const auto content = representation ? representation->content() : nullptr;
    return content ? content->valueForKey(key) : QVariant();
}

QVariant representationValue(const platform::Object &controller, const QString &key)
{
    const auto representation = controlledRepresentation(controller);
    return representation ? representation->valueForKey(key) : QVariant();
}

QSizeF effectiveDPI(const KPLContentRepresentation *representation)
{
    const auto content = representation ? representation->content() : nullptr;
    KPLImageFrameTypeHandler *handler = imageHandlerOf(content.get());
    if (!handler)
        return {};
    const platform::Rect bounds = representation->pathBounds();
    const platform::Size scale = representation->transformPrefix()->scaleFactors();
    const platform::Size dpi = handler->dpiForSize(
        {bounds.width() * scale.width, bounds.height() * scale.height}, content.get());
    return {dpi.width, dpi.height};
}

// Asking for twice the resolution halves the placed size.
void setEffectiveDPI(KPLContentRepresentation *representation, const QSizeF &requested)
{
    const auto content = representation ? representation->content() : nullptr;
    KPLImageFrameTypeHandler *handler = imageHandlerOf(content.get());
    if (!handler || !(requested.width() > 0) || !(requested.height() > 0))
        return;
    const platform::Size current =
        handler->dpiForSize(representation->transformedBounds().size, content.get());
    if (current.width <= 0 || current.height <= 0)
        return;
    auto prefix = representation->transformPrefix()->copy();
    prefix->scaleXBy(current.width / requested.width(), current.height / requested.height(),
                     {0, 0});
    representation->setTransformPrefix(prefix, KPLTransformModeCarry);
}

[[maybe_unused]] const bool registeredImageProperties = [] {
    using H = KPLMediaFrameTypeHandler;
    const platform::Class &content = KPLContent::staticClass();
    H::addInspectorProperty(
        content, QStringLiteral("imageOpacity"),
        [](const platform::Object &o) {
            auto *handler = imageHandlerOf(contentOf(o));
            return QVariant(handler ? handler->imageFractionOfContent(contentOf(o)) : 1.0);
        },
        [](platform::Object &o, const QVariant &value) {
            if (auto *handler = imageHandlerOf(contentOf(o)))
                handler->setImageFraction(value.toDouble(), contentOf(o));
        });
    H::addInspectorProperty(
        content, QStringLiteral("imageBlendMode"),
        [](const platform::Object &o) {
            auto *handler = imageHandlerOf(contentOf(o));
            return QVariant(handler ? handler->blendModeOfContent(contentOf(o)) : qint64(-1));
        },
        [](platform::Object &o, const QVariant &value) {
            if (auto *handler = imageHandlerOf(contentOf(o)))
                handler->setBlendModeOfContent(value.toLongLong(), contentOf(o));
        });
    H::addInspectorProperty(
        content, QStringLiteral("imageMediaProxy"),
        [](const platform::Object &o) {
            auto *handler = imageHandlerOf(contentOf(o));
            const auto proxy = handler ? handler->mediaProxyOfContent(contentOf(o)) : nullptr;
            return proxy ? QVariant::fromValue(platform::ObjectPtr(proxy)) : QVariant();
        },
        [](platform::Object &o, const QVariant &value) {
            if (auto *handler = imageHandlerOf(contentOf(o)))
                handler->setMediaProxy(
                    std::dynamic_pointer_cast<VRNMediaProxy>(value.value<platform::ObjectPtr>()),
                    contentOf(o));
        });
    H::addInspectorProperty(content, QStringLiteral("mediaImage"), [](const platform::Object &o) {
        auto *handler = imageHandlerOf(contentOf(o));
        const auto image = handler ? handler->imageForContent(contentOf(o)) : nullptr;
        return image ? QVariant::fromValue(platform::ObjectPtr(image)) : QVariant();
    });

    const platform::Class &representation = KPLContentRepresentation::staticClass();
    const QStringList geometry{QStringLiteral("pathBounds"),
                               QStringLiteral("transformPrefix.transform")};
    H::addInspectorProperty(
        representation, QStringLiteral("effectiveDPI"),
        [](const platform::Object &o) { return QVariant(effectiveDPI(representationOf(o))); },
        [](platform::Object &o, const QVariant &value) {
            setEffectiveDPI(representationOf(o), value.toSizeF());
        },
        geometry);
    H::addInspectorProperty(
        representation, QStringLiteral("imageSize"),
        [](const platform::Object &o) {
            const KPLContentRepresentation *rep = representationOf(o);
            if (!imageHandlerOf(rep->content().get()))
                return QVariant(QString());
            const platform::Rect bounds = rep->pathBounds();
            return QVariant(
                QStringLiteral("%1 x %2").arg(qint64(bounds.width())).arg(qint64(bounds.height())));
        },
        [](platform::Object &, const QVariant &) {}, geometry);
    H::addInspectorProperty(
        representation, QStringLiteral("colorModelName"),
        [](const platform::Object &o) {
            const auto content = representationOf(o)->content();
            auto *handler = imageHandlerOf(content.get());
            return handler ? QVariant(handler->colorModelNameForContent(content.get()))
                           : QVariant();
        },
        {}, {QStringLiteral("content")});
    H::addInspectorProperty(representation, QStringLiteral("mediaImage"),
                            [](const platform::Object &o) {
                                const auto content = representationOf(o)->content();
                                return content ? content->valueForKey(QStringLiteral("mediaImage"))
                                               : QVariant();
                            },
                            {}, {QStringLiteral("content.mediaImage")});

    // The controllers: a content representation's, and a frame's.
    for (const auto &[cls, prefix] :
         {std::pair{&KPLContentRepresentationController::staticClass(),
                    QStringLiteral("representation.")},
          std::pair{&KPLFrameController::staticClass(),
                    QStringLiteral("representation.contentRepresentation.")}}) {
        for (const QString &key : {QStringLiteral("imageOpacity"), QStringLiteral("imageBlendMode"),
                                   QStringLiteral("imageMediaProxy")})
            H::addInspectorProperty(
                *cls, key, [key](const platform::Object &o) { return contentValue(o, key); },
                [key](platform::Object &o, const QVariant &value) {
                    const auto rep = controlledRepresentation(o);
                    if (const auto target = rep ? rep->content() : nullptr)
                        H::setPropertyThroughCommand(value, key, target, rep.get());
                },
                {prefix + QStringLiteral("content.") + key});
        for (const QString &key : {QStringLiteral("colorModelName"), QStringLiteral("mediaImage")})
            H::addInspectorProperty(
                *cls, key, [key](const platform::Object &o) { return representationValue(o, key); },
                {}, {prefix + key});
        H::addInspectorProperty(
            *cls, QStringLiteral("imageSize"),
            [](const platform::Object &o) {
                return representationValue(o, QStringLiteral("imageSize"));
            },
            [](platform::Object &, const QVariant &) {}, {prefix + QStringLiteral("imageSize")});
        H::addInspectorProperty(
            *cls, QStringLiteral("effectiveDPI"),
            [](const platform::Object &o) {
                return representationValue(o, QStringLiteral("effectiveDPI"));
            },
            [](platform::Object &o, const QVariant &value) {
                const auto rep = controlledRepresentation(o);
                H::setPropertyThroughCommand(value, QStringLiteral("effectiveDPI"), rep, rep.get());
            },
            {prefix + QStringLiteral("effectiveDPI")});
    }
    return true;
}();

} // namespace
