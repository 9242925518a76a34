#pragma once

#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"

// The handler of group contents (KPLGroupContentType): a group content holds
// the grouped shape representations as its sub-representations, in their
// coordinates centred on the group. It imports no files; its content data is
// a list of shape representations (QVariantList of objects), which it takes
// in as sub-representations. A group is valid while it holds a
// representation; its bounds are the union of theirs.
class KPLGroupFrameTypeHandler : public KPLContentTypeHandler
{
    PLATFORM_OBJECT(KPLGroupFrameTypeHandler, KPLContentTypeHandler)

    KPLGroupFrameTypeHandler() = default;

    platform::Rect boundsOfContent(KPLContent *content,
                                   KPLContentRepresentation *representation) override;
    // The group's extent follows its shapes; setting it changes nothing.
    void setBoundsOfContent(const platform::Rect &, KPLContent *,
                            KPLContentRepresentation *) override
    {
    }
    bool isContentValid(KPLContent *content) override;
    bool setContentData(const QVariant &data, const QString &type, const QUrl &sourceURL,
                        KPLContent *content, platform::Error *error) override;
    void initContentRepresentation(KPLContentRepresentation *representation, KPLContent *content,
                                   KPLShapeRepresentation *shape) override;
};
