#include "KPLGroupFrameTypeHandler.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

PLATFORM_DEFINE_CLASS(KPLGroupFrameTypeHandler, [](platform::Class &c) {
    c.setVersion(1);
    c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(
        KPLObjectTypeHandlerClassSide{KPLGroupContentType, &KPLContentType::staticClass()}));
})

platform::Rect KPLGroupFrameTypeHandler::boundsOfContent(KPLContent *content,
                                                         KPLContentRepresentation *)
{
    return content ? content->unionOfSubRepresentationsBounds() : platform::Rect();
}

bool KPLGroupFrameTypeHandler::isContentValid(KPLContent *content)
{
    return content && content->subRepresentationCount() > 0;
}

bool KPLGroupFrameTypeHandler::setContentData(const QVariant &data, const QString &, const QUrl &,
                                              KPLContent *content, platform::Error *error)
{
    QList<std::shared_ptr<KPLRepresentation>> shapes;
    for (const QVariant &value : data.toList()) {
        auto shape = platform::objectFromVariant<KPLShapeRepresentation>(value);
        if (!shape) {
            platform::setError(error, platform::Error::withDescription(
                                          QStringLiteral("KPLGroupFrameTypeHandlerErrorDomain"), 1,
                                          QStringLiteral("A group holds shape representations "
                                                         "only.")));
            return false;
        }
        shapes.append(shape);
    }
    content->addSubRepresentationsFromArray(shapes);
    return true;
}

void KPLGroupFrameTypeHandler::initContentRepresentation(KPLContentRepresentation *representation,
                                                         KPLContent *content,
                                                         KPLShapeRepresentation *)
{
    representation->setContent(std::static_pointer_cast<KPLContent>(content->selfObject()));
}
