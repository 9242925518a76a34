// The PDF settings as inspector properties of contents, content
// representations and frame controllers: the model side asks the shared
// handler (neutral values for other contents), the frame controller changes
// values through undoable set-property commands.

#include "KPLPDFFrameTypeHandler.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLFrameController/KPLFrameController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

namespace {

// Gives null both for a null content and for one whose type handler is of another class, so the
// accessors below need a single test before they fall back to a neutral value or do nothing.
KPLPDFFrameTypeHandler *pdfHandlerOf(const KPLContent *content)
{
    return content ? dynamic_cast<KPLPDFFrameTypeHandler *>(content->contentTypeHandler())
                   : nullptr;
}

// Getters receive a const object, while several handler methods take a plain KPLContent pointer,
// hence the const_cast. The static_cast is unchecked: it holds because the properties that use it
// are registered on the KPLContent class.
KPLContent *pdfContentOf(const platform::Object &object)
{
    return const_cast<KPLContent *>(static_cast<const KPLContent *>(&object));
}

// Null when the frame controller has no shape representation, so callers must test the result
// before they reach for the content. The object passed must be a KPLFrameController, since the
// cast is not checked.
KPLContentRepresentationPtr frameContentRepresentation(const platform::Object &controller)
{
    const auto frame = static_cast<const KPLFrameController &>(controller).shapeRepresentation();
    return frame ? frame->contentRepresentation() : nullptr;
}

// The registration runs while the program's static objects are set up. The constant exists so that
// the lambda is run; its value is not read.
[[maybe_unused]] const bool registeredPDFProperties = [] {
    using H = KPLMediaFrameTypeHandler;
    const platform::Class &content = KPLContent::staticClass();
    H::addInspectorProperty(
        content, QStringLiteral("PDFOpacity"),
        [](const platform::Object &o) {
            auto *handler = pdfHandlerOf(pdfContentOf(o));
            // Contents of another type read as fully opaque.
            return QVariant(handler ? handler->opacityOfContent(pdfContentOf(o)) : 1.0);
        },
        [](platform::Object &o, const QVariant &value) {
            if (auto *handler = pdfHandlerOf(pdfContentOf(o)))
                handler->setOpacityOfContent(value.toDouble(), pdfContentOf(o));
        });
    H::addInspectorProperty(
        content, QStringLiteral("PDFBlendMode"),
        [](const platform::Object &o) {
            auto *handler = pdfHandlerOf(pdfContentOf(o));
            // -1 is also the value that hasBeenAddedToObject sets, and drawing maps it to the
            // normal blend mode.
            return QVariant(handler ? handler->blendModeOfContent(pdfContentOf(o)) : qint64(-1));
        },
        [](platform::Object &o, const QVariant &value) {
            if (auto *handler = pdfHandlerOf(pdfContentOf(o)))
                handler->setBlendModeOfContent(value.toLongLong(), pdfContentOf(o));
        });
    // No setter is passed: the count follows from the medium and cannot be edited.
    H::addInspectorProperty(content, QStringLiteral("PDFPageCount"), [](const platform::Object &o) {
        auto *handler = pdfHandlerOf(pdfContentOf(o));
        return QVariant(handler ? handler->PDFPageCountOfContent(pdfContentOf(o)) : qint64(0));
    });
    H::addInspectorProperty(
        content, QStringLiteral("PDFMediaProxy"),
        [](const platform::Object &o) {
            auto *handler = pdfHandlerOf(pdfContentOf(o));
            const auto proxy = handler ? handler->mediaProxyOfContent(pdfContentOf(o)) : nullptr;
            // The proxy travels as a platform::ObjectPtr, the same type the setter takes out
            // again. No proxy gives an invalid QVariant rather than one that holds a null pointer.
            return proxy ? QVariant::fromValue(platform::ObjectPtr(proxy)) : QVariant();
        },
        [](platform::Object &o, const QVariant &value) {
            // A value that holds something other than a media proxy becomes null in the cast, so
            // the content is then given no medium.
            if (auto *handler = pdfHandlerOf(pdfContentOf(o)))
                handler->setMediaProxy(
                    std::dynamic_pointer_cast<VRNMediaProxy>(value.value<platform::ObjectPtr>()),
                    pdfContentOf(o));
        });
    H::addInspectorProperty(
        KPLContentRepresentation::staticClass(), QStringLiteral("PDFStartPageIndex"),
        [](const platform::Object &o) {
            const auto &rep = static_cast<const KPLContentRepresentation &>(o);
            const auto pipe = rep.contentPipe();
            auto *handler = pdfHandlerOf(rep.content().get());
            return QVariant(handler && pipe ? handler->PDFStartPageIndexOfContentPipe(pipe.get())
                                            : qint64(1));
        },
        [](platform::Object &o, const QVariant &value) {
            auto &rep = static_cast<KPLContentRepresentation &>(o);
            const auto pipe = rep.contentPipe();
            // The start page is stored on the pipe, not on the content, so both the handler and a
            // pipe are needed. The handler itself ignores an index outside the document.
            if (auto *handler = pdfHandlerOf(rep.content().get()); handler && pipe)
                handler->setPDFStartPageIndex(value.toLongLong(), pipe.get());
        });

    const platform::Class &frame = KPLFrameController::staticClass();
    // Each frame property is registered together with the key path of the model value it mirrors,
    // for example representation.contentRepresentation.PDFStartPageIndex.
    const QString prefix = QStringLiteral("representation.contentRepresentation.");
    H::addInspectorProperty(
        frame, QStringLiteral("PDFStartPageIndex"),
        [](const platform::Object &o) {
            const auto rep = frameContentRepresentation(o);
            return rep ? rep->valueForKey(QStringLiteral("PDFStartPageIndex")) : QVariant();
        },
        [](platform::Object &o, const QVariant &value) {
            const auto rep = frameContentRepresentation(o);
            // The command's target is the content representation, because the start page is
            // reached through its pipe. The content's own properties below take the content as
            // target instead.
            H::setPropertyThroughCommand(value, QStringLiteral("PDFStartPageIndex"), rep,
                                         rep.get());
        },
        {prefix + QStringLiteral("PDFStartPageIndex")});
    // These four forward to the content's property of the same name. The lambdas capture the key
    // by value because they outlive the loop. PDFPageCount gets an empty setter and so stays
    // read-only here too. Opacity, blend mode and medium belong to the content, so a change made
    // through one frame shows in the other frames with that content.
    for (const QString &key : {QStringLiteral("PDFOpacity"), QStringLiteral("PDFBlendMode"),
                               QStringLiteral("PDFPageCount"), QStringLiteral("PDFMediaProxy")})
        H::addInspectorProperty(
            frame, key,
            [key](const platform::Object &o) {
                const auto rep = frameContentRepresentation(o);
                const auto content = rep ? rep->content() : nullptr;
                return content ? content->valueForKey(key) : QVariant();
            },
            key == QLatin1String("PDFPageCount")
                ? H::PropertySetter()
                : [key](platform::Object &o, const QVariant &value) {
                      const auto rep = frameContentRepresentation(o);
                      if (const auto target = rep ? rep->content() : nullptr)
                          H::setPropertyThroughCommand(value, key, target, rep.get());
                  },
            {prefix + QStringLiteral("content.") + key});
    return true;
}();

} // namespace
