#pragma once

// Fixtures of the media tests: a content type whose contents show a medium
// (a media proxy kept under "TH:Image"), and a document that saves its
// model into a package and reads it back, as the application's document
// does.

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLMediaContentType/KPLMediaContentType.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

namespace mediatests {

extern const QString TestMediaContentType; // "org.vrn.test.media-content"
extern const QString TestMediaAttribute;   // "TH:Image"

class TestMediaContentTypeHandler : public KPLContentTypeHandler, public KPLMediaContentType
{
    PLATFORM_OBJECT(TestMediaContentTypeHandler, KPLContentTypeHandler)

    TestMediaContentTypeHandler() = default;

    QStringList supportedUTIsForImport() const override;
    // The data is a media proxy (an ObjectPtr); the content takes its
    // preferred size.
    bool setContentData(const QVariant &data, const QString &type, const QUrl &sourceURL,
                        KPLContent *content, platform::Error *error) override;
    bool isContentValid(KPLContent *content) override;
    std::shared_ptr<VRNMediaProxy> mediaProxyOfContent(const KPLContent *content) const override;
};

// Registers the media type with the model's registry.
void registerMediaContentType(KPLDoc &model);
KPLContentPtr mediaContent(const VRNMediaProxyPtr &proxy);
// A frame of the side at the point showing the content (when given).
KPLShapeRepresentationPtr frameAt(double x, double y, double side,
                                  const KPLContentPtr &content = nullptr);

// Saves as a package: "Contents/Data" holds the archived model, the media
// folders the embedded media.
class PackageDocument : public VRNDocument
{
    PLATFORM_OBJECT(PackageDocument, VRNDocument)

    platform::FileWrapperPtr fileWrapperOfType(const QString &typeName,
                                               platform::Error *error) override;
    bool readFromFileWrapper(const platform::FileWrapperPtr &wrapper, const QString &typeName,
                             platform::Error *error) override;
};

} // namespace mediatests
