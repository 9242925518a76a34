#pragma once

#include <memory>

class KPLContent;
class VRNMediaProxy;

// Adopted (beside KPLContentTypeHandler) by the handlers of contents that
// show a medium (placed pictures and PDF files): the media manager finds the
// medium of a content through it.
class KPLMediaContentType
{
public:
    virtual ~KPLMediaContentType() = default;

    // The content's medium, or null when it has none.
    virtual std::shared_ptr<VRNMediaProxy> mediaProxyOfContent(const KPLContent *content) const = 0;
};
